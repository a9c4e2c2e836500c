// The shell's hold on the communication service: it runs while an admin
// station has a staff member signed in, and its status changes become toasts.
import { useEffect, useRef } from "react";
import { useTranslation } from "../i18n/useTranslation";
import type { Notify } from "../notify/useNotifications";
import { communicationService } from "./communicationService";
import type { ConnectionStatus } from "./types";

const NOTIFY: Partial<Record<ConnectionStatus, { key: string; type: "success" | "info" | "warning" }>> = {
  connected: { key: "communication.notify.connected", type: "success" },
  reconnecting: { key: "communication.notify.reconnecting", type: "info" },
  disconnected: { key: "communication.notify.disconnected", type: "warning" },
};

export function useCommunicationService(active: boolean, tenantId: string | null, notify: Notify): void {
  const { t } = useTranslation();
  const texts = useRef({ t, notify });
  useEffect(() => {
    texts.current = { t, notify };
  });

  useEffect(() => {
    communicationService.history.setTenantId(tenantId);
  }, [tenantId]);

  useEffect(() => {
    if (!active) return;
    const service = communicationService;
    // One toast per change of status; one error toast until the provider is back.
    let shown: ConnectionStatus | null = null;
    let errorShown = false;
    const offStatus = service.hub.onProviderStatus(({ providerId, status }) => {
      if (status === shown) return;
      const previous = shown;
      shown = status;
      if (status === "connected") errorShown = false;
      const entry = NOTIFY[status];
      // A provider that was never up has nothing to report as disconnected.
      if (!entry || (status === "disconnected" && previous === null)) return;
      const { t: tr, notify: say } = texts.current;
      say(tr(entry.key, { provider: service.providerLabel(providerId) }), entry.type);
    });
    const offError = service.hub.onProviderError(({ providerId, message }) => {
      if (errorShown) return;
      errorShown = true;
      const { t: tr, notify: say } = texts.current;
      say(
        tr("communication.notify.error", { provider: service.providerLabel(providerId), message }),
        "error",
      );
    });
    void service.start();
    return () => {
      offStatus();
      offError();
      void service.stop();
    };
  }, [active]);
}
