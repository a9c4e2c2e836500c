import { ScreenPlaceholder } from "../../shared/ScreenPlaceholder";

export default function SiteEditorPanel() {
  return <ScreenPlaceholder screenId="website" />;
}
