// The hub's connection state, published on the page global the fleet reads.
import { realtimeGateway } from "../../clients/hub/realtimeGateway";

declare global {
  interface Window {
    __CVL_SIGNALR_STATE__?: string;
  }
}

export function signalRState(): string | null {
  try {
    window.__CVL_SIGNALR_STATE__ = realtimeGateway.getConnectionState();
  } catch {
    // Keep whatever was published before.
  }
  const state = window.__CVL_SIGNALR_STATE__;
  return typeof state === "string" ? state : null;
}
