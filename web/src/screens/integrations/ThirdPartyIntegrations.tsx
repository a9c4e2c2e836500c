import { ScreenPlaceholder } from "../../shared/ScreenPlaceholder";

export default function ThirdPartyIntegrations() {
  return <ScreenPlaceholder screenId="integrations" />;
}
