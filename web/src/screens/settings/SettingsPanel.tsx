import { ScreenPlaceholder } from "../../shared/ScreenPlaceholder";

export default function SettingsPanel() {
  return <ScreenPlaceholder screenId="settings" />;
}
