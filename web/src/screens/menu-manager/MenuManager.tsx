import { ScreenPlaceholder } from "../../shared/ScreenPlaceholder";

export function MenuManager() {
  return <ScreenPlaceholder screenId="menu-manager" />;
}
