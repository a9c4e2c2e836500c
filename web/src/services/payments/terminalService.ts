// One configured card terminal behind one adapter, chosen by provider. The
// point of sale uses the shared `terminalService`; the kiosk and the settings
// screen make their own.
import { GenericApiTerminalAdapter } from "./adapters/genericApiTerminalAdapter";
import { HardwareTerminalAdapter } from "./adapters/hardwareTerminalAdapter";
import {
  SquareTerminalAdapter,
  SumUpTerminalAdapter,
  WebhookTerminalAdapter,
  ZettleTerminalAdapter,
} from "./adapters/simpleAdapters";
import { StripeTerminalAdapter, type StripeAdapterOptions } from "./adapters/stripeTerminalAdapter";
import type { ProviderFetch } from "./providerHttp";
import {
  messageOf,
  type TerminalAdapter,
  type TerminalConfig,
  type TerminalHealth,
  type TerminalPaymentRequest,
  type TerminalResult,
  type TerminalStatus,
} from "./types";

export interface TerminalProviderOption {
  value: string;
  label: string;
  /** One line, in Turkish, as the provider picker shows it. */
  description: string;
}

export const TERMINAL_PROVIDERS: readonly TerminalProviderOption[] = [
  { value: "stripe", label: "Stripe Terminal", description: "Stripe kart okuyucuları (WisePOS E, S700)" },
  { value: "square", label: "Square Terminal", description: "Square Terminal cihazları" },
  { value: "sumup", label: "SumUp Terminal", description: "SumUp Solo ve Air kart okuyucuları" },
  { value: "zettle", label: "Zettle (PayPal)", description: "PayPal Zettle kart okuyucuları" },
  { value: "clover", label: "Clover Terminal", description: "Clover Flex ve Mini cihazları" },
  { value: "verifone", label: "Verifone", description: "Verifone seri veya USB terminalleri" },
  { value: "ingenico", label: "Ingenico", description: "Ingenico seri veya USB terminalleri" },
  { value: "worldpay", label: "Worldpay", description: "Worldpay kart terminalleri" },
  { value: "pax", label: "PAX Technology", description: "PAX seri veya USB terminalleri" },
  {
    value: "hardware",
    label: "Hardware Terminal (USB/Serial)",
    description: "USB veya seri bağlantılı genel terminal",
  },
  { value: "webhook", label: "Webhook-based Terminal", description: "Sonucu webhook ile bildiren terminal" },
  {
    value: "generic",
    label: "Custom/API-based Terminal",
    description: "Kendi REST API uç noktanız üzerinden terminal",
  },
];

export const HARDWARE_PROVIDERS = ["verifone", "ingenico", "worldpay", "pax", "hardware"] as const;

export const NOT_INITIALIZED = "Terminal adapter not initialized. Call initialize() first.";

export interface AdapterOptions {
  fetchImpl?: ProviderFetch;
  stripe?: StripeAdapterOptions;
}

/** The adapter for a configuration; an unknown provider throws "Unsupported terminal provider: …". */
export function createTerminalAdapter(config: TerminalConfig, options: AdapterOptions = {}): TerminalAdapter {
  const provider = config.provider;
  if ((HARDWARE_PROVIDERS as readonly string[]).includes(provider))
    return new HardwareTerminalAdapter(config);
  switch (provider) {
    case "stripe":
      return new StripeTerminalAdapter(config, { fetchImpl: options.fetchImpl, ...options.stripe });
    case "square":
      return new SquareTerminalAdapter();
    case "sumup":
      return new SumUpTerminalAdapter();
    case "zettle":
      return new ZettleTerminalAdapter();
    case "webhook":
      return new WebhookTerminalAdapter(config);
    case "generic":
      return new GenericApiTerminalAdapter(config, options.fetchImpl);
    default:
      throw new Error("Unsupported terminal provider: " + provider);
  }
}

export class TerminalService {
  private adapter: TerminalAdapter | null = null;
  private config: TerminalConfig | null = null;

  constructor(private readonly options: AdapterOptions = {}) {}

  /** Throws "Unsupported terminal provider: …" and then holds no adapter. */
  initialize(config: TerminalConfig): void {
    this.adapter = null;
    this.config = null;
    this.adapter = createTerminalAdapter(config, this.options);
    this.config = config;
  }

  async connect(): Promise<boolean> {
    if (!this.adapter) throw new Error(NOT_INITIALIZED);
    return this.adapter.connect();
  }

  async disconnect(): Promise<void> {
    await this.adapter?.disconnect();
  }

  async processPayment(request: TerminalPaymentRequest): Promise<TerminalResult> {
    if (!this.adapter) throw new Error(NOT_INITIALIZED);
    return this.adapter.processPayment(request);
  }

  async cancelPayment(transactionId: string): Promise<boolean> {
    return this.adapter ? this.adapter.cancelPayment(transactionId) : false;
  }

  async refundPayment(transactionId: string, amount?: number): Promise<boolean> {
    return this.adapter ? this.adapter.refundPayment(transactionId, amount) : false;
  }

  async getTerminalStatus(): Promise<TerminalStatus> {
    if (!this.adapter) return { connected: false, status: "not_initialized" };
    return this.adapter.getStatus();
  }

  async healthCheck(): Promise<TerminalHealth> {
    if (!this.adapter)
      return { healthy: false, status: "not_initialized", error: "Terminal adapter not initialized" };
    try {
      let status = await this.adapter.getStatus();
      if (!status.connected) {
        if (!(await this.adapter.connect()))
          return { healthy: false, status: "connection_failed", error: "Failed to connect to terminal" };
        // The status read before connecting would still say "disconnected".
        status = await this.adapter.getStatus();
      }
      return { healthy: true, status: status.status || "ready" };
    } catch (error) {
      return { healthy: false, status: "error", error: messageOf(error) || "Health check failed" };
    }
  }

  async isReady(): Promise<boolean> {
    const health = await this.healthCheck();
    return health.healthy && health.status === "ready";
  }

  getProvider(): string | null {
    return this.config?.provider ?? null;
  }

  /** True once a provider's adapter is in place. */
  isInitialized(): boolean {
    return this.adapter !== null;
  }
}

/** The point of sale's terminal. */
export const terminalService = new TerminalService();
