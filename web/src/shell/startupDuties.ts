// What a station starts when the shell mounts: the outbox and print-queue
// drains (only in the main window, so one queue has one drainer), fleet
// reporting on the admin entry, the application version, and the station
// shortcuts once per installation.
import { getStationMode } from "../lib/stationMode";
import { isInsideHost } from "../clients/host/bridge";
import { APP_VERSION } from "../lib/buildSettings";
import { ensureStationShortcuts, getAppVersion } from "../clients/host/commands";
import { startLazily } from "./lazyStart";

/** The version the page was built with, shown when the host does not say. */
export const PAGE_VERSION = APP_VERSION;
export const PRINT_DRAIN_INTERVAL_MS = 45000;
export const SHORTCUTS_DELAY_MS = 10000;
export const SHORTCUTS_KEY = "cvl_station_shortcuts_v1.0.16";

/**
 * The customer-display windows boot in the customer mode (?mode=customer,
 * kept over reloads in session storage); they show the till's basket and
 * must not drain the queues the main window drains.
 */
export function isCustomerWindow(): boolean {
  return getStationMode() === "customer";
}

type PrintDrain = () => unknown;
// The print queue is the host's: the print module loads with the first pass
// inside the host, and never in a plain browser.
let printDrain: PrintDrain | null = () =>
  isInsideHost() ? import("../services/printing/printQueue").then((m) => m.drainPrintQueue()) : undefined;

/** The print pipeline plugs its queue drain in here; the shell runs it every 45 s. */
export function setPrintQueueDrain(drain: PrintDrain | null): void {
  printDrain = drain;
}

/** Starts both drains in the main window; answers the stop function. */
export function startQueueDrains(): () => void {
  if (isCustomerWindow()) return () => {};
  // The outbox's order and reservation code arrives with its first pass.
  const stopOutbox = startLazily(() =>
    import("../services/orders/syncQueueDrain").then((m) => () => {
      m.startOutboxDrain();
      return m.stopOutboxDrain;
    }),
  );
  const runPrint = () => {
    try {
      void Promise.resolve(printDrain?.()).catch(() => {});
    } catch {
      // The next run tries again.
    }
  };
  runPrint();
  const timer = setInterval(runPrint, PRINT_DRAIN_INTERVAL_MS);
  // A fleet RETRY_PRINT command asks for a pass now.
  window.addEventListener("cvl:retry-print-queue", runPrint);
  return () => {
    clearInterval(timer);
    window.removeEventListener("cvl:retry-print-queue", runPrint);
    stopOutbox();
  };
}

export async function readAppVersion(): Promise<string> {
  if (!isInsideHost()) return PAGE_VERSION;
  try {
    const version: unknown = await getAppVersion();
    return typeof version === "string" && version !== "" ? version : PAGE_VERSION;
  } catch {
    return PAGE_VERSION;
  }
}

function shortcutsDone(): boolean {
  try {
    return localStorage.getItem(SHORTCUTS_KEY) === "1";
  } catch {
    return false;
  }
}

/** Inside the host, 10 s after mount, unless done before: `ensure_station_shortcuts`; retried next start on failure. */
export function scheduleStationShortcuts(): () => void {
  if (!isInsideHost() || shortcutsDone()) return () => {};
  const timer = setTimeout(() => {
    ensureStationShortcuts().then(
      () => {
        try {
          localStorage.setItem(SHORTCUTS_KEY, "1");
        } catch {
          // Asked again at the next start.
        }
      },
      () => {},
    );
  }, SHORTCUTS_DELAY_MS);
  return () => clearTimeout(timer);
}
