// The station's report to the cloud's device fleet: register once per page,
// then a heartbeat with a health snapshot now, every 30 s and on every
// `cvl:auth-changed`. Requests made in the same turn (a sign-in announces the
// auth change and asks for its own heartbeat) are sent as one heartbeat.
// Commands in the heartbeat answer go to the command runner.
import { backendRequest, tokenManager } from "../../clients/cloud/backendRequest";
import { getStationMode } from "../../lib/stationMode";
import { isInsideHost } from "../../clients/host/bridge";
import {
  getAppVersion,
  getPrintQueueStatus,
  getStationPackage,
  getSyncQueueStatus,
} from "../../clients/host/commands";
import { AUTH_CHANGED_EVENT, setSignInHeartbeat } from "../../lib/authEvents";
import { performanceSampler } from "../../lib/performanceSampler";
import { runFleetCommand, type FleetCommand } from "./fleetCommands";
import { signalRState } from "./signalRState";
import {
  currentPackageId,
  DEFAULT_PACKAGE,
  packageFactsFrom,
  type StationPackageFacts,
} from "./stationPackages";

export { currentPackageId } from "./stationPackages";

export const HEARTBEAT_INTERVAL_MS = 30000;

const STATION_TYPES: Record<string, string> = {
  manager: "MANAGER",
  kitchen: "KITCHEN",
  kiosk: "KIOSK",
  customer: "CUSTOMER_DISPLAY",
};
const SHARED_DEVICE_KEY = "cvl.fleet.device_id";

export function stationTypeFor(packageId: string): string {
  return STATION_TYPES[packageId] ?? "POS";
}

function newDeviceId(): string {
  try {
    if (typeof crypto !== "undefined" && typeof crypto.randomUUID === "function") return crypto.randomUUID();
  } catch {
    // Fall through to the time-based id.
  }
  let random = "";
  for (let i = 0; i < 10; i++) random += Math.floor(Math.random() * 36).toString(36);
  return "01" + Date.now().toString(36) + random;
}

/** The per-mode id, else the shared one; a missing or short one (under 8 characters) is replaced in both keys. */
export function fleetDeviceId(): string {
  const modeKey = "cvl.station." + getStationMode() + ".fleet_device_id";
  try {
    const existing = localStorage.getItem(modeKey) ?? localStorage.getItem(SHARED_DEVICE_KEY);
    if (existing !== null && existing.length >= 8) {
      localStorage.setItem(modeKey, existing);
      return existing;
    }
    const fresh = newDeviceId();
    localStorage.setItem(modeKey, fresh);
    localStorage.setItem(SHARED_DEVICE_KEY, fresh);
    return fresh;
  } catch {
    return newDeviceId();
  }
}

let packageFacts: Promise<StationPackageFacts> | null = null;

/** The package facts, read once per page: from the host, else the default package. */
export function stationPackageFacts(): Promise<StationPackageFacts> {
  packageFacts ??= (async () => {
    const fallbackId = currentPackageId();
    if (!isInsideHost()) return { ...DEFAULT_PACKAGE, id: fallbackId };
    try {
      return packageFactsFrom(await getStationPackage(), fallbackId);
    } catch {
      return packageFactsFrom(null, fallbackId);
    }
  })();
  return packageFacts;
}

async function queueCounts(ask: () => Promise<object>): Promise<[number | null, number | null]> {
  if (!isInsideHost()) return [null, null];
  try {
    const answer = (await ask()) as Record<string, unknown>;
    const pending = Number(answer?.pending ?? answer?.count ?? 0);
    const failed = Number(answer?.failed ?? 0);
    return [Number.isFinite(pending) ? pending : null, Number.isFinite(failed) ? failed : null];
  } catch {
    return [null, null];
  }
}

async function appVersion(): Promise<string | null> {
  if (!isInsideHost()) return null;
  try {
    return await getAppVersion();
  } catch {
    return null;
  }
}

export async function deviceSnapshot(): Promise<Record<string, unknown>> {
  const pkg = await stationPackageFacts();
  const [[syncPending, syncFailed], [printPending, printFailed], version] = await Promise.all([
    queueCounts(getSyncQueueStatus),
    queueCounts(getPrintQueueStatus),
    appVersion(),
  ]);
  const perf = performanceSampler.snapshot();
  return {
    deviceId: fleetDeviceId(),
    stationType: stationTypeFor(pkg.id),
    stationName: pkg.productName,
    appVersion: version,
    platform: "windows",
    architecture: null,
    osVersion: navigator.userAgent.slice(0, 120),
    uptimeSeconds: perf.uptimeSeconds,
    cpuPercent: null,
    memoryUsedMb: null,
    memoryPercent: null,
    diskFreeMb: null,
    diskPercent: null,
    processMemoryMb: null,
    uiLatencyP50: perf.uiLatencyP50,
    uiLatencyP95: perf.uiLatencyP95,
    navigationP95: perf.navigationP95,
    longTaskCount: perf.longTaskCount,
    longestTaskMs: perf.longestTaskMs,
    jsErrorCount: perf.jsErrorCount,
    apiP50: perf.apiP50,
    apiP95: perf.apiP95,
    backendReachable: true,
    signalRState: signalRState(),
    signalRReconnectCount: null,
    syncPending,
    syncFailed,
    printPending,
    printFailed,
    clientTime: new Date().toISOString(),
  };
}

let registered = false;

/** One heartbeat; only with an access token and a stored tenant id. Every failure is silent. */
export async function sendHeartbeat(): Promise<void> {
  if (!tokenManager.getToken() || !tokenManager.getTenantId()) return;
  try {
    const snapshot = await deviceSnapshot();
    if (!registered) {
      try {
        await backendRequest("/device/fleet/register", { method: "POST", body: snapshot });
        registered = true;
      } catch {
        // Retried with the next heartbeat.
      }
    }
    const answer = await backendRequest<{ commands?: unknown } | undefined>("/device/fleet/heartbeat", {
      method: "POST",
      body: snapshot,
    });
    const commands = Array.isArray(answer?.commands) ? (answer.commands as FleetCommand[]) : [];
    const deviceId = String(snapshot.deviceId);
    // Side by side, without waiting: a slow diagnostics run holds up nothing.
    for (const command of commands) void runFleetCommand(command, { deviceId }).catch(() => {});
  } catch {
    // A lost heartbeat is simply lost.
  }
}

let queued = false;

/** Asks for a heartbeat; requests of the same turn are sent as one. */
function requestHeartbeat(): void {
  if (queued) return;
  queued = true;
  setTimeout(() => {
    queued = false;
    void sendHeartbeat();
  }, 0);
}

/** One heartbeat now (after a sign-in). */
export function nudgeFleetTelemetry(): void {
  requestHeartbeat();
}

setSignInHeartbeat(nudgeFleetTelemetry);

let running = false;

/** Starts reporting once per page; a second start answers a stop function that does nothing. */
export function startFleetTelemetry(): () => void {
  if (running) return () => {};
  running = true;
  const removeObservers = performanceSampler.installBrowserObservers();
  requestHeartbeat();
  const timer = setInterval(requestHeartbeat, HEARTBEAT_INTERVAL_MS);
  window.addEventListener(AUTH_CHANGED_EVENT, requestHeartbeat);
  return () => {
    clearInterval(timer);
    removeObservers();
    window.removeEventListener(AUTH_CHANGED_EVENT, requestHeartbeat);
    running = false;
  };
}

/** For tests: forget the registration and the package facts. */
export function resetFleetTelemetryForTests(): void {
  registered = false;
  packageFacts = null;
  queued = false;
}
