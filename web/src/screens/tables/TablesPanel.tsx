import { ScreenPlaceholder } from "../../shared/ScreenPlaceholder";

export default function TablesPanel() {
  return <ScreenPlaceholder screenId="tables" />;
}
