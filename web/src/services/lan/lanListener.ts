// Start-up of a listening screen's LAN client: a short wait, then up to three
// retries with growing pauses; once connected the client's own reconnection
// takes over. A screen that gave up listens again only when reopened or when
// its endpoint changes.
import { useEffect, useLayoutEffect, useRef } from "react";
import { LAN_SERVER_PORT } from "./orderBroadcastService";
import { LocalWebSocketClient, type LanMessageHandler } from "./localWebSocketClient";

export const LAN_FIRST_WAIT_MS = 2000;
export const LAN_RETRY_WAIT_MS = 1000;
export const LAN_MAX_RETRIES = 3;

export interface LanEndpointSettings {
  posServerIP?: string | null;
  posServerPort?: number | string | null;
  stationKey?: string | null;
}

/**
 * The query that carries the restaurant's station key to the LAN server: a
 * page's WebSocket sets no headers of its own. Empty without a key.
 */
export function stationKeyQuery(key: string | null | undefined): string {
  const text = String(key ?? "").trim();
  return text === "" ? "" : "/?stationKey=" + encodeURIComponent(text);
}

/** The LAN server a listening screen connects to, from the restaurant settings. */
export function lanServerEndpoint(settings: LanEndpointSettings | null | undefined): string {
  // "localhost" is this machine, written as 127.0.0.1: the LAN server listens
  // on IPv4 only, and the station's content policy admits both names.
  const named = String(settings?.posServerIP ?? "").trim();
  const host = named === "" || named.toLowerCase() === "localhost" ? "127.0.0.1" : named;
  const port = String(settings?.posServerPort ?? "").trim() || String(LAN_SERVER_PORT);
  return `ws://${host}:${port}` + stationKeyQuery(settings?.stationKey);
}

export type LanHandlers = Record<string, LanMessageHandler>;

/** Starts listening on `url`; the returned function cancels a pending retry and disconnects. */
export function startLanListener(url: string, handlers: LanHandlers): () => void {
  let stopped = false;
  let timer: ReturnType<typeof setTimeout> | null = null;
  let client: LocalWebSocketClient | null = null;

  const attempt = (retry: number) => {
    timer = setTimeout(
      () => {
        timer = null;
        if (stopped) return;
        const c = new LocalWebSocketClient(url);
        for (const [type, handler] of Object.entries(handlers)) c.onMessage(type, handler);
        client = c;
        c.connect().then(
          () => undefined,
          () => {
            c.disconnect();
            if (client === c) client = null;
            if (stopped || retry >= LAN_MAX_RETRIES) return;
            const next = retry + 1;
            timer = setTimeout(() => attempt(next), Math.min(2000 * next, 10000));
          },
        );
      },
      retry === 0 ? LAN_FIRST_WAIT_MS : LAN_RETRY_WAIT_MS,
    );
  };
  attempt(0);

  return () => {
    stopped = true;
    if (timer !== null) clearTimeout(timer);
    client?.disconnect();
    client = null;
  };
}

/**
 * Listens while the screen has a tenant; a new tenant or endpoint starts
 * again. Handlers may change on every render: the latest ones are called.
 */
export function useLanListener(
  tenantId: string | null | undefined,
  url: string,
  handlers: LanHandlers,
): void {
  const latest = useRef(handlers);
  useLayoutEffect(() => {
    latest.current = handlers;
  });
  const types = Object.keys(handlers).sort().join(",");
  useEffect(() => {
    if (!tenantId) return undefined;
    const forwarding: LanHandlers = {};
    for (const type of types.split(",").filter(Boolean)) {
      forwarding[type] = (data) => latest.current[type]?.(data);
    }
    return startLanListener(url, forwarding);
  }, [tenantId, url, types]);
}
