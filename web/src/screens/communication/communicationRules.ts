// What the communication screen works out from the communication service:
// the dashboard snapshot, the current calls, the header's health, and the
// setup wizard's steps and rules. Plain functions, so they are table-tested.
import type { CommunicationService } from "../../services/telephony/communicationService";
import type {
  CallEvent,
  CallHistoryEntry,
  CommunicationSettings,
  ConnectionStatus,
  ProviderConfig,
  ServiceLogEntry,
} from "../../services/telephony/types";
import { DEFAULT_COMMUNICATION_SETTINGS } from "../../services/telephony/types";

export const SNAPSHOT_INTERVAL_MS = 5000;
export const CURRENT_CALLS_LIMIT = 20;
const LOG_WINDOW = 30;

export interface ProviderOption {
  id: string;
  label: string;
}

export interface ProviderInfo {
  id: string;
  name: string;
  status: ConnectionStatus;
  server: string;
  port: string;
  transport: string;
  extension: string;
  username: string;
}

export interface CommunicationSnapshot {
  connectionStatus: ConnectionStatus;
  registeredProvider: ProviderOption | null;
  todayCalls: number;
  missedCalls: number;
  averageDurationSeconds: number;
  errorCount: number;
  /** Newest first. */
  recentLogs: ServiceLogEntry[];
  /** Newest first. */
  recentErrors: ServiceLogEntry[];
  providerInfo: ProviderInfo | null;
  registeredProviders: ProviderOption[];
}

export function emptySnapshot(): CommunicationSnapshot {
  return {
    connectionStatus: "disconnected",
    registeredProvider: null,
    todayCalls: 0,
    missedCalls: 0,
    averageDurationSeconds: 0,
    errorCount: 0,
    recentLogs: [],
    recentErrors: [],
    providerInfo: null,
    registeredProviders: [],
  };
}

/** Local midnight of `now` as ISO text, to compare with history times. */
export function localMidnightIso(now: Date): string {
  return new Date(now.getFullYear(), now.getMonth(), now.getDate()).toISOString();
}

function text(value: unknown): string {
  return value === undefined || value === null ? "" : String(value).trim();
}

export function todayFigures(
  entries: readonly CallHistoryEntry[],
  now: Date,
): Pick<CommunicationSnapshot, "todayCalls" | "missedCalls" | "averageDurationSeconds"> {
  const midnight = localMidnightIso(now);
  const today = entries.filter((e) => e.time >= midnight);
  const timed = today.filter((e) => e.durationSeconds > 0);
  const total = timed.reduce((sum, e) => sum + e.durationSeconds, 0);
  return {
    todayCalls: today.length,
    missedCalls: today.filter((e) => e.kind === "missed").length,
    averageDurationSeconds: timed.length > 0 ? Math.round(total / timed.length) : 0,
  };
}

export function buildSnapshot(service: CommunicationService, now: Date = new Date()): CommunicationSnapshot {
  const settings = service.getSettings();
  const active = service.manager.getActiveProvider();
  const chosen = settings.providerId;
  const registeredProvider: ProviderOption | null = active
    ? { id: active.id, label: active.displayName }
    : chosen
      ? { id: chosen, label: service.registry.get(chosen)?.displayName || chosen }
      : null;
  const recentLogs = service.log.list().slice(-LOG_WINDOW).reverse();
  const recentErrors = recentLogs.filter((e) => e.level === "error");
  let providerInfo: ProviderInfo | null = null;
  if (active) {
    const config = active.getConfig();
    providerInfo = {
      id: active.id,
      name: active.displayName,
      status: active.getStatus(),
      server: text(config.server),
      port: text(config.port),
      transport: text(config.transport),
      extension: text(config.extension),
      username: text(config.username),
    };
  }
  return {
    connectionStatus: service.getConnectionStatus(),
    registeredProvider,
    ...todayFigures(service.history.list(), now),
    errorCount: recentErrors.length,
    recentLogs,
    recentErrors,
    providerInfo,
    registeredProviders: service.listProviderOptions(),
  };
}

/** The snapshot, or the empty "disconnected" one when building it fails (logged). */
export function safeSnapshot(service: CommunicationService, now: Date = new Date()): CommunicationSnapshot {
  try {
    return buildSnapshot(service, now);
  } catch (error) {
    try {
      service.log.error("dashboard.snapshot_failed", {
        error: error instanceof Error ? error.message : String(error),
      });
    } catch {
      // the dashboard shows the empty snapshot either way
    }
    return emptySnapshot();
  }
}

// ---- current calls ----

export interface CurrentCall {
  callId: string;
  phoneNumber: string;
  direction: "inbound" | "outbound";
  state: string;
  providerId: string;
  since: string;
}

