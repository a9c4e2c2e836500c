// Events the host sends to this window's page ("window-resized", updater status, …).
import type { Unlisten } from "./bridge";

/** Listens for a host event; outside the host nothing ever arrives. */
export function listenHost<T = unknown>(event: string, handler: (payload: T) => void): Unlisten {
  const listen = window.__CVL_HOST__?.listen;
  if (!listen) return () => {};
  return listen(event, (payload) => handler(payload as T));
}
