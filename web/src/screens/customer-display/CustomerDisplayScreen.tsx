import { ScreenPlaceholder } from "../../shared/ScreenPlaceholder";

export default function CustomerDisplayScreen() {
  return <ScreenPlaceholder screenId="customer-display" />;
}
