// The shell's hold on the communication service: it runs while an admin
// station has a staff member signed in, and its status changes become toasts.
// The service's code arrives with the first sign-in that starts it.
import { useEffect, useRef } from "react";
import { useTranslation, type Translation } from "../../i18n/useTranslation";
import type { Notify } from "../notify/useNotifications";
import type { CommunicationService } from "./communicationService";
import { loadCommunicationService } from "./loadCommunicationService";
import type { ConnectionStatus } from "./types";

const NOTIFY: Partial<Record<ConnectionStatus, { key: string; type: "success" | "info" | "warning" }>> = {
  connected: { key: "communication.notify.connected", type: "success" },
  reconnecting: { key: "communication.notify.reconnecting", type: "info" },
  disconnected: { key: "communication.notify.disconnected", type: "warning" },
};

export function useCommunicationService(
  active: boolean,
  tenantId: string | null,
  notify: Notify,
  load: () => Promise<{ communicationService: CommunicationService }> = loadCommunicationService,
): void {
  const { t } = useTranslation();
  const texts = useRef({ t, notify });
  const tenant = useRef(tenantId);
  const service = useRef<CommunicationService | null>(null);
  useEffect(() => {
    texts.current = { t, notify };
  });

  // Once loaded, the history looks callers up in the current restaurant.
  useEffect(() => {
    tenant.current = tenantId;
    service.current?.history.setTenantId(tenantId);
  }, [tenantId]);

  useEffect(() => {
    if (!active) return;
    let stopped = false;
    let stop = () => {};
    load().then(
      (m) => {
        service.current = m.communicationService;
        m.communicationService.history.setTenantId(tenant.current);
        if (!stopped) stop = runService(m.communicationService, texts);
      },
      () => {
        // The next sign-in tries to load it again.
      },
    );
    return () => {
      stopped = true;
      stop();
    };
  }, [active, load]);
}

type Texts = { readonly current: { t: Translation["t"]; notify: Notify } };

/** Starts the service and turns its status changes into toasts; answers the stop function. */
function runService(service: CommunicationService, texts: Texts): () => void {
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
    say(tr("communication.notify.error", { provider: service.providerLabel(providerId), message }), "error");
  });
  void service.start();
  return () => {
    offStatus();
    offError();
    void service.stop();
  };
}
