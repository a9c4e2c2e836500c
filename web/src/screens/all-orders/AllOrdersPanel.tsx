import { ScreenPlaceholder } from "../../shared/ScreenPlaceholder";

export default function AllOrdersPanel() {
  return <ScreenPlaceholder screenId="all-orders" />;
}
