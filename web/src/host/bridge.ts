// The host bridge: `window.__CVL_HOST__` exists only inside the station host.
// Screens never call it directly; they go through these wrappers.

export interface HostBridge {
  invoke(name: string, args?: Record<string, unknown>): Promise<unknown>;
}

declare global {
  interface Window {
    __CVL_HOST__?: HostBridge;
    __CVL_LAUNCH_MODE__?: string;
    __CVL_STATION_PACKAGE__?: string;
  }
}

export function isInsideHost(): boolean {
  return typeof window !== "undefined" && window.__CVL_HOST__ !== undefined;
}

/** Calls a host command; rejects with the host's error text (a string). */
export async function invoke<T = unknown>(name: string, args: Record<string, unknown> = {}): Promise<T> {
  const host = window.__CVL_HOST__;
  if (!host) throw "not running inside the station host";
  return (await host.invoke(name, args)) as T;
}
