// Teya: a payment request created on the terminal through the host, then
// read until the terminal settles it or the wait runs out.
import { teyaCreatePayment, teyaGetPayment, type HostRecord } from "../../clients/host/commands";
import { isSecretMarker } from "../settings/settingsSecrets";
import { messageOf } from "./types";

export const TEYA_API_BASES = { live: "https://api.teya.com", sandbox: "https://api.teya.xyz" } as const;
export const TEYA_POLL_INTERVAL_MS = 1500;
export const TEYA_TIMEOUT_MS = 120_000;
export const DEFAULT_TEYA_EPOS_INSTANCE = "corvella-desktop";
/** The dictionary text that warns the cashier when a Teya wait ran out. */
export const TEYA_PENDING_WARNING_KEY = "payments.teyaMayStillBePending";

export const TEYA_SUCCESS_STATUSES = [
  "SUCCESSFUL",
  "SUCCESS",
  "SUCCEEDED",
  "COMPLETED",
  "APPROVED",
  "AUTHORISED",
  "AUTHORIZED",
  "CAPTURED",
  "PAID",
];
export const TEYA_FAILURE_STATUSES = ["FAILED", "CANCELLED", "CANCELED", "DECLINED", "EXPIRED", "VOIDED"];

export interface TeyaPaymentOptions {
  accessToken?: string;
  clientId?: string;
  clientSecret?: string;
  eposInstanceId?: string;
  environment?: string;
  storeId?: string;
  terminalId?: string;
  amountGbp: number;
  merchantReference?: string;
  currency?: string;
  pollIntervalMs?: number;
  timeoutMs?: number;
  /** Overrides the live or sandbox API base (a stand-in, a proxy). */
  baseUrl?: string;
}

export interface TeyaPaymentResult {
  success: boolean;
  paymentRequestId: string | null;
  status: string;
  raw: unknown;
  error?: string;
  /**
   * Set when the wait ran out with the request still open: the terminal may
   * yet take the payment, so the cashier must check it before charging again.
   */
  mayStillBePending?: boolean;
  /** With `mayStillBePending`: the dictionary key of the cashier's warning. */
  warningKey?: string;
}

/** A credential that is really there: blank, "[ENCRYPTED]" and masks are absent. */
function credential(value: unknown): string | undefined {
  if (typeof value !== "string" || isSecretMarker(value)) return undefined;
  const trimmed = value.trim();
  return trimmed === "" ? undefined : trimmed;
}

function hasCredentials(accessToken: unknown, clientId: unknown, clientSecret: unknown): boolean {
  return (
    credential(accessToken) !== undefined ||
    (credential(clientId) !== undefined && credential(clientSecret) !== undefined)
  );
}

function record(value: unknown): HostRecord {
  return typeof value === "object" && value !== null && !Array.isArray(value) ? (value as HostRecord) : {};
}

function idText(value: unknown): string | undefined {
  if (typeof value === "string" && value !== "") return value;
  if (typeof value === "number") return String(value);
  return undefined;
}

function requestIdOf(answer: HostRecord): string | undefined {
  const inner = record(answer.payment_request);
  return (
    idText(answer.payment_request_id) ??
    idText(answer.id) ??
    idText(inner.payment_request_id) ??
    idText(inner.id)
  );
}

function statusOf(answer: HostRecord): string {
  const status = answer.status ?? record(answer.payment_request).status;
  return typeof status === "string" ? status.toUpperCase() : "";
}

function statusReasonOf(answer: HostRecord): string | undefined {
  const reason = answer.status_reason ?? record(answer.payment_request).status_reason;
  return typeof reason === "string" && reason !== "" ? reason : undefined;
}

function sleep(ms: number): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

