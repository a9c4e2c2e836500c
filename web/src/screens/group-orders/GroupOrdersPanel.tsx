import { ScreenPlaceholder } from "../../shared/ScreenPlaceholder";

export function GroupOrdersPanel() {
  return <ScreenPlaceholder screenId="group-orders" />;
}
