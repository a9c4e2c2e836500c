// The station's report to the cloud's device fleet: register once per page,
// then a heartbeat with a health snapshot now, every 30 s and on every
// `cvl:auth-changed`. Requests made in the same turn (a sign-in announces the
// auth change and asks for its own heartbeat) are sent as one heartbeat.
// Commands in the heartbeat answer are not carried out here yet.
import { backendRequest, tokenManager } from "../cloud/backendRequest";
import { getStationMode } from "../shared/stationMode";
import { isInsideHost } from "../host/bridge";
import { getAppVersion, getPrintQueueStatus, getStationPackage, getSyncQueueStatus } from "../host/commands";
import { AUTH_CHANGED_EVENT, setSignInHeartbeat } from "../shared/authEvents";

export const HEARTBEAT_INTERVAL_MS = 30000;

const KNOWN_PACKAGES = ["manager", "pos", "kitchen", "kiosk", "customer"];
const STATION_TYPES: Record<string, string> = {
  manager: "MANAGER",
  kitchen: "KITCHEN",
  kiosk: "KIOSK",
  customer: "CUSTOMER_DISPLAY",
};
const SHARED_DEVICE_KEY = "cvl.fleet.device_id";
const pageStart = Date.now();

export function currentPackageId(): string {
  const id = window.__CVL_STATION_PACKAGE__;
  return typeof id === "string" && KNOWN_PACKAGES.includes(id) ? id : "manager";
}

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

interface PackageFacts {
  id: string;
  productName: string | null;
}

let packageFacts: Promise<PackageFacts> | null = null;

function readPackage(): Promise<PackageFacts> {
  packageFacts ??= (async () => {
    const fallbackId = currentPackageId();
    const defaults = { id: fallbackId, productName: fallbackId === "manager" ? "Corvella Manager" : null };
    if (!isInsideHost()) return { id: fallbackId, productName: "Corvella Manager" };
    try {
      const answer: { id?: unknown; productName?: unknown } = await getStationPackage();
      const id =
        typeof answer?.id === "string" && KNOWN_PACKAGES.includes(answer.id) ? answer.id : fallbackId;
      const productName = typeof answer?.productName === "string" ? answer.productName : defaults.productName;
      return { id, productName };
    } catch {
      return defaults;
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
  const pkg = await readPackage();
  const [[syncPending, syncFailed], [printPending, printFailed], version] = await Promise.all([
    queueCounts(getSyncQueueStatus),
    queueCounts(getPrintQueueStatus),
    appVersion(),
  ]);
  const signalR = (window as { __CVL_SIGNALR_STATE__?: unknown }).__CVL_SIGNALR_STATE__;
  return {
    deviceId: fleetDeviceId(),
    stationType: stationTypeFor(pkg.id),
    stationName: pkg.productName,
    appVersion: version,
    platform: "windows",
    architecture: null,
    osVersion: navigator.userAgent.slice(0, 120),
    uptimeSeconds: Math.floor((Date.now() - pageStart) / 1000),
    cpuPercent: null,
    memoryUsedMb: null,
    memoryPercent: null,
    diskFreeMb: null,
    diskPercent: null,
    processMemoryMb: null,
    uiLatencyP50: null,
    uiLatencyP95: null,
    navigationP95: null,
    longTaskCount: 0,
    longestTaskMs: null,
    jsErrorCount: 0,
    apiP50: null,
    apiP95: null,
    backendReachable: true,
    signalRState: typeof signalR === "string" ? signalR : null,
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
    await backendRequest("/device/fleet/heartbeat", { method: "POST", body: snapshot });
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
  requestHeartbeat();
  const timer = setInterval(requestHeartbeat, HEARTBEAT_INTERVAL_MS);
  window.addEventListener(AUTH_CHANGED_EVENT, requestHeartbeat);
  return () => {
    clearInterval(timer);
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