export type CallChange = "incoming" | "outgoing" | "updated" | "ended";

/** Newest first, at most 20; a call's row is replaced, and an ended or missed call leaves. */
export function applyCallEvent(
  calls: readonly CurrentCall[],
  event: CallEvent,
  change: CallChange,
): CurrentCall[] {
  const rest = calls.filter((c) => c.callId !== event.callId);
  if (change === "ended" || event.state === "ended" || event.state === "missed") return rest;
  const row: CurrentCall = {
    callId: event.callId,
    phoneNumber: event.phoneNumber,
    direction: event.direction === "outbound" ? "outbound" : "inbound",
    state: event.state,
    providerId: event.providerId,
    since: event.occurredAt,
  };
  return [row, ...rest].slice(0, CURRENT_CALLS_LIMIT);
}

// ---- header ----

export type HealthLabel = "ok" | "failed" | "unhealthy" | "monitoring" | "notProbed";

export function healthLabel(
  manualTest: boolean | null,
  health: { running: boolean; lastResult: "healthy" | "unhealthy" | null },
): HealthLabel {
  if (manualTest !== null) return manualTest ? "ok" : "failed";
  if (health.lastResult === "unhealthy") return "unhealthy";
  if (health.running) return "monitoring";
  return "notProbed";
}

/** Minutes and seconds, "m:ss". */
export function formatDuration(seconds: number): string {
  const whole = Math.max(0, Math.round(Number.isFinite(seconds) ? seconds : 0));
  return Math.floor(whole / 60) + ":" + String(whole % 60).padStart(2, "0");
}

/** Local time of an ISO text, or "—". */
export function formatTime(iso: string | null | undefined): string {
  if (!iso) return "—";
  const date = new Date(iso);
  return Number.isNaN(date.getTime()) ? iso : date.toLocaleString();
}

export function orDash(value: string | null | undefined): string {
  return value === undefined || value === null || value.trim() === "" ? "—" : value;
}

// ---- the settings form's starting point ----

/** Defaults, then the service's settings, then initial values; provider configurations member by member. */
export function formStartSettings(
  stored: CommunicationSettings,
  initial: Partial<CommunicationSettings> = {},
): CommunicationSettings {
  const providerConfigs: Record<string, ProviderConfig> = {};
  for (const source of [
    DEFAULT_COMMUNICATION_SETTINGS.providerConfigs,
    stored.providerConfigs,
    initial.providerConfigs ?? {},
  ])
    for (const [id, config] of Object.entries(source))
      providerConfigs[id] = { ...providerConfigs[id], ...config };
  return { ...DEFAULT_COMMUNICATION_SETTINGS, ...stored, ...initial, providerConfigs };
}

// ---- the setup wizard ----

export const WIZARD_PROVIDERS = [
  "generic_sip",
  "3cx",
  "ringcentral",
  "bt_cloud_voice",
  "gamma",
  "asterisk",
  "freepbx",
] as const;

export type WizardStep =
  "provider" | "server" | "sipDetails" | "username" | "password" | "test" | "connected" | "finish";

export function wizardSteps(providerId: string): WizardStep[] {
  return providerId === "generic_sip"
    ? ["provider", "server", "sipDetails", "username", "password", "test", "connected", "finish"]
    : ["provider", "server", "username", "password", "test", "connected", "finish"];
}

export function wizardPort(providerId: string): number {
  if (providerId === "generic_sip") return 5060;
  if (providerId === "asterisk" || providerId === "freepbx") return 5038;
  return 443;
}

export interface WizardValues {
  providerId: string;
  server: string;
  port: string;
  transport: string;
  username: string;
  password: string;
  extension: string;
  testPassed: boolean;
}

export function canAdvance(step: WizardStep, v: WizardValues): boolean {
  switch (step) {
    case "provider":
      return v.providerId !== "";
    case "server":
      return v.server.trim() !== "" && Number(v.port) > 0;
    case "username":
      return v.username.trim() !== "";
    case "password":
      return v.password.trim() !== "";
    case "test":
      return v.testPassed;
    default:
      return true;
  }
}

/** What the test step saves and tests; `defaultPort` is the provider's own default. */
export function wizardTestConfig(v: WizardValues, defaultPort: number): ProviderConfig {
  const sip = v.providerId === "generic_sip";
  const entered = Number(v.port);
  const config: ProviderConfig = {
    server: v.server.trim(),
    username: v.username.trim(),
    password: v.password,
    port: sip ? (v.port.trim() !== "" && Number.isFinite(entered) ? entered : 5060) : defaultPort,
    transport: sip ? v.transport : "udp",
    defaultCountryCode: "44",
  };
  if (sip && v.extension.trim() !== "") config.extension = v.extension.trim();
  return config;
}
