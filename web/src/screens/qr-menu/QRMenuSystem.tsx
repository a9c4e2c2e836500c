import { ScreenPlaceholder } from "../../shared/ScreenPlaceholder";

export default function QRMenuSystem() {
  return <ScreenPlaceholder screenId="qr-menu" />;
}
