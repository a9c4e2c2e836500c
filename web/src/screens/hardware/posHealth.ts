// The station's health at a glance: the cloud and its round trip, the live
// hub, the local store and its outbox, the print queue, memory, session,
// uptime and when the last sync and print went through. Labels are plain
// English, as the fleet and support read them too.
import { backendRequest, tokenManager } from "../../clients/cloud/backendRequest";
import { isInsideHost } from "../../clients/host/bridge";
import { getSyncQueueStatus, listPendingPrintJobs, type SyncQueueStatus } from "../../clients/host/commands";
import { realtimeGateway } from "../../clients/hub/realtimeGateway";
import { getLastSuccessfulPrint, getLastSuccessfulSync } from "../../services/orders/syncHealth";
import { terminalService } from "../../services/payments/terminalService";
import type { TerminalHealth } from "../../services/payments/types";
import { APP_VERSION } from "../../lib/buildSettings";

export type HealthLevel = "ok" | "warn" | "error";

export interface HealthItem {
  level: HealthLevel;
  label: string;
}

export interface PosHealthSnapshot {
  appVersion: string;
  uptimeMs: number;
  uptimeLabel: string;
  memoryMb: number | null;
  backend: HealthItem & { latencyMs: number | null };
  signalR: HealthItem;
  localDb: HealthItem;
  outbox: HealthItem & { pending: number; failed: number };
  printQueue: HealthItem & { pending: number };
  lastSuccessfulSyncAt: string | null;
  lastSuccessfulPrintAt: string | null;
  paymentAdapter: HealthItem;
  sampledAt: string;
}

export const HEALTH_TIMEOUT_MS = 5000;
export const MEMORY_WARN_MB = 700;
export const PRINT_JOBS_LIMIT = 50;

/** "2h 5m" from an hour on, else "4m 9s". */
export function uptimeLabel(ms: number): string {
  const seconds = Math.max(0, Math.floor(ms / 1000));
  const hours = Math.floor(seconds / 3600);
  const minutes = Math.floor((seconds % 3600) / 60);
  if (hours > 0) return hours + "h " + minutes + "m";
  return minutes + "m " + (seconds % 60) + "s";
}

/** How long ago an instant was: "never", "just now", "12s ago", "3m ago", "2h ago". */
export function relativeTimeLabel(at: string | Date | null, now: number = Date.now()): string {
  if (at === null) return "never";
  const time = typeof at === "string" ? Date.parse(at) : at.getTime();
  if (!Number.isFinite(time)) return "never";
  const seconds = Math.max(0, Math.floor((now - time) / 1000));
  if (seconds < 5) return "just now";
  if (seconds < 60) return seconds + "s ago";
  if (seconds < 3600) return Math.floor(seconds / 60) + "m ago";
  return Math.floor(seconds / 3600) + "h ago";
}

export function backendHealth(latencyMs: number | null, reached: boolean): PosHealthSnapshot["backend"] {
  return reached
    ? { level: "ok", label: "Connected  " + latencyMs + " ms", latencyMs }
    : { level: "error", label: "Disconnected", latencyMs };
}

export function hubHealth(state: string | null): HealthItem {
  if (state === "Connected" || state === "1") return { level: "ok", label: "Connected" };
  return { level: "warn", label: state !== null && state !== "" ? state : "Disconnected" };
}

export function outboxHealth(pending: number, failed: number): PosHealthSnapshot["outbox"] {
  if (failed > 0) return { level: "error", label: failed + " failed", pending, failed };
  if (pending > 0) return { level: "warn", label: pending + " pending", pending, failed };
  return { level: "ok", label: "0 pending", pending, failed };
}

export function printQueueHealth(pending: number): PosHealthSnapshot["printQueue"] {
  return pending > 0
    ? { level: "warn", label: pending + " pending", pending }
    : { level: "ok", label: "Online", pending };
}

export function memoryLevel(memoryMb: number | null): HealthLevel {
  return memoryMb !== null && memoryMb > MEMORY_WARN_MB ? "warn" : "ok";
}

export function sessionHealth(hasToken: boolean = tokenManager.getToken() !== null): HealthItem {
  return hasToken ? { level: "ok", label: "Session OK" } : { level: "warn", label: "Not signed in" };
}

