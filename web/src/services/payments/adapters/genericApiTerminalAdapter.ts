// A terminal behind the deployment's own REST endpoint.
import { joinUrl, providerRequest, textField, type ProviderFetch } from "../providerHttp";
import {
  failed,
  messageOf,
  nowIso,
  type TerminalAdapter,
  type TerminalConfig,
  type TerminalPaymentRequest,
  type TerminalResult,
  type TerminalStatus,
} from "../types";

export const NOT_CONFIRMED = "The terminal has not confirmed the payment";

const PAID_STATUSES = ["approved", "succeeded", "success", "paid", "captured", "completed"];
const PENDING_STATUSES = ["pending", "processing", "in_progress"];

/**
 * How a 2xx answer of the endpoint reads. Paid only when it says so: `success`
 * true, or, without a `success`, a status that means paid. A 202 or a pending
 * status has not been decided yet; anything else is a failed payment.
 */
export function restPaymentOutcome(
  status: number,
  body: Record<string, unknown>,
): "paid" | "pending" | "failed" {
  const state = typeof body.status === "string" ? body.status.trim().toLowerCase() : "";
  if (status === 202 || PENDING_STATUSES.includes(state)) return "pending";
  if ("success" in body) return body.success === true ? "paid" : "failed";
  return PAID_STATUSES.includes(state) ? "paid" : "failed";
}

export class GenericApiTerminalAdapter implements TerminalAdapter {
  constructor(
    private readonly config: TerminalConfig,
    private readonly fetchImpl?: ProviderFetch,
  ) {}

  private call(method: "GET" | "POST", path: string, json?: unknown) {
    return providerRequest(
      { method, url: joinUrl(this.config.apiEndpoint!, path), bearer: this.config.apiKey, json },
      this.fetchImpl,
    );
  }

  // Ids come from the endpoint's own answers: encoded, a "/" or "?" in one stays inside its path segment.
  private paymentPath(id: string, action: string): string {
    return "/payments/" + encodeURIComponent(id) + "/" + action;
  }

  async connect(): Promise<boolean> {
    if (!this.config.apiEndpoint) return true;
    try {
      return (await this.call("GET", "/health")).ok;
    } catch {
      return false;
    }
  }

  async disconnect(): Promise<void> {}

  async processPayment(request: TerminalPaymentRequest): Promise<TerminalResult> {
    if (!this.config.apiEndpoint)
      return failed("Generic Terminal requires API endpoint configuration", { notSent: true });
    try {
      const answer = await this.call("POST", "/payments", {
        amount: request.amount,
        currency: request.currency,
        order_id: request.orderId,
        description: request.description,
        metadata: request.metadata,
      });
      const body = answer.body;
      const said = textField(body, "message") ?? textField(body, "error");
      if (!answer.ok) return failed(said ?? "Payment failed");
      const id = body.transaction_id ?? body.id;
      const outcome = restPaymentOutcome(answer.status, body);
      const result: TerminalResult = { success: outcome === "paid", timestamp: nowIso() };
      if (id !== undefined && id !== null) result.transactionId = String(id);
      if (typeof body.card_last4 === "string") result.cardLast4 = body.card_last4;
      if (typeof body.card_brand === "string") result.cardBrand = body.card_brand;
      if (typeof body.receipt_url === "string") result.receiptUrl = body.receipt_url;
      if (outcome === "pending") result.error = said ?? NOT_CONFIRMED;
      else if (outcome === "failed") result.error = said ?? "Payment failed";
      return result;
    } catch (error) {
      return failed(messageOf(error) || "Generic terminal payment failed");
    }
  }

  async cancelPayment(transactionId: string): Promise<boolean> {
    if (!this.config.apiEndpoint) return false;
    try {
      return (await this.call("POST", this.paymentPath(transactionId, "cancel"))).ok;
    } catch {
      return false;
    }
  }

  async refundPayment(transactionId: string, amount?: number): Promise<boolean> {
    if (!this.config.apiEndpoint) return false;
    try {
      return (await this.call("POST", this.paymentPath(transactionId, "refund"), { amount })).ok;
    } catch {
      return false;
    }
  }

  async getStatus(): Promise<TerminalStatus> {
    if (!this.config.apiEndpoint) return { connected: false, status: "requires_configuration" };
    try {
      const ok = (await this.call("GET", "/health")).ok;
      return { connected: ok, status: ok ? "connected" : "connection_failed" };
    } catch {
      return { connected: false, status: "connection_error" };
    }
  }
}
