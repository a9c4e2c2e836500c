// Wallets and online processors offered beside the card terminal. A method
// answers success only once its processor confirmed the charge; the flows
// that would stop at a browser-side step with nothing to complete them
// answer "… is not configured" instead of a payment that never happened.
import { readRestaurantSettingsLocal } from "../settings/settingsMirror";
import type { PaymentMethods, RestaurantSettings } from "../settings/restaurantSettings";
import { settingsWithSecrets } from "../settings/settingsSecrets";
import { STRIPE_API_BASE } from "./adapters/stripeTerminalAdapter";
import { joinUrl, providerRequest, recordField, textField, type ProviderFetch } from "./providerHttp";
import { messageOf, minorUnits, nowIso, type PagePaymentResult } from "./types";

export type PaymentMethodId = "apple_pay" | "google_pay" | "paypal" | "klarna" | "stripe" | "amazon_pay";

/**
 * The wallets whose flows stop at a step that needs a merchant server, which
 * this station does not have: they can never complete a payment here, so they
 * are never offered, whatever the settings say (keyed by the settings' member).
 */
export const METHODS_THAT_CANNOT_COMPLETE: Readonly<Partial<Record<keyof PaymentMethods, PaymentMethodId>>> =
  {
    applePay: "apple_pay",
    googlePay: "google_pay",
    klarna: "klarna",
    amazonPay: "amazon_pay",
  };

/** Where PayPal's buttons are drawn. */
export const PAYPAL_BUTTON_CONTAINER = "#paypal-button-container";

/**
 * Whether PayPal's buttons can load: its library is on the page and so is
 * their container. Neither is here while the page's script policy admits only
 * its own scripts, so until then PayPal is left out as the wallets above are.
 */
export function payPalButtonsCanLoad(): boolean {
  return (
    typeof globals().paypal?.Buttons === "function" &&
    typeof document !== "undefined" &&
    document.querySelector(PAYPAL_BUTTON_CONTAINER) !== null
  );
}

/** Whether a method's flow can complete a payment on this station. */
export function methodCanComplete(id: PaymentMethodId): boolean {
  if (id === "paypal") return payPalButtonsCanLoad();
  return !Object.values(METHODS_THAT_CANNOT_COMPLETE).includes(id);
}

export interface PaymentMethod {
  id: PaymentMethodId;
  name: string;
  type: "mobile_wallet" | "digital_wallet" | "buy_now_pay_later" | "payment_processor";
  enabled: boolean;
  /** Offered on this device: enabled, ready here, and able to complete. */
  available: boolean;
}

type MethodSettings = Partial<{ [K in keyof PaymentMethods]: Partial<PaymentMethods[K]> }>;

interface PayPalButtons {
  render(selector: string): Promise<void>;
}

interface PayPalActions {
  order: {
    create(order: unknown): Promise<string>;
    capture(): Promise<{ status?: string; id?: string }>;
  };
}

/** The browser-side libraries the wallet flows look for. */
interface WalletGlobals {
  ApplePaySession?: { canMakePayments(): boolean };
  google?: { payments?: { api?: { PaymentsClient?: unknown } } };
  amazon?: { Pay?: unknown };
  paypal?: {
    Buttons(options: {
      createOrder(data: unknown, actions: PayPalActions): Promise<string>;
      onApprove(data: unknown, actions: PayPalActions): Promise<void>;
      onCancel(): void;
      onError(error: unknown): void;
    }): PayPalButtons;
  };
}

function globals(): WalletGlobals {
  return (typeof window !== "undefined" ? window : {}) as unknown as WalletGlobals;
}

function filled(value: unknown): boolean {
  return typeof value === "string" && value.trim() !== "";
}

export class PaymentMethodService {
  private methods: PaymentMethod[] = [];
  private settings: MethodSettings = {};

  constructor(
    private readonly readSettings: () => Partial<RestaurantSettings> | null = () =>
      readRestaurantSettingsLocal(),
    private readonly fetchImpl?: ProviderFetch,
  ) {}

  /** Builds the list from the settings' `paymentMethods`. */
  initializePaymentMethods(): PaymentMethod[] {
    this.settings = (this.readSettings()?.paymentMethods ?? {}) as MethodSettings;
    const m = this.settings;
    const w = globals();
    const on = (entry: { enabled?: boolean } | undefined) => entry?.enabled === true;
    let applePayReady: boolean;
    try {
      applePayReady = !!w.ApplePaySession?.canMakePayments();
    } catch {
      applePayReady = false;
    }
    const entry = (
      id: PaymentMethodId,
      name: string,
      type: PaymentMethod["type"],
      enabled: boolean,
      available: boolean,
    ): PaymentMethod => ({
      id,
      name,
      type,
      enabled,
      available: enabled && available && methodCanComplete(id),
    });
    this.methods = [
      entry(
        "apple_pay",
        "Apple Pay",
        "mobile_wallet",
        on(m.applePay),
        applePayReady && filled(m.applePay?.merchantId),
      ),
      entry(
        "google_pay",
        "Google Pay",
        "mobile_wallet",
        on(m.googlePay),
        !!w.google?.payments?.api?.PaymentsClient && filled(m.googlePay?.merchantId),
      ),
      entry("paypal", "PayPal", "digital_wallet", on(m.paypal), filled(m.paypal?.clientId)),
      entry("klarna", "Klarna", "buy_now_pay_later", on(m.klarna), filled(m.klarna?.clientToken)),
      entry("stripe", "Stripe", "payment_processor", on(m.stripe), true),
      entry(
        "amazon_pay",
        "Amazon Pay",
        "digital_wallet",
        on(m.amazonPay),
        !!w.amazon?.Pay && filled(m.amazonPay?.merchantId),
      ),
    ];
    return this.methods;
  }

