import { ScreenPlaceholder } from "../../shared/ScreenPlaceholder";

export default function KitchenDisplay() {
  return <ScreenPlaceholder screenId="kitchen" />;
}
