// Taking the kiosk's payment. Cash is not taken here: the order goes to the
// counter unpaid. A card is charged on the configured provider, or on the
// terminal the host detected.

export interface ChargeResult {
  success: boolean;
  transactionId?: string | null;
  error?: string | null;
}

export interface ChargeRequest {
  amount: number;
  currency: string;
  orderId: string;
  description: string;
  metadata: Record<string, string>;
}

/** The configured provider's terminal (its own service instance). */
export interface ProviderTerminal {
  connect(): Promise<boolean>;
  processPayment(request: ChargeRequest): Promise<ChargeResult>;
}

/** What the kiosk needs of the payment services. */
export interface KioskPaymentServices {
  /** The provider's terminal when the settings name one, else null. */
  provider: ProviderTerminal | null;
  /**
   * The provider's terminal being set up for the current settings, when it is
   * not ready yet: a guest who pays in the first seconds waits for it rather
   * than missing the terminal the settings name.
   */
  settingUp?: () => Promise<ProviderTerminal | null> | undefined;
  /** The detected terminal selected in the host, if any. */
  hasDetectedTerminal: boolean;
  chargeDetected(amount: number, orderId: string): Promise<ChargeResult>;
  /** A card payment intent, for a card asked for with no terminal at all. */
  createCardIntent(amount: number, orderId: string): Promise<unknown>;
}

export interface KioskPayment {
  paymentId: string;
  transactionId?: string;
  method: "cash" | "card";
  amount: number;
  time: string;
}

export class KioskPaymentError extends Error {}

const TERMINAL_FAILED = "Terminal payment failed";
const CONNECTION_FAILED = "Terminal connection failed";
export const NO_CARD_TERMINAL = "Card payment failed. Please try cash payment.";

function paid(result: ChargeResult, amount: number, now: Date): KioskPayment {
  const id = result.transactionId ? String(result.transactionId) : "";
  return {
    paymentId: id,
    ...(id ? { transactionId: id } : {}),
    method: "card",
    amount,
    time: now.toISOString(),
  };
}

async function chargeDetected(
  services: KioskPaymentServices,
  amount: number,
  orderId: string,
  now: Date,
): Promise<KioskPayment> {
  let result: ChargeResult;
  try {
    result = await services.chargeDetected(amount, orderId);
  } catch (e) {
    throw new KioskPaymentError(e instanceof Error && e.message ? e.message : TERMINAL_FAILED);
  }
  if (!result.success) throw new KioskPaymentError(result.error || TERMINAL_FAILED);
  return paid(result, amount, now);
}

/**
 * Takes the payment of a created order; throws KioskPaymentError when it
 * fails. A failed provider charge moves to the detected terminal only when
 * the provider could not be reached: once a charge was sent its outcome is
 * unknown (or a decline), and a second charge could take the money twice.
 */
export async function takeKioskPayment(input: {
  method: "cash" | "card";
  amount: number;
  currency: string;
  order: { id: string; number: string; orderType: string };
  services: KioskPaymentServices;
  now?: () => Date;
}): Promise<KioskPayment> {
  const now = input.now ?? (() => new Date());
  const { amount, services } = input;
  if (input.method === "cash") {
    const at = now();
    return { paymentId: "cash_" + at.getTime(), method: "cash", amount, time: at.toISOString() };
  }

  const provider = services.provider ?? (await services.settingUp?.()) ?? null;
  if (provider) {
    let reached: boolean;
    try {
      reached = await provider.connect();
    } catch {
      reached = false;
    }
    if (!reached) {
      if (services.hasDetectedTerminal) return chargeDetected(services, amount, input.order.id, now());
      throw new KioskPaymentError(CONNECTION_FAILED);
    }
    let result: ChargeResult;
    try {
      result = await provider.processPayment({
        amount,
        currency: input.currency,
        orderId: input.order.id,
        description: "Kiosk order #" + input.order.number,
        metadata: { order_id: input.order.id, source: "kiosk", order_type: input.order.orderType },
      });
    } catch (e) {
      throw new KioskPaymentError(e instanceof Error && e.message ? e.message : TERMINAL_FAILED);
    }
    if (!result.success) throw new KioskPaymentError(result.error || TERMINAL_FAILED);
    return paid(result, amount, now());
  }

  if (services.hasDetectedTerminal) return chargeDetected(services, amount, input.order.id, now());

  try {
    await services.createCardIntent(amount, input.order.id);
  } catch {
    // Without a terminal the card cannot be taken here either way.
  }
  throw new KioskPaymentError(NO_CARD_TERMINAL);
}

/** The receipt's payment id: the payment's, else its transaction's, else one made from the clock. */
export function receiptPaymentId(payment: KioskPayment | null, nowMs: number): string {
  return payment?.paymentId || payment?.transactionId || "payment_" + nowMs;
}
