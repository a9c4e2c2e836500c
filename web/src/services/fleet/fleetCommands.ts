// Remote commands from the fleet heartbeat answer: each one runs, then its
// result is posted back. Nothing here shows anything on screen.
import { backendRequest } from "../../clients/cloud/backendRequest";
import { invalidatePrefix } from "../../clients/cloud/pollingCache";
import { isInsideHost } from "../../clients/host/bridge";
import { getSyncQueueStatus, restartApp, triggerSyncNow } from "../../clients/host/commands";
import { signalRState } from "./signalRState";

export interface FleetCommand {
  id: string;
  commandType: string;
  expiresAt?: string | null;
}

export type CommandStatus = "SUCCESS" | "FAILED" | "BUSY";

export interface CommandOutcome {
  status: CommandStatus;
  result: Record<string, unknown> | null;
  error: string | null;
  /** Runs 400 ms after the result was posted (reload, restart). */
  afterReport?: () => void;
}

export type CheckStatus = "PASS" | "WARNING" | "FAIL";

export interface DiagnosticCheck {
  name: string;
  status: CheckStatus;
  detail: string;
}

export const CHECK_TIMEOUT_MS = 5000;
export const RELOAD_DELAY_MS = 400;

export const SIGNALR_RECONNECT_EVENT = "cvl:signalr-reconnect";
export const RETRY_PRINT_QUEUE_EVENT = "cvl:retry-print-queue";
export const CHECK_UPDATE_EVENT = "cvl:check-update";

function errorText(e: unknown): string {
  return e instanceof Error && e.message ? e.message : "";
}

function outcome(status: CommandStatus, result: Record<string, unknown> | null, error: string | null = null) {
  return { status, result, error };
}

function success(result: Record<string, unknown>): CommandOutcome {
  return outcome("SUCCESS", result);
}

function busy(): boolean {
  return Boolean((window as { __CVL_CHECKOUT_BUSY__?: unknown }).__CVL_CHECKOUT_BUSY__);
}

export function classifyPerformance(apiMs: number, failed = false): string {
  // A request that failed says nothing about speed: the network is the fault.
  if (failed || apiMs > 2000) return "NETWORK_DEGRADED";
  if (apiMs > 800) return "BACKEND_DEGRADED";
  return "CLIENT_HEALTHY";
}

export function overallOf(checks: readonly DiagnosticCheck[]): CheckStatus {
  if (checks.some((c) => c.status === "FAIL")) return "FAIL";
  if (checks.some((c) => c.status === "WARNING")) return "WARNING";
  return "PASS";
}

async function timed(run: () => Promise<unknown>): Promise<{ ms: number; error: unknown; failed: boolean }> {
  const started = performance.now();
  try {
    await run();
    return { ms: performance.now() - started, error: null, failed: false };
  } catch (e) {
    return { ms: performance.now() - started, error: e, failed: true };
  }
}

function health(): Promise<unknown> {
  return backendRequest("/health", { skipAuth: true, timeoutMs: CHECK_TIMEOUT_MS });
}

export async function runDiagnostics(): Promise<DiagnosticCheck[]> {
  const checks: DiagnosticCheck[] = [];
  const backend = await timed(health);
  checks.push(
    backend.failed
      ? { name: "Backend", status: "FAIL", detail: errorText(backend.error) || "unreachable" }
      : { name: "Backend", status: "PASS", detail: Math.round(backend.ms) + "ms" },
  );
  const menu = await timed(() => backendRequest("/menu/version", { timeoutMs: CHECK_TIMEOUT_MS }));
  checks.push(
    menu.failed
      ? { name: "Menu", status: "WARNING", detail: "version check failed" }
      : { name: "Menu", status: "PASS", detail: "" },
  );
  const hub = signalRState();
  checks.push({
    name: "SignalR",
    status: hub === "Connected" ? "PASS" : "WARNING",
    detail: hub ?? "unknown",
  });
  if (isInsideHost()) {
    const sync = await timed(getSyncQueueStatus);
    checks.push(
      sync.failed
        ? { name: "SQLite/Sync", status: "WARNING", detail: errorText(sync.error) || "n/a" }
        : { name: "SQLite/Sync", status: "PASS", detail: Math.round(sync.ms) + "ms" },
    );
  } else {
    checks.push({ name: "SQLite/Sync", status: "WARNING", detail: "not running inside the station host" });
  }
  return checks;
}

const PROTECTED_PARTS = ["auth", "token", "tenant", "fleet_device"];
const PROTECTED_KEYS = [
  "auth_token",
  "refresh_token",
  "tenant_id",
  "cvl.fleet.device_id",
  // Not caches, so kept: the offline id map keeps queued status changes of
  // offline orders aimed; the payment updates are waiting to be sent; the
  // print settings and printer configurations exist nowhere else, and
  // without them receipts go to the default port.
  "cvl_offline_order_id_map",
  "cvl_pending_order_updates",
  "print_settings",
  "printSettings",
  "printer_configs",
  "print_rules",
];
// The vault's encrypted copies are the only place the secrets live locally.
const PROTECTED_PREFIXES = ["pos_cart", "cvl.customer", "secure_"];

