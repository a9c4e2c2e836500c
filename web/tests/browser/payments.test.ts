// The card-terminal adapters in Chromium against the loopback stand-ins of
// Stripe and of a custom terminal endpoint, set up from a settings record as
// the point of sale does.
import assert from "node:assert/strict";
import { join } from "node:path";
import { after, before, beforeEach, describe, it } from "node:test";
import type { Browser } from "playwright-core";
import {
  startGenericTerminalStandin,
  type GenericTerminalStandin,
} from "../../../tools/payment-standins/src/genericTerminal";
import { startStripeStandin, type StripeStandin } from "../../../tools/payment-standins/src/stripe";
import {
  buildPage,
  launchChromium,
  openPage,
  serveFolder,
  type BuiltPage,
  type OpenedPage,
  type StaticServer,
} from "./browserHarness";

type PaymentsModule = typeof import("../../src/services/payments");
declare global {
  interface Window {
    cvlPayments: PaymentsModule;
  }
}

const STRIPE_KEY = "sk_test_standin_4242";
const GENERIC_KEY = "generic_key_9876";

let built: BuiltPage;
let server: StaticServer;
let browser: Browser;
let stripe: StripeStandin;
let generic: GenericTerminalStandin;
let opened: OpenedPage;
const consoleLines: string[] = [];

before(async () => {
  [stripe, generic] = await Promise.all([
    startStripeStandin({ secretKey: STRIPE_KEY }),
    startGenericTerminalStandin({ apiKey: GENERIC_KEY }),
  ]);
  built = await buildPage("http://127.0.0.1:9/api", join(import.meta.dirname, "payments-harness"));
  server = await serveFolder(built.outDir, { csp: false });
  browser = await launchChromium();
  opened = await openPage(browser, server.url);
  opened.page.on("console", (message) => consoleLines.push(message.text()));
  await opened.page.waitForFunction(() => document.title === "ready");
});

after(async () => {
  await opened?.close();
  await browser?.close();
  await server?.close();
  built?.remove();
  await Promise.all([stripe?.close(), generic?.close()]);
  // No key reached the page's console.
  for (const line of consoleLines) {
    assert.ok(!line.includes(STRIPE_KEY) && !line.includes(GENERIC_KEY), line);
  }
});

beforeEach(() => {
  stripe.requests.length = 0;
  generic.requests.length = 0;
});

/** Sets a terminal up from a settings record and takes one card payment. */
function pay(settings: Record<string, unknown>, timing = { pollIntervalMs: 40, timeoutMs: 1500 }) {
  return opened.page.evaluate(
    async ({ settings, timing }) => {
      const p = window.cvlPayments;
      const terminals = new p.TerminalService({ stripe: timing });
      const service = new p.TerminalPaymentService(terminals);
      await service.initializeFromSettings(settings as never);
      return service.processCardPayment({ amount: 12.5, currency: "GBP", orderId: "order-17" });
    },
    { settings, timing },
  );
}

const stripeSettings = () => ({
  terminalProvider: "stripe",
  stripeSecretKey: STRIPE_KEY,
  terminalId: "tmr_demo_001",
  stripeApiBaseUrl: stripe.apiBase,
});

function paths() {
  return stripe.requests.map((r) => r.method + " " + r.rawPath.replace(/pi_standin_\d+/, "{pi}"));
}

