import { afterEach, describe, expect, it } from "vitest";
import { DEFAULT_PAYMENT_METHODS, type PaymentMethods } from "../settings/restaurantSettings";
import { PaymentMethodService } from "./paymentMethodService";

type Globals = Record<string, unknown>;
const g = window as unknown as Globals;

afterEach(() => {
  for (const name of ["ApplePaySession", "google", "amazon", "paypal"]) delete g[name];
  document.body.innerHTML = "";
});

// PayPal's library and the container its buttons are drawn in, as a page that could load them would have.
function payPalButtonsHere(buttons: unknown = () => ({ render: async () => undefined })) {
  g.paypal = { Buttons: buttons };
  document.body.innerHTML = '<div id="paypal-button-container"></div>';
}

function service(methods: Partial<PaymentMethods>) {
  return new PaymentMethodService(() => ({ paymentMethods: { ...DEFAULT_PAYMENT_METHODS, ...methods } }));
}

const allOn: Partial<PaymentMethods> = {
  applePay: { enabled: true, environment: "sandbox", merchantId: "merchant.test" },
  googlePay: { enabled: true, environment: "test", merchantId: "g-1" },
  amazonPay: { enabled: true, environment: "sandbox", merchantId: "" },
  paypal: { enabled: true, environment: "sandbox", clientId: "pp", currency: "GBP" },
  klarna: { enabled: true, environment: "sandbox", clientToken: "" },
  stripe: { enabled: true, environment: "test" },
};

describe("payment methods", () => {
  it("offers Stripe, PayPal only where its buttons can load, and never a wallet that cannot complete here", () => {
    g.ApplePaySession = { canMakePayments: () => true };
    g.google = { payments: { api: { PaymentsClient: {} } } };
    g.amazon = { Pay: {} };
    const configured: Partial<PaymentMethods> = {
      ...allOn,
      amazonPay: { enabled: true, environment: "sandbox", merchantId: "amz-1" },
      klarna: { enabled: true, environment: "sandbox", clientToken: "tok" },
    };
    const offered = () =>
      service(configured)
        .getAvailablePaymentMethods()
        .map((m) => m.id);
    // This page: no library loads, no container.
    expect(offered()).toEqual(["stripe"]);
    g.paypal = { Buttons: () => ({ render: async () => undefined }) };
    expect(offered()).toEqual(["stripe"]);
    payPalButtonsHere();
    expect(offered()).toEqual(["paypal", "stripe"]);
    expect(
      service({ ...allOn, paypal: { enabled: true, environment: "sandbox", clientId: "", currency: "GBP" } })
        .getAvailablePaymentMethods()
        .map((m) => m.id),
    ).toEqual(["stripe"]);
    expect(service({}).getAvailablePaymentMethods()).toEqual([]);
  });

  it.each([
    ["cash", "Payment method not found"],
    ["klarna", "Klarna is not configured"],
    ["apple_pay", "Apple Pay is not configured"],
    ["stripe", "Use createStripePaymentIntent and confirmStripePayment instead"],
    ["paypal", "PayPal is not configured"],
  ])("%s answers %j", async (id, error) => {
    g.ApplePaySession = { canMakePayments: () => true };
    expect(await service(allOn).processPayment(id, 10, "o-1")).toMatchObject({ success: false, error });
  });

  it.each([
    ["COMPLETED", true],
    ["PENDING", false],
  ])("PayPal succeeds only on a confirmed capture (%s)", async (status, success) => {
    payPalButtonsHere(
      (
        handlers: Record<"createOrder" | "onApprove", (data: unknown, actions: unknown) => Promise<unknown>>,
      ) => ({
        render: async () => {
          const actions = {
            order: { create: async () => "ORDER", capture: async () => ({ status, id: "CAP-1" }) },
          };
          await handlers.createOrder({}, actions);
          await handlers.onApprove({}, actions);
        },
      }),
    );
    expect(await service(allOn).processPayment("paypal", 10, "o-1")).toMatchObject({ success });
  });
});
