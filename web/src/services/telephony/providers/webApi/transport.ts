// What a web-API or AMI phone system offers the shared provider flow.
import type { ProviderConfig } from "../types";

export interface ReportedCall {
  callId: string;
  number: string;
  displayName?: string;
}

export interface HealthAnswer {
  healthy: boolean;
  message: string;
}

export interface PhoneSystemTransport {
  /** Signs in; rejects with a `ProviderError` whose text the provider reports. */
  authenticate(config: ProviderConfig): Promise<void>;
  /** Starts hearing calls. */
  listen(onCall: (call: ReportedCall) => void): void;
  health(): Promise<HealthAnswer>;
  disconnect(): Promise<void>;
  /** What the phone system reported as its version, when it did. */
  remoteVersion(): string | null;
}