describe("Stripe Terminal against the stand-in", () => {
  it("creates a card-present intent, hands it to the reader and counts requires_capture as paid", async () => {
    stripe.planNextIntent({ reads: ["processing", "requires_capture"] });
    const result = await pay(stripeSettings());
    assert.equal(result.success, true, result.error);
    assert.equal(result.method, "terminal");
    assert.equal(result.provider, "stripe");
    assert.match(String(result.transactionId), /^pi_standin_/);
    const intent = stripe.intents.get(String(result.transactionId))!;
    assert.deepEqual(
      [intent.amount, intent.currency, intent.payment_method_types, intent.metadata],
      [1250, "gbp", ["card_present"], { order_id: "order-17", source: "terminal_pos" }],
    );
    assert.deepEqual(paths().slice(0, 3), [
      "GET /v1/terminal/readers",
      "POST /v1/payment_intents",
      "POST /v1/terminal/readers/tmr_demo_001/process_payment_intent",
    ]);
    assert.ok(stripe.requests.every((r) => r.auth === "accepted"));
  });

  it("reads again after a failed status read and is paid", async () => {
    stripe.planNextIntent({ reads: ["fail", "succeeded"] });
    const result = await pay(stripeSettings());
    assert.equal(result.success, true, result.error);
  });

  it("answers a declined card with Stripe's message", async () => {
    stripe.planNextIntent({ reads: ["processing", "declined"] });
    const result = await pay(stripeSettings());
    assert.deepEqual([result.success, result.error], [false, "Your card was declined."]);
  });

  it("cancels the intent at the deadline, and counts it paid when the cancel finds it paid", async () => {
    stripe.planNextIntent({ reads: ["processing"] });
    const timedOut = await pay(stripeSettings(), { pollIntervalMs: 40, timeoutMs: 300 });
    assert.deepEqual([timedOut.success, timedOut.error], [false, "Payment timed out"]);
    assert.equal(paths().at(-1), "POST /v1/payment_intents/{pi}/cancel");
    assert.equal(stripe.intents.get(String(timedOut.transactionId))?.status, "canceled");

    stripe.planNextIntent({ reads: ["processing"], onCancel: "succeeded" });
    const late = await pay(stripeSettings(), { pollIntervalMs: 40, timeoutMs: 300 });
    assert.equal(late.success, true, late.error);
  });

  it("is not connected with a key Stripe refuses, and nothing is charged", async () => {
    const answer = await opened.page.evaluate(
      async ({ base }) => {
        const p = window.cvlPayments;
        const terminals = new p.TerminalService();
        terminals.initialize({ provider: "stripe", secretKey: "sk_wrong", apiBaseUrl: base });
        const connected = await terminals.connect();
        const health = await terminals.healthCheck();
        const result = await new p.TerminalPaymentService(terminals).processCardPayment({
          amount: 5,
          orderId: "o-2",
        });
        return { connected, health, result };
      },
      { base: stripe.apiBase },
    );
    // The service was given no provider of its own, so it answers without one.
    assert.equal(answer.connected, false);
    assert.deepEqual(answer.health, {
      healthy: false,
      status: "connection_failed",
      error: "Failed to connect to terminal",
    });
    assert.ok(!paths().includes("POST /v1/payment_intents"));
  });
});

describe("an online Stripe payment against the stand-in", () => {
  it("creates a manual-capture intent with the order's metadata", async () => {
    const answer = await opened.page.evaluate(
      async ({ key, base }) => {
        const methods = new window.cvlPayments.PaymentMethodService(() => ({
          stripeSecretKey: key,
          stripeApiBaseUrl: base,
        }));
        return methods.createStripePaymentIntent(9.99, "order-18");
      },
      { key: STRIPE_KEY, base: stripe.apiBase },
    );
    assert.equal(answer.status, "requires_payment_method");
    const intent = stripe.intents.get(answer.paymentIntentId)!;
    assert.deepEqual(
      [intent.amount, intent.currency, intent.capture_method, intent.metadata],
      [999, "gbp", "manual", { order_id: "order-18", source: "desktop_pos", platform: "corvella" }],
    );
  });
});

describe("a custom terminal endpoint against the stand-in", () => {
  const genericSettings = () => ({
    terminalProvider: "generic",
    genericApiEndpoint: generic.url + "/",
    genericApiKey: GENERIC_KEY,
  });

  it("pays through /payments with the endpoint's key and card details", async () => {
    const result = await pay(genericSettings());
    assert.equal(result.success, true, result.error);
    assert.deepEqual([result.cardLast4, result.cardBrand], ["4242", "visa"]);
    assert.deepEqual(
      generic.requests.map((r) => [r.method, r.rawPath, r.auth]),
      [
        ["GET", "/health", "accepted"],
        ["POST", "/payments", "accepted"],
      ],
    );
    assert.deepEqual(generic.requests[1].body, {
      amount: 12.5,
      currency: "GBP",
      order_id: "order-17",
    });
  });

  it("answers {success: false} as a failed payment", async () => {
    generic.answerNextPayment({ status: 200, body: { success: false, message: "Card declined" } });
    const result = await pay(genericSettings());
    assert.deepEqual([result.success, result.error], [false, "Card declined"]);
  });

  it("keeps a transaction id holding '/' inside its path segment for cancel and refund", async () => {
    const answers = await opened.page.evaluate(
      async ({ endpoint, key }) => {
        const adapter = new window.cvlPayments.GenericApiTerminalAdapter({
          provider: "generic",
          apiEndpoint: endpoint,
          apiKey: key,
        });
        return [await adapter.cancelPayment("gen/7?x=1"), await adapter.refundPayment("gen/7?x=1", 2)];
      },
      { endpoint: generic.url, key: GENERIC_KEY },
    );
    assert.deepEqual(answers, [true, true]);
    assert.deepEqual(generic.actions.slice(-2), [
      { action: "cancel", id: "gen/7?x=1" },
      { action: "refund", id: "gen/7?x=1" },
    ]);
  });
});
