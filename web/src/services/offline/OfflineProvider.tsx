// The browser's online state and a manual sync for the screens; the
// indicator shows "Offline Mode" while the connection is away.
import { useCallback, useEffect, useMemo, useState, type ReactNode } from "react";
import { isInsideHost } from "../../clients/host/bridge";
import { triggerSyncNow } from "../../clients/host/commands";
import { useTranslation } from "../../i18n/useTranslation";
import { OfflineContext, useOffline, type OfflineContextValue } from "./offlineContext";

function navigatorOnline(): boolean {
  return typeof navigator === "undefined" || navigator.onLine !== false;
}

async function runSync(): Promise<void> {
  if (isInsideHost()) await triggerSyncNow();
  else await import("../orders/syncQueueDrain").then((m) => m.triggerSyncQueueDrain());
}

export function OfflineProvider({ children }: { children: ReactNode }) {
  const [isOnline, setOnline] = useState(navigatorOnline);

  useEffect(() => {
    const online = () => setOnline(true);
    const offline = () => setOnline(false);
    window.addEventListener("online", online);
    window.addEventListener("offline", offline);
    return () => {
      window.removeEventListener("online", online);
      window.removeEventListener("offline", offline);
    };
  }, []);

  const syncNow = useCallback(async () => {
    try {
      await runSync();
    } catch (e) {
      console.error("Sync failed", e);
    }
  }, []);

  const retrySync = useCallback(async () => {
    try {
      await runSync();
    } catch (e) {
      console.error("Retry failed", e);
    }
  }, []);

  const value = useMemo<OfflineContextValue>(
    () => ({ isOnline, syncNow, retrySync }),
    [isOnline, syncNow, retrySync],
  );
  return <OfflineContext.Provider value={value}>{children}</OfflineContext.Provider>;
}

export function OfflineIndicator() {
  const { isOnline } = useOffline();
  const { t } = useTranslation();
  if (isOnline) return null;
  return (
    <div className="cvl-offline-indicator" role="status">
      <span className="cvl-offline-dot" aria-hidden="true" />
      {t("shell.offline")}
    </div>
  );
}
