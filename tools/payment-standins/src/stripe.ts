// A stand-in for the parts of Stripe's REST API that card-present payments
// use: payment intents (create, read, cancel), terminal readers (list,
// process an intent), charges and refunds. Form bodies, bearer secret key.
import {
  notFound,
  serveLoopback,
  type Answer,
  type Incoming,
  type JsonObject,
  type LoopbackServer,
} from "./http.js";

/**
 * How the next created intent behaves: each read takes the next step (a
 * status, "declined" for a failed card, or "fail" for a 500 answer); after
 * the last step the intent stays as it is. `onCancel` "succeeded" makes a
 * cancel find the intent already paid.
 */
export interface IntentPlan {
  reads?: string[];
  onCancel?: "succeeded";
}

export interface StripeStandin extends LoopbackServer {
  /** The API base to configure ("…/v1"). */
  apiBase: string;
  intents: Map<string, JsonObject>;
  planNextIntent(plan: IntentPlan): void;
}

export const STRIPE_DEMO_READER = "tmr_demo_001";

export async function startStripeStandin(options: {
  secretKey: string;
  port?: number;
}): Promise<StripeStandin> {
  const intents = new Map<string, JsonObject>();
  const plans = new Map<string, IntentPlan>();
  const refunds: JsonObject[] = [];
  let nextPlan: IntentPlan | null = null;
  let counter = 0;

  function charge(intent: JsonObject): void {
    intent.status = "succeeded";
    intent.latest_charge = "ch_" + String(intent.id).slice(3);
  }

  function step(intent: JsonObject): Answer | null {
    const plan = plans.get(String(intent.id));
    const next = plan?.reads?.shift();
    if (next === undefined) return null;
    if (next === "fail")
      return {
        status: 500,
        body: { error: { type: "api_error", message: "Stripe is busy" } },
      };
    if (next === "declined") {
      intent.status = "requires_payment_method";
      intent.last_payment_error = {
        code: "card_declined",
        message: "Your card was declined.",
      };
    } else if (next === "succeeded") charge(intent);
    else intent.status = next;
    return null;
  }

  function handle(request: Incoming): Answer {
    const [version, resource, id, action] = request.parts;
    if (version !== "v1") return notFound;
    const intent = resource === "payment_intents" && id ? intents.get(id) : undefined;
    if (resource === "terminal" && id === "readers" && request.method === "GET")
      return {
        status: 200,
        body: {
          object: "list",
          data: [
            {
              id: STRIPE_DEMO_READER,
              object: "terminal.reader",
              status: "online",
            },
          ],
        },
      };
    if (
      resource === "terminal" &&
      id === "readers" &&
      action &&
      request.parts[4] === "process_payment_intent"
    ) {
      const target = intents.get(String(request.body.payment_intent));
      if (!target)
        return {
          status: 400,
          body: { error: { message: "No such payment_intent" } },
        };
      target.status = "processing";
      // Without a plan the reader's customer taps straight away.
      if (!plans.get(String(target.id))?.reads?.length) charge(target);
      return {
        status: 200,
        body: {
          id: action,
          object: "terminal.reader",
          action: { status: "in_progress" },
        },
      };
    }
    if (resource === "payment_intents" && !id && request.method === "POST") {
      const amount = Number(request.body.amount);
      if (!Number.isInteger(amount) || amount <= 0)
        return {
          status: 400,
          body: {
            error: {
              type: "invalid_request_error",
              message: "Invalid integer: amount",
            },
          },
        };
      counter += 1;
      const created: JsonObject = {
        id: "pi_standin_" + counter,
        object: "payment_intent",
        amount,
        currency: request.body.currency,
        capture_method: request.body.capture_method,
        payment_method_types: [request.body["payment_method_types[]"] ?? "card"],
        description: request.body.description ?? null,
        metadata: Object.fromEntries(
          Object.entries(request.body)
            .filter(([k]) => k.startsWith("metadata["))
            .map(([k, v]) => [k.slice(9, -1), v]),
        ),
        status: "requires_payment_method",
        last_payment_error: null,
        latest_charge: null,
      };
      intents.set(String(created.id), created);
      if (nextPlan)
        plans.set(String(created.id), {
          ...nextPlan,
          reads: [...(nextPlan.reads ?? [])],
        });
      nextPlan = null;
      return { status: 200, body: created };
    }
    if (intent && !action && request.method === "GET") return step(intent) ?? { status: 200, body: intent };
    if (intent && action === "cancel" && request.method === "POST") {
      if (plans.get(String(intent.id))?.onCancel === "succeeded") charge(intent);
      if (intent.status === "succeeded" || intent.status === "canceled")
        return {
          status: 400,
          body: {
            error: {
              code: "payment_intent_unexpected_state",
              message: "This PaymentIntent's status is " + String(intent.status) + ".",
              payment_intent: intent,
            },
          },
        };
      intent.status = "canceled";
      intent.cancellation_reason = "requested_by_customer";
      return { status: 200, body: intent };
    }
    if (resource === "refunds" && request.method === "POST") {
      const chargeId = String(request.body.charge ?? "");
      const paid = [...intents.values()].find((i) => i.latest_charge === chargeId);
      if (!paid)
        return {
          status: 400,
          body: { error: { message: "No such charge: '" + chargeId + "'" } },
        };
      const refund = {
        id: "re_standin_" + (refunds.length + 1),
        object: "refund",
        charge: chargeId,
        amount: request.body.amount !== undefined ? Number(request.body.amount) : paid.amount,
        status: "succeeded",
      };
      refunds.push(refund);
      return { status: 200, body: refund };
    }
    if (resource === "payment_intents" && id && !intent)
      return {
        status: 404,
        body: { error: { message: "No such payment_intent: '" + id + "'" } },
      };
    return notFound;
  }

  const server = await serveLoopback(handle, () => options.secretKey, options.port);
  return {
    ...server,
    apiBase: server.url + "/v1",
    intents,
    planNextIntent: (plan) => {
      nextPlan = plan;
    },
  };
}
