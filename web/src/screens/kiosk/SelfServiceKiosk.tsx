import { ScreenPlaceholder } from "../../shared/ScreenPlaceholder";

export default function SelfServiceKiosk() {
  return <ScreenPlaceholder screenId="kiosk" />;
}
