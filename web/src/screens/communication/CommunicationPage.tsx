import { ScreenPlaceholder } from "../../shared/ScreenPlaceholder";

export function CommunicationPage() {
  return <ScreenPlaceholder screenId="communication" />;
}
