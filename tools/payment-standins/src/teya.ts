// A stand-in for Teya's POSLink API: client-credentials tokens, payment
// requests created on a terminal and read back while the terminal works.
import { randomUUID } from "node:crypto";
import {
  notFound,
  serveLoopback,
  type Answer,
  type Incoming,
  type JsonObject,
  type LoopbackServer,
} from "./http.js";

export interface TeyaStandin extends LoopbackServer {
  /** The statuses the next request's reads answer, one per read; the last one stays. */
  planNextRequest(statuses: string[]): void;
  paymentRequests: Map<string, JsonObject>;
}

export async function startTeyaStandin(options: {
  accessToken: string;
  clientId?: string;
  clientSecret?: string;
  port?: number;
}): Promise<TeyaStandin> {
  const paymentRequests = new Map<string, JsonObject>();
  const plans = new Map<string, string[]>();
  const issued = new Set<string>([options.accessToken]);
  let nextPlan: string[] = ["PENDING", "AUTHORISED"];

  function handle(request: Incoming): Answer {
    const parts = request.parts;
    if (parts.join("/") === "oauth/v2/oauth-token" && request.method === "POST") {
      if (
        !options.clientId ||
        request.body.client_id !== options.clientId ||
        request.body.client_secret !== options.clientSecret
      )
        return { status: 401, body: { error: "invalid_client" } };
      const token = "teya_standin_" + randomUUID();
      issued.add(token);
      return {
        status: 200,
        body: { access_token: token, token_type: "Bearer", expires_in: 3600 },
      };
    }
    if (parts[0] !== "poslink" || parts[2] !== "payment-requests") return notFound;
    if (!request.bearer || !issued.has(request.bearer))
      return { status: 401, body: { message: "Unauthorized" } };
    if (request.method === "POST" && parts.length === 3 && parts[1] === "v3") {
      const minor = (request.body.requested_amount as JsonObject | undefined)?.amount;
      if (!request.body.store_id || !request.body.terminal_id)
        return {
          status: 400,
          body: { message: "store_id and terminal_id are required" },
        };
      const id = randomUUID();
      const created: JsonObject = {
        id,
        status: "NEW",
        request: request.body,
        amount: minor,
      };
      paymentRequests.set(id, created);
      plans.set(id, [...nextPlan]);
      nextPlan = ["PENDING", "AUTHORISED"];
      return { status: 201, body: { payment_request: { id } } };
    }
    if (request.method === "GET" && parts.length === 4) {
      const found = paymentRequests.get(parts[3]);
      if (!found) return { status: 404, body: { message: "Payment request not found" } };
      const plan = plans.get(parts[3])!;
      found.status = plan.length > 1 ? plan.shift()! : (plan[0] ?? found.status);
      return {
        status: 200,
        body: { payment_request_id: found.id, status: found.status },
      };
    }
    return notFound;
  }

  // The bearer is checked per route above: the token route takes none.
  const server = await serveLoopback(handle, () => null, options.port);
  return {
    ...server,
    paymentRequests,
    planNextRequest: (statuses) => {
      nextPlan = [...statuses];
    },
  };
}
