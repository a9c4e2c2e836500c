// Which station this page is: from the URL, session storage and the host's
// page value at once, else from the host's commands under time guards.
import { isStationMode, type StationMode } from "../lib/stationMode";

export interface SyncModeSources {
  /** `location.search`, with or without "?". */
  search: string;
  /** `location.hash`, with or without "#". */
  hash: string;
  sessionValue: string | null;
  launchModeGlobal: unknown;
}

/** The mode a fragment names: exact, else the first of kiosk, kitchen, customer it contains. */
export function modeFromFragment(hash: string): StationMode | null {
  const fragment = hash.startsWith("#") ? hash.slice(1) : hash;
  if (isStationMode(fragment)) return fragment;
  for (const mode of ["kiosk", "kitchen", "customer"] as const) {
    if (fragment.includes(mode)) return mode;
  }
  return null;
}

/** The second piece of the first argument that begins with "--mode=", when it is a mode. */
export function modeFromArgs(args: unknown): StationMode | null {
  if (!Array.isArray(args)) return null;
  const arg = args.find((a): a is string => typeof a === "string" && a.startsWith("--mode="));
  if (arg === undefined) return null;
  const value = arg.split("=")[1];
  return isStationMode(value) ? value : null;
}

export function queryMode(search: string): string | null {
  try {
    return new URLSearchParams(search).get("mode");
  } catch {
    return null;
  }
}

export function resolveStationModeSync(sources: SyncModeSources): StationMode | null {
  const query = queryMode(sources.search);
  if (isStationMode(query)) return query;
  const fragment = modeFromFragment(sources.hash);
  if (fragment) return fragment;
  if (isStationMode(sources.sessionValue)) return sources.sessionValue;
  if (isStationMode(sources.launchModeGlobal)) return sources.launchModeGlobal;
  return null;
}

export interface HostModeSources {
  insideHost: boolean;
  getStationPackage(): Promise<{ id?: unknown }>;
  getDeviceMode(): Promise<unknown>;
  getArgs(): Promise<unknown>;
  /** Where a package id from the host is kept (the page global). */
  setStationPackageId(id: string): void;
}

export const HOST_COMMAND_TIMEOUT_MS = 2000;
export const BOOT_GUARD_MS = 2500;

function withTimeout<T>(promise: Promise<T>, ms: number, text: string): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(text)), ms);
    promise.then(
      (value) => {
        clearTimeout(timer);
        resolve(value);
      },
      (e: unknown) => {
        clearTimeout(timer);
        reject(e);
      },
    );
  });
}

/**
 * The slower path: the synchronous sources again, then the host's commands;
 * "admin" when they answer without a mode. A failure or time-out of a
 * command ends the attempt without a result, leaving the choice to the guard.
 */
export async function resolveStationModeAsync(
  sync: () => StationMode | null,
  host: HostModeSources,
): Promise<StationMode | null> {
  const early = sync();
  if (early) return early;
  if (!host.insideHost) return "admin";
  try {
    const pkg = await host.getStationPackage();
    if (pkg && typeof pkg.id === "string" && pkg.id !== "") host.setStationPackageId(pkg.id);
  } catch {
    // The package only names the station; the mode can still come from below.
  }
  try {
    const deviceMode = await withTimeout(
      host.getDeviceMode(),
      HOST_COMMAND_TIMEOUT_MS,
      "get_device_mode timeout",
    );
    if (isStationMode(deviceMode)) return deviceMode;
    const args = await withTimeout(host.getArgs(), HOST_COMMAND_TIMEOUT_MS, "get_args timeout");
    return modeFromArgs(args) ?? "admin";
  } catch {
    return null;
  }
}

/**
 * Settles the mode once: at once from the synchronous sources, else from the
 * asynchronous path or the guard, whichever comes first; the later one is dropped.
 * Answers a cancel function.
 */
export function settleStationMode(
  sync: () => StationMode | null,
  host: HostModeSources,
  readSessionValue: () => string | null,
  apply: (mode: StationMode) => void,
): () => void {
  let settled = false;
  const timers: { guard?: ReturnType<typeof setTimeout> } = {};
  const settle = (mode: StationMode) => {
    if (settled) return;
    settled = true;
    clearTimeout(timers.guard);
    apply(mode);
  };
  const first = sync();
  if (first) {
    settle(first);
    return () => {};
  }
  timers.guard = setTimeout(() => {
    const stored = readSessionValue();
    settle(isStationMode(stored) ? stored : "admin");
  }, BOOT_GUARD_MS);
  resolveStationModeAsync(sync, host).then(
    (mode) => {
      if (mode) settle(mode);
    },
    () => {},
  );
  return () => {
    settled = true;
    clearTimeout(timers.guard);
  };
}
