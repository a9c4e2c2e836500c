import { ScreenPlaceholder } from "../../shared/ScreenPlaceholder";

export function MobileOrderInterface() {
  return <ScreenPlaceholder screenId="mobile-order" />;
}
