// Card payments at the point of sale: the configured terminal provider first,
// a scanned terminal when no provider is set or the provider could not be
// reached at all.
import type { RestaurantSettings } from "../settings/restaurantSettings";
import type { SecretStore } from "../secrets/secretVault";
import { settingsWithSecrets } from "../settings/settingsSecrets";
import { loadLocalHardwareConfig, saveLocalHardwareConfig } from "./localHardwareConfig";
import { posTerminalScanner, type DetectedTerminal, type PosTerminalScanner } from "./posTerminalScanner";
import { terminalService as sharedTerminalService, type TerminalService } from "./terminalService";
import { terminalConfigFromSettings, type TerminalSettings } from "./terminalSettings";
import { messageOf, nowIso, type PagePaymentResult, type TerminalResult } from "./types";

export interface CardPaymentRequest {
  amount: number;
  currency?: string;
  orderId: string;
  description?: string;
  metadata?: Record<string, string>;
  detectedTerminal?: DetectedTerminal | null;
}

export class TerminalPaymentService {
  private provider: string | null = null;

  constructor(
    private readonly terminals: TerminalService = sharedTerminalService,
    private readonly scanner: PosTerminalScanner = posTerminalScanner,
    private readonly vault?: SecretStore,
  ) {}

  /**
   * Sets the terminal service up for the record's provider, with the secrets
   * read back from the vault (a placeholder is never sent as a key). An
   * unknown provider rejects with "Unsupported terminal provider: …".
   */
  async initializeFromSettings(
    settings: RestaurantSettings | TerminalSettings,
    selectedTerminal?: DetectedTerminal | null,
  ): Promise<void> {
    const provider = settings.terminalProvider;
    if (!provider || provider === "none") return;
    const withSecrets = (await settingsWithSecrets(
      settings as RestaurantSettings,
      this.vault,
    )) as TerminalSettings;
    const config = terminalConfigFromSettings(withSecrets, selectedTerminal);
    if (!config) return;
    this.provider = null;
    this.terminals.initialize(config);
    this.provider = config.provider;
    saveLocalHardwareConfig({
      paymentProvider: config.provider,
      paymentPort: config.port ?? "",
      paymentTerminalId: config.terminalId || selectedTerminal?.id || "",
    });
  }

  getProvider(): string | null {
    return this.provider;
  }

  async processCardPayment(request: CardPaymentRequest): Promise<PagePaymentResult> {
    const provider = this.provider;
    if (provider && this.terminals.isInitialized()) {
      const answer = await this.throughProvider(provider, request);
      // Only a payment that never reached the provider may go to another terminal:
      // one still running there must not be charged twice.
      if (!answer.reached && request.detectedTerminal)
        return this.throughScanner(request.detectedTerminal, request);
      return answer.result;
    }
    if (request.detectedTerminal) return this.throughScanner(request.detectedTerminal, request);
    const named = loadLocalHardwareConfig().paymentProvider;
    return {
      success: false,
      error:
        named && named !== "none"
          ? "Terminal provider configured but adapter not initialized"
          : "No terminal selected or configured",
      method: "manual",
      provider: null,
      amount: request.amount,
      timestamp: nowIso(),
    };
  }

  private async throughProvider(
    provider: string,
    request: CardPaymentRequest,
  ): Promise<{ reached: boolean; result: PagePaymentResult }> {
    const failure = (error: string, reached: boolean) => ({
      reached,
      result: {
        success: false,
        error,
        method: "terminal",
        provider,
        amount: request.amount,
        timestamp: nowIso(),
      },
    });
    let connected: boolean;
    try {
      connected = await this.terminals.connect();
    } catch (error) {
      return failure(messageOf(error) || "Terminal payment failed", false);
    }
    if (!connected) return failure("Failed to connect to terminal", false);
    let result: TerminalResult;
    try {
      result = await this.terminals.processPayment({
        amount: request.amount,
        currency: request.currency || "GBP",
        orderId: request.orderId,
        description: request.description,
        metadata: request.metadata,
      });
    } catch (error) {
      return failure(messageOf(error) || "Terminal payment failed", true);
    }
    const { notSent, ...rest } = result;
    return {
      reached: !notSent,
      result: { ...rest, method: "terminal", provider, amount: request.amount },
    };
  }

  private async throughScanner(
    terminal: DetectedTerminal,
    request: CardPaymentRequest,
  ): Promise<PagePaymentResult> {
    const result = await this.scanner.processPayment(terminal, request.amount, request.orderId);
    return {
      success: result.success,
      transactionId: result.transactionId,
      error: result.error,
      timestamp: result.timestamp,
      method: "legacy_hardware",
      provider: "hardware",
      amount: request.amount,
      cardLast4: result.cardLast4,
      cardBrand: result.cardBrand,
    };
  }
}

/** The point of sale's card payments. */
export const terminalPaymentService = new TerminalPaymentService();