export function paymentHealth(check: TerminalHealth): HealthItem {
  if (check.healthy) return { level: "ok", label: check.status === "ready" ? "Ready" : check.status };
  if (check.status === "not_initialized") return { level: "warn", label: "Not configured" };
  return { level: "error", label: check.error || check.status };
}

/** What the snapshot reads; tests put their own in. */
export interface HealthSources {
  /** Resolves when the cloud's health path answered 2xx, rejects otherwise. */
  pingBackend(timeoutMs: number): Promise<void>;
  hubState(): string | null;
  insideHost(): boolean;
  syncQueueStatus(): Promise<SyncQueueStatus>;
  pendingPrintJobs(limit: number): Promise<number>;
  usedHeapBytes(): number | null;
  terminalHealth(): Promise<TerminalHealth>;
  /** Milliseconds since the page loaded. */
  sinceLoad(): number;
  clock(): number;
}

export const pageHealthSources: HealthSources = {
  pingBackend: (timeoutMs) =>
    backendRequest("/health", { skipAuth: true, omitTenantHeader: true, timeoutMs }).then(() => undefined),
  hubState: () => {
    try {
      return realtimeGateway.getConnectionState();
    } catch {
      return null;
    }
  },
  insideHost: isInsideHost,
  syncQueueStatus: () => getSyncQueueStatus(),
  pendingPrintJobs: async (limit) => (await listPendingPrintJobs({ limit })).length,
  usedHeapBytes: () => {
    const memory = (performance as Performance & { memory?: { usedJSHeapSize?: number } }).memory;
    return typeof memory?.usedJSHeapSize === "number" ? memory.usedJSHeapSize : null;
  },
  terminalHealth: () => terminalService.healthCheck(),
  sinceLoad: () => performance.now(),
  clock: () => Date.now(),
};

// A failed check still shows the round trip of the last one that went through.
let lastLatencyMs: number | null = null;

export function appVersionOf(built: string): string {
  return built !== "" && built !== "0.0.0" ? built : "1.0.0";
}

export async function collectPosHealth(
  sources: HealthSources = pageHealthSources,
): Promise<PosHealthSnapshot> {
  const started = sources.clock();
  const backendCheck = sources.pingBackend(HEALTH_TIMEOUT_MS).then(
    () => {
      lastLatencyMs = Math.round(sources.clock() - started);
      return backendHealth(lastLatencyMs, true);
    },
    () => backendHealth(lastLatencyMs, false),
  );

  let localDb: HealthItem = { level: "warn", label: "n/a" };
  let outbox = outboxHealth(0, 0);
  let printQueue = printQueueHealth(0);
  if (sources.insideHost()) {
    try {
      const status = await sources.syncQueueStatus();
      outbox = outboxHealth(Number(status.pending) || 0, Number(status.failed) || 0);
      localDb = { level: "ok", label: "Healthy" };
    } catch {
      localDb = { level: "error", label: "Unavailable" };
    }
    try {
      printQueue = printQueueHealth(await sources.pendingPrintJobs(PRINT_JOBS_LIMIT));
    } catch {
      // An unreadable queue counts as empty; the outbox line shows the store's trouble.
    }
  }

  let paymentAdapter: HealthItem;
  try {
    paymentAdapter = paymentHealth(await sources.terminalHealth());
  } catch (e) {
    paymentAdapter = {
      level: "error",
      label: e instanceof Error && e.message ? e.message : "Health check failed",
    };
  }

  const heap = sources.usedHeapBytes();
  const uptimeMs = Math.max(0, Math.round(sources.sinceLoad()));
  const backend = await backendCheck;
  return {
    appVersion: appVersionOf(APP_VERSION),
    uptimeMs,
    uptimeLabel: uptimeLabel(uptimeMs),
    memoryMb: heap === null ? null : Math.round(heap / 1048576),
    backend,
    signalR: hubHealth(sources.hubState()),
    localDb,
    outbox,
    printQueue,
    lastSuccessfulSyncAt: getLastSuccessfulSync()?.toISOString() ?? null,
    lastSuccessfulPrintAt: getLastSuccessfulPrint()?.toISOString() ?? null,
    paymentAdapter,
    sampledAt: new Date(sources.clock()).toISOString(),
  };
}
