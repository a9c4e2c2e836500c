import { ScreenPlaceholder } from "../../shared/ScreenPlaceholder";

export default function InventoryPanel() {
  return <ScreenPlaceholder screenId="inventory" />;
}
