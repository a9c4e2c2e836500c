import { ScreenPlaceholder } from "../../shared/ScreenPlaceholder";

export default function GrowthPanel() {
  return <ScreenPlaceholder screenId="growth" />;
}