  getAvailablePaymentMethods(): PaymentMethod[] {
    if (this.methods.length === 0) this.initializePaymentMethods();
    return this.methods.filter((method) => method.available);
  }

  async processPayment(methodId: string, amount: number, orderId: string): Promise<PagePaymentResult> {
    if (this.methods.length === 0) this.initializePaymentMethods();
    const method = this.methods.find((candidate) => candidate.id === methodId);
    const answer = (error: string): PagePaymentResult => ({
      success: false,
      error,
      method: methodId,
      amount,
      timestamp: nowIso(),
    });
    if (!method) return answer("Payment method not found");
    // Apple Pay, Google Pay, Klarna and Amazon Pay need a merchant server to complete, PayPal its buttons.
    if (!methodCanComplete(method.id)) return answer(method.name + " is not configured");
    if (!method.available) return answer(method.name + " is not supported on this device");
    try {
      switch (method.id) {
        case "stripe":
          return answer("Use createStripePaymentIntent and confirmStripePayment instead");
        case "paypal":
          return await this.payWithPayPal(amount, orderId);
        default:
          return answer(method.name + " is not configured");
      }
    } catch (error) {
      return answer(messageOf(error) || "Payment failed");
    }
  }

  // PayPal's buttons: the payment counts once PayPal's capture says COMPLETED.
  private payWithPayPal(amount: number, orderId: string): Promise<PagePaymentResult> {
    const paypal = globals().paypal;
    const result = (success: boolean, extra: Partial<PagePaymentResult>): PagePaymentResult => ({
      success,
      method: "paypal",
      provider: "paypal",
      amount,
      timestamp: nowIso(),
      ...extra,
    });
    if (!paypal || !payPalButtonsCanLoad())
      return Promise.resolve(result(false, { error: "PayPal is not configured" }));
    const currency = this.settings.paypal?.currency || "GBP";
    return new Promise((resolve) => {
      paypal
        .Buttons({
          createOrder: (_data, actions) =>
            actions.order.create({
              purchase_units: [
                {
                  amount: { value: amount.toFixed(2), currency_code: currency },
                  description: "Order " + orderId,
                },
              ],
            }),
          onApprove: async (_data, actions) => {
            try {
              const capture = await actions.order.capture();
              if (capture.status === "COMPLETED")
                resolve(result(true, { transactionId: capture.id ?? null, details: capture }));
              else resolve(result(false, { error: "PayPal payment not completed", details: capture }));
            } catch (error) {
              resolve(result(false, { error: messageOf(error) || "PayPal payment failed" }));
            }
          },
          onCancel: () => resolve(result(false, { error: "PayPal payment cancelled" })),
          onError: (error) => resolve(result(false, { error: messageOf(error) || "PayPal payment failed" })),
        })
        .render(PAYPAL_BUTTON_CONTAINER)
        .catch((error: unknown) =>
          resolve(result(false, { error: messageOf(error) || "PayPal payment failed" })),
        );
    });
  }

  /** A manual-capture intent for an online Stripe payment. */
  async createStripePaymentIntent(
    amount: number,
    orderId: string,
  ): Promise<{ paymentIntentId: string; status: string }> {
    const settings = await settingsWithSecrets((this.readSettings() ?? {}) as RestaurantSettings);
    const secretKey = settings.paymentMethods?.stripe?.secretKey || settings.stripeSecretKey;
    if (!secretKey) throw new Error("Stripe secret key not configured");
    const base = (settings as { stripeApiBaseUrl?: string }).stripeApiBaseUrl || STRIPE_API_BASE;
    const answer = await providerRequest(
      {
        method: "POST",
        url: joinUrl(base, "/payment_intents"),
        bearer: secretKey,
        form: {
          amount: String(minorUnits(amount)),
          currency: "gbp",
          "automatic_payment_methods[enabled]": "true",
          "metadata[order_id]": orderId,
          "metadata[source]": "desktop_pos",
          "metadata[platform]": "corvella",
          capture_method: "manual",
        },
      },
      this.fetchImpl,
    );
    if (!answer.ok)
      throw new Error(
        textField(recordField(answer.body, "error"), "message") ?? "Failed to create payment intent",
      );
    return { paymentIntentId: String(answer.body.id ?? ""), status: String(answer.body.status ?? "") };
  }
}

export const paymentMethodService = new PaymentMethodService();
