import { ScreenPlaceholder } from "../../shared/ScreenPlaceholder";

export default function PosSystem() {
  return <ScreenPlaceholder screenId="pos" />;
}
