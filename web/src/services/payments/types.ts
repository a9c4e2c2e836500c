// The records the card-terminal adapters and the payment services share.

/** The protocol settings of a serial terminal that speaks a custom line protocol. */
export interface TerminalProtocolConfig {
  /** "pos_emulator" unless the restaurant set "custom". */
  protocol: string;
  /** Holds "{amount}". */
  commandFormat?: string;
  /** Comma-separated words. */
  successKeywords?: string;
  failureKeywords?: string;
  /** A regular expression for the transaction id in the terminal's answer. */
  transactionIdPattern?: string;
}

/** What one adapter needs to reach its terminal. */
export interface TerminalConfig {
  provider: string;
  apiKey?: string;
  secretKey?: string;
  terminalId?: string;
  merchantId?: string;
  environment?: "live" | "test";
  connectionType?: "serial" | "usb";
  port?: string;
  baudRate?: number;
  /** Hexadecimal text ("0x0b00" or "0b00") or a number. */
  vendorId?: string | number;
  productId?: string | number;
  interface?: number;
  deviceName?: string;
  apiEndpoint?: string;
  webhookUrl?: string;
  webhookSecret?: string;
  /** The provider's API base; the provider's public address when unset. */
  apiBaseUrl?: string;
  config?: TerminalProtocolConfig;
}

export interface TerminalPaymentRequest {
  /** Major units. */
  amount: number;
  currency: string;
  orderId: string;
  description?: string;
  metadata?: Record<string, string>;
}

export interface TerminalResult {
  success: boolean;
  transactionId?: string;
  error?: string;
  cardLast4?: string;
  cardBrand?: string;
  receiptUrl?: string;
  /** ISO text. */
  timestamp: string;
  /**
   * True only when the adapter knows nothing reached the provider (no
   * connection, no configuration): only then may another way take the payment.
   */
  notSent?: boolean;
}

export interface TerminalStatus {
  connected: boolean;
  status: string;
}

export interface TerminalHealth {
  healthy: boolean;
  status: string;
  error?: string;
}

/** One card-terminal provider behind `TerminalService`. */
export interface TerminalAdapter {
  connect(): Promise<boolean>;
  disconnect(): Promise<void>;
  processPayment(request: TerminalPaymentRequest): Promise<TerminalResult>;
  cancelPayment(transactionId: string): Promise<boolean>;
  refundPayment(transactionId: string, amount?: number): Promise<boolean>;
  getStatus(): Promise<TerminalStatus>;
}

/** A payment as the screens record it. */
export interface PagePaymentResult {
  success: boolean;
  transactionId?: string | null;
  error?: string;
  method: string;
  terminal?: string | null;
  provider?: string | null;
  amount?: number;
  timestamp: string;
  cardLast4?: string;
  cardBrand?: string;
  details?: unknown;
}

export function nowIso(): string {
  return new Date().toISOString();
}

export function messageOf(error: unknown): string {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  return "";
}

/** Minor units of an amount in major units. */
export function minorUnits(amount: number): number {
  return Math.round(amount * 100);
}

export function failed(error: string, extra: Partial<TerminalResult> = {}): TerminalResult {
  return { success: false, error, timestamp: nowIso(), ...extra };
}
