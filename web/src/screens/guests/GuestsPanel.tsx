import { ScreenPlaceholder } from "../../shared/ScreenPlaceholder";

export default function GuestsPanel() {
  return <ScreenPlaceholder screenId="guests" />;
}
