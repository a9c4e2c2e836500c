import { ScreenPlaceholder } from "../../shared/ScreenPlaceholder";

export default function OnlineOrdersPanel() {
  return <ScreenPlaceholder screenId="delivery" />;
}
