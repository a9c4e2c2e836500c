// What every telephony provider offers the provider manager, and the form
// schema the settings screens build their provider forms from.
import type { CallEvent, ConnectionStatus, ProviderConfig, ProviderId, ProviderListener } from "../types";

export type { CallEvent, ConnectionStatus, ProviderConfig, ProviderId, ProviderListener };

/** What a provider can do; `versionProbe` of the web-API and AMI providers needs a server. */
export interface ProviderCapabilities {
  authenticate: boolean;
  connect: boolean;
  listen: boolean;
  incomingCalls: boolean;
  outgoingCalls: boolean;
  reconnect: boolean;
  healthCheck: boolean;
  diagnostics: boolean;
  restApi: boolean;
  webhooks: boolean;
  ami: boolean;
  sip: boolean;
  presence: boolean;
  versionProbe: boolean;
}

export type ProviderFieldType = "string" | "number" | "password" | "select" | "boolean";

export interface ProviderFieldOption {
  value: string;
  label: string;
}

/** One field of a provider's configuration form. */
export interface ProviderField {
  key: string;
  label: string;
  type: ProviderFieldType;
  required?: boolean;
  min?: number;
  max?: number;
  defaultValue?: string | number | boolean;
  placeholder?: string;
  secret?: boolean;
  pattern?: string;
  patternMessage?: string;
  options?: ProviderFieldOption[];
  description?: string;
}

export interface ProviderSchema {
  providerId: string;
  fields: ProviderField[];
}

export interface ProviderDiagnostics {
  ok: boolean;
  messages: string[];
}

export interface ProviderVersion {
  /** This adapter's own version ("1.0.0"). */
  adapter: string;
  /** What the phone system reported, when it did. */
  remote: string | null;
}

/**
 * One phone system adapter. Only `start` throws (the manager catches it);
 * everything else answers a safe value.
 */
export interface TelephonyProvider {
  readonly id: ProviderId;
  readonly displayName: string;
  readonly providerVersion: string;
  readonly settingsMetadata: ProviderSchema;
  getConfig(): ProviderConfig;
  configure(partial: ProviderConfig): void;
  setListener(listener: ProviderListener | null): void;
  getStatus(): ConnectionStatus;
  start(): Promise<void>;
  stop(): Promise<void>;
  reconnect(): Promise<void>;
  testConnection(): Promise<boolean>;
  healthCheck(): Promise<boolean>;
  /** The provider's own diagnostics, or null when the configuration service's checks serve. */
  getDiagnostics(): Promise<ProviderDiagnostics | null>;
  getCapabilities(): ProviderCapabilities;
  detectCapabilities(): Promise<ProviderCapabilities>;
  getProviderVersion(): Promise<ProviderVersion>;
  simulateIncomingCall(phoneNumber: string, displayName?: string): CallEvent;
  simulateOutgoingCall(phoneNumber: string, displayName?: string): CallEvent;
}
