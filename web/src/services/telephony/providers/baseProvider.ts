// What every provider shares: its configuration over the schema defaults, its
// status, its listener, and the making of call events.
import { normalizePhoneNumber } from "../phoneNumbers";
import { errorText, serviceLog, type ServiceLog } from "../serviceLog";
import type { CallEvent, CallMetadata, ConnectionStatus, ProviderId, ProviderListener } from "../types";
import { capabilitiesFor } from "./capabilities";
import { schemaDefaults, schemaFor } from "./fields";
import type {
  ProviderCapabilities,
  ProviderConfig,
  ProviderDiagnostics,
  ProviderSchema,
  ProviderVersion,
  TelephonyProvider,
} from "./types";
import { hasControlCharacters } from "./validation";

export const PROVIDER_VERSION = "1.0.0";

/** The number every simulated call comes from. */
export const SIMULATED_CALLER = "+447700900123";

export interface ProviderContext {
  log?: ServiceLog;
}

let sequence = 0;

/** A provider error that a later attempt may cure (a 5xx, a failed request), or not (a refusal). */
export class ProviderError extends Error {
  constructor(
    message: string,
    readonly retryable: boolean = true,
  ) {
    super(message);
    this.name = "ProviderError";
  }
}

export interface RaisedCall {
  phoneNumber: string;
  callId?: string;
  displayName?: string;
  direction?: "inbound" | "outbound";
  metadata?: CallMetadata;
}

export abstract class BaseProvider implements TelephonyProvider {
  readonly providerVersion = PROVIDER_VERSION;
  readonly settingsMetadata: ProviderSchema;
  protected config: ProviderConfig;
  protected listener: ProviderListener | null = null;
  protected status: ConnectionStatus = "disconnected";
  protected lastError: string | null = null;
  protected readonly log: ServiceLog;

  constructor(
    readonly id: ProviderId,
    readonly displayName: string,
    /** The prefix of made event and call ids ("sip" gives "sip-evt-…"). */
    private readonly eventPrefix: string,
    context: ProviderContext = {},
  ) {
    this.settingsMetadata = schemaFor(id);
    this.config = this.defaults();
    this.log = context.log ?? serviceLog;
  }

  protected defaults(): ProviderConfig {
    return schemaDefaults(this.settingsMetadata);
  }

  getConfig(): ProviderConfig {
    return { ...this.config };
  }

  configure(partial: ProviderConfig): void {
    this.config = { ...this.config, ...partial };
  }

  setListener(listener: ProviderListener | null): void {
    this.listener = listener;
  }

  getStatus(): ConnectionStatus {
    return this.status;
  }

  protected setStatus(status: ConnectionStatus): void {
    if (status === this.status) return;
    this.status = status;
    try {
      this.listener?.onProviderStatus?.(this.id, status);
    } catch (error) {
      this.log.warn("provider.listener_failed", { providerId: this.id, error: errorText(error) });
    }
  }

  /** Status "error", the error kept for diagnostics and reported to the manager. */
  protected fail(error: unknown): ProviderError {
    const failure = error instanceof ProviderError ? error : new ProviderError(errorText(error));
    this.lastError = failure.message;
    this.setStatus("error");
    this.reportError(failure);
    return failure;
  }

  protected reportError(error: Error): void {
    try {
      this.listener?.onProviderError(this.id, error);
    } catch (listenerError) {
      this.log.warn("provider.listener_failed", { providerId: this.id, error: errorText(listenerError) });
    }
  }

  protected text(key: string): string {
    const value = this.config[key];
    return value === undefined || value === null ? "" : String(value).trim();
  }

  protected number(key: string, fallback: number): number {
    const n = Number(this.config[key]);
    return Number.isFinite(n) && this.config[key] !== "" && this.config[key] !== null ? n : fallback;
  }

  /** The label of the first text field holding a control character, for a start check. */
  protected controlCharacterField(): string | null {
    for (const field of this.settingsMetadata.fields) {
      const value = this.config[field.key];
      if (typeof value === "string" && field.type !== "boolean" && hasControlCharacters(value))
        return field.label;
    }
    return null;
  }

  protected metadata(): CallMetadata {
    const meta: CallMetadata = {};
    const server = this.text("server");
    if (server) meta.server = server;
    const port = this.number("port", NaN);
    if (Number.isFinite(port)) meta.port = port;
    const extension = this.text("extension");
    if (extension) meta.extension = extension;
    const accountId = this.text("accountId");
    if (accountId) meta.accountId = accountId;
    return meta;
  }

  protected makeEvent(call: RaisedCall): CallEvent {
    const ms = Date.now();
    const n = ++sequence;
    const event: CallEvent = {
      eventId: `${this.eventPrefix}-evt-${ms}-${n}`,
      providerId: this.id,
      callId: call.callId || `${this.eventPrefix}-call-${ms}-${n}`,
      phoneNumber: normalizePhoneNumber(call.phoneNumber, this.text("defaultCountryCode") || "44"),
      direction: call.direction ?? "inbound",
      state: "ringing",
      occurredAt: new Date(ms).toISOString(),
      metadata: { ...this.metadata(), rawNumber: call.phoneNumber, ...call.metadata },
    };
    const name = call.displayName?.trim();
    if (name) event.displayName = name;
    return event;
  }

  /** An inbound ringing call; the manager's incoming-call queue de-duplicates and orders it. */
  protected raiseIncoming(call: RaisedCall): CallEvent {
    const event = this.makeEvent({ ...call, direction: "inbound" });
    this.deliverIncoming(event);
    return event;
  }

  protected deliverIncoming(event: CallEvent): void {
    try {
      this.listener?.onIncomingCall(event);
    } catch (error) {
      this.log.warn("provider.listener_failed", { providerId: this.id, error: errorText(error) });
    }
  }

  simulateIncomingCall(phoneNumber: string, displayName?: string): CallEvent {
    return this.raiseIncoming({ phoneNumber, displayName, metadata: { simulated: true } });
  }

  simulateOutgoingCall(phoneNumber: string, displayName?: string): CallEvent {
    const event = this.makeEvent({
      phoneNumber,
      displayName,
      direction: "outbound",
      metadata: { simulated: true },
    });
    this.listener?.onOutgoingCall(event);
    return event;
  }

  getCapabilities(): ProviderCapabilities {
    return capabilitiesFor(this.id);
  }

  async detectCapabilities(): Promise<ProviderCapabilities> {
    return this.getCapabilities();
  }

  async getProviderVersion(): Promise<ProviderVersion> {
    return { adapter: PROVIDER_VERSION, remote: null };
  }

  async getDiagnostics(): Promise<ProviderDiagnostics | null> {
    return null;
  }

  abstract start(): Promise<void>;
  abstract stop(): Promise<void>;
  abstract reconnect(): Promise<void>;
  abstract testConnection(): Promise<boolean>;
  abstract healthCheck(): Promise<boolean>;
}