export function isProtectedKey(key: string): boolean {
  return (
    PROTECTED_PARTS.some((part) => key.includes(part)) ||
    PROTECTED_KEYS.includes(key) ||
    PROTECTED_PREFIXES.some((prefix) => key.startsWith(prefix))
  );
}

export function clearSafeCache(storage: Storage = localStorage): void {
  const keys: string[] = [];
  for (let i = 0; i < storage.length; i++) {
    const key = storage.key(i);
    if (key !== null && !isProtectedKey(key)) keys.push(key);
  }
  for (const key of keys) {
    try {
      storage.removeItem(key);
    } catch {
      // Skipped; the rest still go.
    }
  }
}

export interface RunnerContext {
  deviceId: string;
  now?: () => number;
  reload?: () => void;
}

type Action = (ctx: Required<RunnerContext>, command: FleetCommand) => Promise<CommandOutcome>;

function announce(event: string): void {
  window.dispatchEvent(new Event(event));
}

const ACTIONS: Record<string, Action> = {
  RUN_DIAGNOSTICS: async (ctx, command) => {
    const checks = await runDiagnostics();
    const overall = overallOf(checks);
    await backendRequest("/device/fleet/diagnostics", {
      method: "POST",
      body: { commandId: command.id, deviceId: ctx.deviceId, overall, results: checks },
    });
    return success({ overall, checks });
  },
  RUN_PERF_TEST: async () => {
    const { ms, failed } = await timed(health);
    return success({ classification: classifyPerformance(ms, failed), apiMs: Math.round(ms) });
  },
  REFRESH_MENU: async () => {
    invalidatePrefix("products:");
    invalidatePrefix("categories:");
    announce("cvl:menu-changed");
    return success({ refreshed: true });
  },
  REFRESH_SETTINGS: async () => {
    announce("cvl:settings-changed");
    return success({ refreshed: true });
  },
  RECONNECT_SIGNALR: async () => {
    announce(SIGNALR_RECONNECT_EVENT);
    return success({ requested: true });
  },
  RETRY_SYNC: async () => {
    if (isInsideHost()) await triggerSyncNow().catch(() => null);
    return success({ requested: true });
  },
  RETRY_PRINT: async () => {
    announce(RETRY_PRINT_QUEUE_EVENT);
    return success({ requested: true });
  },
  CLEAR_SAFE_CACHE: async () => {
    clearSafeCache();
    return success({ cleared: true });
  },
  CHECK_UPDATE: async () => {
    announce(CHECK_UPDATE_EVENT);
    return success({ requested: true });
  },
  RELOAD_UI: async (ctx) => {
    if (busy()) return outcome("BUSY", null, "checkout_in_progress");
    return { ...success({ reloading: true }), afterReport: ctx.reload };
  },
  RESTART_APP: async (ctx) => {
    if (busy()) return outcome("BUSY", null, "checkout_in_progress");
    const restart = () => void restartApp().catch(() => ctx.reload());
    return { ...success({ restarting: true }), afterReport: restart };
  },
};

export const COMMAND_TYPES = Object.keys(ACTIONS);

/** Runs one command and answers its outcome (without posting it). */
export async function executeCommand(command: FleetCommand, context: RunnerContext): Promise<CommandOutcome> {
  const ctx: Required<RunnerContext> = {
    now: () => Date.now(),
    reload: () => window.location.reload(),
    ...context,
  };
  const type = String(command.commandType ?? "").toUpperCase();
  const action = ACTIONS[type];
  if (!action) return outcome("FAILED", null, "command_not_allowed");
  if (command.expiresAt) {
    const expires = Date.parse(command.expiresAt);
    if (Number.isFinite(expires) && expires < ctx.now()) return outcome("FAILED", null, "expired");
  }
  try {
    return await action(ctx, command);
  } catch (e) {
    return outcome("FAILED", null, errorText(e) || "error");
  }
}

/** Runs one command and posts its result; a failed post is dropped. */
export async function runFleetCommand(
  command: FleetCommand,
  context: RunnerContext,
): Promise<CommandOutcome> {
  const result = await executeCommand(command, context);
  const { status, result: detail, error, afterReport } = result;
  try {
    await backendRequest("/device/fleet/command-result", {
      method: "POST",
      body: { commandId: command.id, deviceId: context.deviceId, status, result: detail, error },
    });
  } catch {
    // The cloud asks again while the command has not expired.
  }
  if (afterReport) setTimeout(afterReport, RELOAD_DELAY_MS);
  return result;
}