export async function runTeyaPayment(options: TeyaPaymentOptions): Promise<TeyaPaymentResult> {
  const storeId = (options.storeId ?? "").trim();
  const terminalId = (options.terminalId ?? "").trim();
  if (!hasCredentials(options.accessToken, options.clientId, options.clientSecret) || !storeId || !terminalId)
    return {
      success: false,
      paymentRequestId: null,
      status: "MISSING_CREDENTIALS",
      raw: null,
      error: "Teya credentials are incomplete",
    };
  const amountMinor = Math.round(100 * options.amountGbp);
  if (!Number.isFinite(amountMinor) || amountMinor <= 0)
    return {
      success: false,
      paymentRequestId: null,
      status: "INVALID_AMOUNT",
      raw: null,
      error: "Invalid payment amount",
    };

  const baseUrl =
    options.baseUrl?.trim() ||
    (options.environment === "live" ? TEYA_API_BASES.live : TEYA_API_BASES.sandbox);
  const clientId = credential(options.clientId);
  const clientSecret = credential(options.clientSecret);
  const credentials = {
    accessToken: credential(options.accessToken) ?? "",
    baseUrl,
    ...(clientId ? { clientId } : {}),
    ...(clientSecret ? { clientSecret } : {}),
  };
  const eposInstanceId = options.eposInstanceId?.trim();
  const pollIntervalMs = options.pollIntervalMs ?? TEYA_POLL_INTERVAL_MS;
  const deadline = Date.now() + (options.timeoutMs ?? TEYA_TIMEOUT_MS);

  let created: HostRecord;
  try {
    created = record(
      await teyaCreatePayment({
        ...credentials,
        storeId,
        terminalId,
        amountMinor,
        currency: options.currency || "GBP",
        merchantReference: options.merchantReference || "ORDER-" + Date.now(),
        ...(eposInstanceId ? { eposInstanceId } : {}),
      }),
    );
  } catch (error) {
    return {
      success: false,
      paymentRequestId: null,
      status: "CREATE_FAILED",
      raw: null,
      error: messageOf(error) || "Teya create payment failed",
    };
  }
  const paymentRequestId = requestIdOf(created);
  if (!paymentRequestId)
    return {
      success: false,
      paymentRequestId: null,
      status: "CREATE_FAILED",
      raw: created,
      error: "Teya response missing payment_request_id",
    };

  const settled = (answer: HostRecord, withReason: boolean): TeyaPaymentResult | undefined => {
    const status = statusOf(answer);
    if (TEYA_SUCCESS_STATUSES.includes(status))
      return { success: true, paymentRequestId, status, raw: answer };
    if (!TEYA_FAILURE_STATUSES.includes(status)) return undefined;
    const reason = withReason ? statusReasonOf(answer) : undefined;
    return {
      success: false,
      paymentRequestId,
      status,
      raw: answer,
      error: "Teya payment " + status + (reason ? ": " + reason : ""),
    };
  };

  let last: HostRecord = created;
  let lastStatus = statusOf(created);
  const first = settled(created, false);
  if (first) return first;
  while (Date.now() + pollIntervalMs <= deadline) {
    await sleep(pollIntervalMs);
    try {
      last = record(await teyaGetPayment({ ...credentials, paymentRequestId }));
      lastStatus = statusOf(last);
      const outcome = settled(last, true);
      if (outcome) return outcome;
    } catch {
      lastStatus = "POLL_ERROR";
    }
  }
  return {
    success: false,
    paymentRequestId,
    status: lastStatus || "TIMEOUT",
    raw: last,
    error: "Teya payment timed out waiting for terminal result",
    mayStillBePending: true,
    warningKey: TEYA_PENDING_WARNING_KEY,
  };
}

/** The Teya fields of the settings record (secrets read back from the vault). */
export interface TeyaSettings {
  teyaEnabled?: boolean;
  teyaEnvironment?: string;
  teyaClientId?: string;
  teyaClientSecret?: string;
  teyaAccessToken?: string;
  teyaStoreId?: string;
  teyaTerminalId?: string;
  teyaEposInstanceId?: string;
  teyaCurrency?: string;
  currency?: string;
  /** Overrides Teya's API base. */
  teyaApiBaseUrl?: string;
}

/**
 * Whether the checkout may offer Teya. Give it the record from
 * `settingsWithSecrets`: a secret still held as "[ENCRYPTED]" counts as absent.
 */
export function isTeyaConfigured(settings: TeyaSettings | null | undefined): boolean {
  if (!settings?.teyaEnabled) return false;
  if (!(settings.teyaStoreId ?? "").trim() || !(settings.teyaTerminalId ?? "").trim()) return false;
  return hasCredentials(settings.teyaAccessToken, settings.teyaClientId, settings.teyaClientSecret);
}

/** The checkout's options for one order from the settings record. */
export function teyaOptionsFromSettings(
  settings: TeyaSettings,
  order: { total: number; reference: string },
): TeyaPaymentOptions {
  return {
    accessToken: settings.teyaAccessToken,
    clientId: settings.teyaClientId,
    clientSecret: settings.teyaClientSecret,
    eposInstanceId: settings.teyaEposInstanceId || DEFAULT_TEYA_EPOS_INSTANCE,
    environment: settings.teyaEnvironment,
    storeId: settings.teyaStoreId,
    terminalId: settings.teyaTerminalId,
    amountGbp: order.total,
    merchantReference: "ORDER-" + order.reference,
    currency: settings.teyaCurrency || settings.currency || "GBP",
    ...(settings.teyaApiBaseUrl ? { baseUrl: settings.teyaApiBaseUrl } : {}),
  };
}
