// What the shell starts for a signed-in staff member with a loaded tenant:
// usage events, and the monitoring socket 2 s later when one is configured.
import { MONITORING_WS_URL } from "../../lib/buildSettings";
import { MonitoringClient } from "./monitoringClient";
import { usageTelemetry } from "./usageTelemetry";

export const MONITORING_DELAY_MS = 2000;

/** Answers the function that ends the session's telemetry. */
export function startSessionTelemetry(tenantId: string): () => void {
  void usageTelemetry.trackFirstLaunch(tenantId).then(() => usageTelemetry.trackLogin(tenantId));
  let monitor: MonitoringClient | null = null;
  const timer = MONITORING_WS_URL
    ? setTimeout(() => {
        monitor = new MonitoringClient(MONITORING_WS_URL!, tenantId);
        monitor.start(30000);
      }, MONITORING_DELAY_MS)
    : null;
  return () => {
    if (timer) clearTimeout(timer);
    monitor?.stop();
    void usageTelemetry.trackSessionEnd(tenantId);
  };
}
