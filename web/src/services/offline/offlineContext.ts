import { createContext, useContext } from "react";

export interface OfflineContextValue {
  isOnline: boolean;
  /** A manual sync: the host's sync pass, or the page's outbox drain outside the host. */
  syncNow(): Promise<void>;
  /** The same, after a failed attempt. */
  retrySync(): Promise<void>;
}

export const OfflineContext = createContext<OfflineContextValue | null>(null);

export function useOffline(): OfflineContextValue {
  const value = useContext(OfflineContext);
  if (!value) throw new Error("useOffline must be used within OfflineProvider");
  return value;
}
