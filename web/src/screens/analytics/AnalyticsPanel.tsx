import { ScreenPlaceholder } from "../../shared/ScreenPlaceholder";

export default function AnalyticsPanel() {
  return <ScreenPlaceholder screenId="analytics" />;
}
