import { ScreenPlaceholder } from "../../shared/ScreenPlaceholder";

export function HardwarePanel() {
  return <ScreenPlaceholder screenId="hardware" />;
}
