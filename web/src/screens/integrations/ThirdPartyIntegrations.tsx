import { ScreenPlaceholder } from "../../ui/ScreenPlaceholder";

export default function ThirdPartyIntegrations() {
  return <ScreenPlaceholder screenId="integrations" />;
}
