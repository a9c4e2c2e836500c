// The records the communication service, its providers and its screens share.
// Everything here stays on the station: none of it goes to the cloud.

export const PROVIDER_IDS = [
  "generic_sip",
  "3cx",
  "ringcentral",
  "bt_cloud_voice",
  "gamma",
  "asterisk",
  "freepbx",
] as const;
export type ProviderId = (typeof PROVIDER_IDS)[number];

export function isProviderId(value: unknown): value is ProviderId {
  return typeof value === "string" && (PROVIDER_IDS as readonly string[]).includes(value);
}

export const CONNECTION_STATUSES = [
  "disconnected",
  "connecting",
  "connected",
  "reconnecting",
  "error",
] as const;
export type ConnectionStatus = (typeof CONNECTION_STATUSES)[number];

/** One provider's configuration as stored: plain values, secrets encrypted. */
export type ProviderConfig = Record<string, unknown>;

export const COMMUNICATION_SETTINGS_KEY = "cvl_communication_settings_v1";

export interface CommunicationSettings {
  enableCallerId: boolean;
  providerId: ProviderId | "";
  autoReconnect: boolean;
  /** Provider id to that provider's configuration. */
  providerConfigs: Record<string, ProviderConfig>;
}

export const DEFAULT_COMMUNICATION_SETTINGS: Readonly<CommunicationSettings> = Object.freeze({
  enableCallerId: false,
  providerId: "",
  autoReconnect: true,
  providerConfigs: Object.freeze({}) as Record<string, ProviderConfig>,
});

export type CallDirection = "inbound" | "outbound";
export type CallState = "ringing" | "answered" | "missed" | "ended";

/** Provider details of a call; every member is optional. */
export interface CallMetadata {
  server?: string;
  port?: number;
  transport?: string;
  extension?: string;
  accountId?: string;
  rawNumber?: string;
  simulated?: boolean;
  durationSeconds?: number;
  [detail: string]: unknown;
}

export interface CallEvent {
  /** "<prefix>-evt-<ms>-<n>". */
  eventId: string;
  providerId: string;
  /** The provider's call id, else a made one ("<prefix>-call-<ms>-<n>"). */
  callId: string;
  /** Normalised ("+447700900123"). */
  phoneNumber: string;
  direction: CallDirection;
  state: CallState;
  /** ISO time. */
  occurredAt: string;
  displayName?: string;
  metadata?: CallMetadata;
}

export const CALL_HISTORY_KEY = "cvl_communication_call_history";
export const CALL_HISTORY_LIMIT = 2000;

export type CallKind = "incoming" | "outgoing" | "missed";

export interface CallHistoryEntry {
  /** "ch-<ms>-<8 hexadecimal digits>". */
  id: string;
  kind: CallKind;
  phoneNumber: string;
  callId: string;
  providerId: string;
  providerName: string;
  customerId?: string;
  customerName?: string;
  extension?: string;
  /** ISO time. */
  time: string;
  durationSeconds: number;
  endedAt?: string;
}

export interface ProviderStatusEvent {
  providerId: string;
  status: ConnectionStatus;
}

export interface ProviderErrorEvent {
  providerId: string;
  message: string;
}

/** Asks the point of sale to put a caller's last order in the basket again. */
export interface RepeatLastOrderEvent {
  tenantId: string;
  customerId: string;
  customerName: string;
  phoneNumber: string;
  lastOrderId: string;
}

/**
 * What a provider reports back to (the provider manager is the listener it
 * is given with `setListener`).
 */
export interface ProviderListener {
  onIncomingCall(event: CallEvent): void;
  onOutgoingCall(event: CallEvent): void;
  onCallUpdated(event: CallEvent): void;
  onCallEnded(event: CallEvent): void;
  onProviderError(providerId: string, error: unknown): void;
  /** A provider that changes its own status (registering again, say) says so here. */
  onProviderStatus?(providerId: string, status: ConnectionStatus): void;
}

export type LogLevel = "debug" | "info" | "warn" | "error";

export interface ServiceLogEntry {
  level: LogLevel;
  /** A dotted event name such as "provider.started". */
  message: string;
  /** ISO time. */
  at: string;
  data?: unknown;
  correlationId?: string;
  op?: string;
}
