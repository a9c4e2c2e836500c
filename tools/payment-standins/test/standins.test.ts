// The stand-ins answer as the adapters and the host's Teya client expect.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { startGenericTerminalStandin, type GenericTerminalStandin } from "../src/genericTerminal.js";
import { startStripeStandin, type StripeStandin } from "../src/stripe.js";
import { startTeyaStandin, type TeyaStandin } from "../src/teya.js";

async function call(
  url: string,
  init: {
    method?: string;
    bearer?: string;
    form?: Record<string, string>;
    json?: unknown;
  } = {},
) {
  const headers: Record<string, string> = {};
  if (init.bearer) headers.Authorization = "Bearer " + init.bearer;
  let body: string | undefined;
  if (init.form) {
    headers["Content-Type"] = "application/x-www-form-urlencoded";
    body = new URLSearchParams(init.form).toString();
  } else if (init.json !== undefined) {
    headers["Content-Type"] = "application/json";
    body = JSON.stringify(init.json);
  }
  const response = await fetch(url, {
    method: init.method ?? (body ? "POST" : "GET"),
    headers,
    body,
  });
  const text = await response.text();
  return {
    status: response.status,
    body: (text ? JSON.parse(text) : {}) as Record<string, any>,
  };
}

describe("Stripe stand-in", () => {
  let stripe: StripeStandin;
  const key = "sk_test_x";
  before(async () => (stripe = await startStripeStandin({ secretKey: key })));
  after(() => stripe.close());

  it("refuses a wrong key and lists readers for the right one", async () => {
    assert.equal((await call(stripe.apiBase + "/terminal/readers", { bearer: "sk_wrong" })).status, 401);
    const list = await call(stripe.apiBase + "/terminal/readers", {
      bearer: key,
    });
    assert.equal(list.status, 200);
    assert.equal(list.body.data[0].id, "tmr_demo_001");
    assert.equal(stripe.requests.at(-2)?.auth, "refused");
  });

  it("pays an intent a reader processed, and refunds its charge", async () => {
    const created = await call(stripe.apiBase + "/payment_intents", {
      bearer: key,
      form: {
        amount: "1250",
        currency: "gbp",
        "payment_method_types[]": "card_present",
        "metadata[order_id]": "o-1",
      },
    });
    assert.equal(created.body.metadata.order_id, "o-1");
    const id = created.body.id as string;
    await call(stripe.apiBase + "/terminal/readers/tmr_demo_001/process_payment_intent", {
      bearer: key,
      form: { payment_intent: id },
    });
    const read = await call(stripe.apiBase + "/payment_intents/" + id, {
      bearer: key,
    });
    assert.equal(read.body.status, "succeeded");
    const refund = await call(stripe.apiBase + "/refunds", {
      bearer: key,
      form: { charge: read.body.latest_charge, amount: "500" },
    });
    assert.deepEqual([refund.status, refund.body.amount], [200, 500]);
    const cancel = await call(stripe.apiBase + "/payment_intents/" + id + "/cancel", {
      bearer: key,
      method: "POST",
    });
    assert.equal(cancel.status, 400);
    assert.equal(cancel.body.error.payment_intent.status, "succeeded");
  });

  it("follows a plan, failed reads included", async () => {
    stripe.planNextIntent({
      reads: ["processing", "fail", "requires_capture"],
    });
    const { body } = await call(stripe.apiBase + "/payment_intents", {
      bearer: key,
      form: { amount: "100", currency: "gbp" },
    });
    const statuses = [];
    for (let i = 0; i < 4; i++)
      statuses.push(
        (
          await call(stripe.apiBase + "/payment_intents/" + body.id, {
            bearer: key,
          })
        ).body.status ?? "error",
      );
    assert.deepEqual(statuses, ["processing", "error", "requires_capture", "requires_capture"]);
  });
});

describe("custom terminal stand-in", () => {
  let generic: GenericTerminalStandin;
  before(async () => (generic = await startGenericTerminalStandin({ apiKey: "gk" })));
  after(() => generic.close());

  it("approves payments and decodes an encoded id in cancel and refund", async () => {
    assert.equal((await call(generic.url + "/health")).status, 401);
    assert.equal((await call(generic.url + "/health", { bearer: "gk" })).status, 200);
    const paid = await call(generic.url + "/payments", {
      bearer: "gk",
      json: { amount: 5, order_id: "o" },
    });
    assert.equal(paid.body.success, true);
    await call(generic.url + "/payments/" + encodeURIComponent("a/b") + "/cancel", {
      bearer: "gk",
      method: "POST",
    });
    assert.deepEqual(generic.actions, [{ action: "cancel", id: "a/b" }]);
    generic.answerNextPayment({
      status: 200,
      body: { success: false, message: "Card declined" },
    });
    assert.equal((await call(generic.url + "/payments", { bearer: "gk", json: {} })).body.success, false);
  });
});

describe("Teya stand-in", () => {
  let teya: TeyaStandin;
  before(
    async () =>
      (teya = await startTeyaStandin({
        accessToken: "tok",
        clientId: "cid",
        clientSecret: "sec",
      })),
  );
  after(() => teya.close());

  it("creates a request and reads it through its plan, with either credential", async () => {
    assert.equal(
      (
        await call(teya.url + "/poslink/v3/payment-requests", {
          bearer: "nope",
          json: {},
        })
      ).status,
      401,
    );
    const token = await call(teya.url + "/oauth/v2/oauth-token", {
      form: {
        grant_type: "client_credentials",
        client_id: "cid",
        client_secret: "sec",
      },
    });
    const bearer = token.body.access_token as string;
    const created = await call(teya.url + "/poslink/v3/payment-requests", {
      bearer,
      json: {
        store_id: "s",
        terminal_id: "t",
        requested_amount: { amount: 1250, currency: "GBP" },
      },
    });
    assert.equal(created.status, 201);
    const id = created.body.payment_request.id as string;
    const reads = [];
    for (let i = 0; i < 3; i++)
      reads.push(
        (
          await call(teya.url + "/poslink/v1/payment-requests/" + id, {
            bearer: "tok",
          })
        ).body.status,
      );
    assert.deepEqual(reads, ["PENDING", "AUTHORISED", "AUTHORISED"]);
    assert.equal(teya.paymentRequests.get(id)?.amount, 1250);
  });
});
