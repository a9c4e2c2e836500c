// The dashboard's live state: the snapshot, rebuilt every 5 s and on every
// call, status or error event; the current calls; the last registration seen.
import { useCallback, useEffect, useState } from "react";
import type { CommunicationService } from "../../services/telephony/communicationService";
import {
  applyCallEvent,
  safeSnapshot,
  SNAPSHOT_INTERVAL_MS,
  type CallChange,
  type CommunicationSnapshot,
  type CurrentCall,
} from "./communicationRules";

export interface DashboardState {
  snapshot: CommunicationSnapshot;
  calls: CurrentCall[];
  lastRegistration: string | null;
  refresh: () => void;
}

export function useDashboard(service: CommunicationService): DashboardState {
  const [snapshot, setSnapshot] = useState(() => safeSnapshot(service));
  const [calls, setCalls] = useState<CurrentCall[]>([]);
  const [lastRegistration, setLastRegistration] = useState<string | null>(null);
  const refresh = useCallback(() => setSnapshot(safeSnapshot(service)), [service]);

  useEffect(() => {
    const hub = service.hub;
    const onCall = (change: CallChange) => (event: Parameters<typeof applyCallEvent>[1]) => {
      setCalls((current) => applyCallEvent(current, event, change));
      refresh();
    };
    const unsubscribes = [
      hub.onIncomingCall(onCall("incoming")),
      hub.onOutgoingCall(onCall("outgoing")),
      hub.onCallUpdated(onCall("updated")),
      hub.onCallEnded(onCall("ended")),
      hub.onProviderStatus((event) => {
        if (event.status === "connected") setLastRegistration(new Date().toISOString());
        refresh();
      }),
      hub.onProviderError(() => refresh()),
    ];
    const timer = setInterval(refresh, SNAPSHOT_INTERVAL_MS);
    return () => {
      clearInterval(timer);
      for (const unsubscribe of unsubscribes) unsubscribe();
    };
  }, [service, refresh]);

  return { snapshot, calls, lastRegistration, refresh };
}
