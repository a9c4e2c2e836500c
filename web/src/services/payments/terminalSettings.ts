// The restaurant settings record as one adapter configuration: what the point
// of sale, the kiosk and the settings screen hand to their terminal service.
// Each provider gets only its own fields, so no provider is ever sent another
// provider's key.
import type { RestaurantSettings } from "../settings/restaurantSettings";
import { TERMINAL_READER_DEFAULTS } from "../settings/restaurantSettings";
import { isSecretMarker } from "../settings/settingsSecrets";
import type { DetectedTerminal } from "./posTerminalScanner";
import { HARDWARE_PROVIDERS } from "./terminalService";
import type { TerminalConfig } from "./types";

/** The record, with the few fields older records or deployments may carry besides. */
export type TerminalSettings = Partial<RestaurantSettings> & {
  terminalBaudRate?: number | string;
  terminalApiEndpoint?: string;
  stripeEnvironment?: string;
  squareTerminalId?: string;
  squareMerchantId?: string;
  sumupSecretKey?: string;
  zettleMerchantId?: string;
  /** Stripe's API base; its public address when unset. */
  stripeApiBaseUrl?: string;
};

function plain(value: unknown): string | undefined {
  if (typeof value === "number") return String(value);
  return typeof value === "string" && value.trim() !== "" ? value.trim() : undefined;
}

/** A secret that is really there: "[ENCRYPTED]" and masks count as absent. */
function secret(value: unknown): string | undefined {
  return isSecretMarker(value) ? undefined : plain(value);
}

function firstOf<T>(...values: (T | undefined)[]): T | undefined {
  return values.find((value) => value !== undefined);
}

function compact(config: TerminalConfig): TerminalConfig {
  return Object.fromEntries(
    Object.entries(config).filter(([, value]) => value !== undefined),
  ) as TerminalConfig;
}

export function isHardwareProvider(provider: string): boolean {
  return (HARDWARE_PROVIDERS as readonly string[]).includes(provider);
}

/**
 * The adapter configuration for the record's `terminalProvider`, or null when
 * none is chosen. Secrets must already be read back from the vault.
 */
export function terminalConfigFromSettings(
  settings: TerminalSettings,
  selectedTerminal?: DetectedTerminal | null,
): TerminalConfig | null {
  const provider = plain(settings.terminalProvider);
  if (!provider || provider === "none") return null;
  const methods = settings.paymentMethods;
  const base: TerminalConfig = { provider };
  switch (provider) {
    case "stripe":
      return compact({
        ...base,
        apiKey: firstOf(secret(settings.stripePublishableKey), secret(methods?.stripe?.publishableKey)),
        secretKey: firstOf(secret(settings.stripeSecretKey), secret(methods?.stripe?.secretKey)),
        terminalId: plain(settings.terminalId),
        environment:
          (settings.stripeEnvironment ?? methods?.stripe?.environment) === "live" ? "live" : "test",
        apiBaseUrl: plain(settings.stripeApiBaseUrl),
      });
    case "square":
      return compact({
        ...base,
        apiKey: plain(settings.squareApplicationId),
        secretKey: secret(settings.squareAccessToken),
        terminalId: plain(settings.squareTerminalId),
        merchantId: plain(settings.squareMerchantId),
      });
    case "sumup":
      return compact({
        ...base,
        apiKey: secret(settings.sumupApiKey),
        secretKey: secret(settings.sumupSecretKey),
      });
    case "zettle":
      return compact({
        ...base,
        apiKey: plain(settings.zettleClientId),
        secretKey: firstOf(secret(settings.zettleApiKey), secret(settings.zettleClientSecret)),
        merchantId: plain(settings.zettleMerchantId),
      });
    case "generic":
      return compact({
        ...base,
        apiEndpoint: firstOf(plain(settings.genericApiEndpoint), plain(settings.terminalApiEndpoint)),
        apiKey: secret(settings.genericApiKey),
      });
    case "webhook":
      return compact({
        ...base,
        webhookUrl: plain(settings.terminalWebhookUrl),
        webhookSecret: secret(settings.terminalWebhookSecret),
      });
  }
  if (!isHardwareProvider(provider)) return base;
  return hardwareConfig(settings, provider, selectedTerminal ?? null);
}

function hardwareConfig(
  settings: TerminalSettings,
  provider: string,
  selected: DetectedTerminal | null,
): TerminalConfig {
  const defaults = TERMINAL_READER_DEFAULTS;
  const baud = Number(settings.terminalBaudRate);
  const connection = selected
    ? selected.connection === "usb"
      ? "usb"
      : "serial"
    : (settings.terminalConnectionType ?? defaults.terminalConnectionType) === "usb"
      ? "usb"
      : "serial";
  return compact({
    provider,
    connectionType: connection,
    port: firstOf(plain(selected?.port), plain(settings.terminalPort)),
    baudRate: Number.isFinite(baud) && baud > 0 ? baud : undefined,
    vendorId: selected ? plain(selected.vendorId) : plain(settings.terminalVendorId),
    productId: selected ? plain(selected.productId) : plain(settings.terminalProductId),
    deviceName: selected?.name,
    config: {
      protocol: plain(settings.terminalProtocol) ?? defaults.terminalProtocol,
      commandFormat: plain(settings.customCommandFormat) ?? defaults.customCommandFormat,
      successKeywords: plain(settings.customSuccessKeywords) ?? defaults.customSuccessKeywords,
      failureKeywords: plain(settings.customFailureKeywords) ?? defaults.customFailureKeywords,
      transactionIdPattern: plain(settings.customTransactionIdPattern) ?? defaults.customTransactionIdPattern,
    },
  });
}
