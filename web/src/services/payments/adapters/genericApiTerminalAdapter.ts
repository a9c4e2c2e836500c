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
      if (!answer.ok) return failed(textField(answer.body, "message") ?? "Payment failed");
      const body = answer.body;
      const id = body.transaction_id ?? body.id;
      const result: TerminalResult = {
        success: typeof body.success === "boolean" ? body.success : true,
        timestamp: nowIso(),
      };
      if (id !== undefined && id !== null) result.transactionId = String(id);
      if (typeof body.card_last4 === "string") result.cardLast4 = body.card_last4;
      if (typeof body.card_brand === "string") result.cardBrand = body.card_brand;
      if (typeof body.receipt_url === "string") result.receiptUrl = body.receipt_url;
      if (!result.success)
        result.error = textField(body, "message") ?? textField(body, "error") ?? "Payment failed";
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
