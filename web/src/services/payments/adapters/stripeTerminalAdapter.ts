// Stripe Terminal through Stripe's REST API: a card-present payment intent,
// handed to the configured reader and then watched until it settles.
import { joinUrl, providerRequest, recordField, textField, type ProviderFetch } from "../providerHttp";
import {
  failed,
  messageOf,
  minorUnits,
  nowIso,
  type TerminalAdapter,
  type TerminalConfig,
  type TerminalPaymentRequest,
  type TerminalResult,
  type TerminalStatus,
} from "../types";

export const STRIPE_API_BASE = "https://api.stripe.com/v1";
export const STRIPE_POLL_INTERVAL_MS = 2000;
export const STRIPE_TIMEOUT_MS = 120_000;

export interface StripeAdapterOptions {
  pollIntervalMs?: number;
  timeoutMs?: number;
  fetchImpl?: ProviderFetch;
}

type Intent = Record<string, unknown>;

const PAID = ["succeeded", "requires_capture"];

function isPaid(intent: Intent | undefined): boolean {
  return PAID.includes(String(intent?.status));
}

function hasSettled(intent: Intent): boolean {
  const status = String(intent.status);
  if (status === "succeeded" || status === "canceled" || status === "requires_capture") return true;
  return (
    status === "requires_payment_method" && Object.keys(recordField(intent, "last_payment_error")).length > 0
  );
}

function sleep(ms: number): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

export class StripeTerminalAdapter implements TerminalAdapter {
  private connected = false;
  private readonly pollIntervalMs: number;
  private readonly timeoutMs: number;

  constructor(
    private readonly config: TerminalConfig,
    private readonly options: StripeAdapterOptions = {},
  ) {
    this.pollIntervalMs = options.pollIntervalMs ?? STRIPE_POLL_INTERVAL_MS;
    this.timeoutMs = options.timeoutMs ?? STRIPE_TIMEOUT_MS;
  }

  private url(path: string): string {
    return joinUrl(this.config.apiBaseUrl || STRIPE_API_BASE, path);
  }

  private call(method: "GET" | "POST", path: string, form?: Record<string, string>) {
    return providerRequest(
      { method, url: this.url(path), bearer: this.config.secretKey, form },
      this.options.fetchImpl,
    );
  }

  private intentPath(id: string, tail = ""): string {
    return "/payment_intents/" + encodeURIComponent(id) + tail;
  }

  async connect(): Promise<boolean> {
    if (!this.config.secretKey) return (this.connected = false);
    // Only an answer Stripe accepted counts: a wrong key or no network is not a connection.
    try {
      this.connected = (await this.call("GET", "/terminal/readers")).ok;
    } catch {
      this.connected = false;
    }
    return this.connected;
  }

  async disconnect(): Promise<void> {
    this.connected = false;
  }

  async processPayment(request: TerminalPaymentRequest): Promise<TerminalResult> {
    if (!this.config.secretKey) return failed("Stripe secret key not configured", { notSent: true });
    try {
      const form: Record<string, string> = {
        amount: String(minorUnits(request.amount)),
        currency: request.currency.toLowerCase(),
        "payment_method_types[]": "card_present",
        capture_method: "automatic",
        "metadata[order_id]": request.orderId,
        "metadata[source]": "terminal_pos",
      };
      if (request.description) form.description = request.description;
      const created = await this.call("POST", "/payment_intents", form);
      if (!created.ok)
        return failed(
          textField(recordField(created.body, "error"), "message") ?? "Failed to create payment intent",
        );
      const id = String(created.body.id ?? "");
      if (this.config.terminalId) {
        try {
          await this.call(
            "POST",
            "/terminal/readers/" + encodeURIComponent(this.config.terminalId) + "/process_payment_intent",
            { payment_intent: id },
          );
        } catch {
          // The intent is watched all the same: the reader may have taken it.
        }
      }
      return this.outcome(id, await this.waitForIntent(id));
    } catch (error) {
      return failed(messageOf(error) || "Payment failed");
    }
  }

  // A failed read is tried again until the deadline; at the deadline the
  // intent is cancelled, and a cancel that finds it paid counts as paid.
  private async waitForIntent(id: string): Promise<Intent | undefined> {
    const deadline = Date.now() + this.timeoutMs;
    let last: Intent | undefined;
    for (;;) {
      try {
        const read = await this.call("GET", this.intentPath(id));
        if (read.ok) {
          last = read.body;
          if (hasSettled(last)) return last;
        }
      } catch {
        // Read again on the next round.
      }
      if (Date.now() + this.pollIntervalMs > deadline) break;
      await sleep(this.pollIntervalMs);
    }
    return (await this.cancelAtDeadline(id)) ?? last;
  }

  private async cancelAtDeadline(id: string): Promise<Intent | undefined> {
    try {
      const cancelled = await this.call("POST", this.intentPath(id, "/cancel"));
      if (cancelled.ok) return { ...cancelled.body, timedOut: cancelled.body.status === "canceled" };
      const current = recordField(recordField(cancelled.body, "error"), "payment_intent");
      if (isPaid(current)) return current;
      const read = await this.call("GET", this.intentPath(id));
      if (read.ok) return isPaid(read.body) ? read.body : { ...read.body, timedOut: true };
    } catch {
      // Nothing more is known of the intent.
    }
    return undefined;
  }

  private outcome(id: string, intent: Intent | undefined): TerminalResult {
    if (isPaid(intent))
      return { success: true, transactionId: id, cardLast4: "****", cardBrand: "Card", timestamp: nowIso() };
    if (!intent || intent.timedOut) return failed("Payment timed out", { transactionId: id });
    const lastError = textField(recordField(intent, "last_payment_error"), "message");
    return failed(lastError ?? "Payment not completed (status: " + String(intent.status) + ")", {
      transactionId: id,
    });
  }

  async cancelPayment(transactionId: string): Promise<boolean> {
    try {
      return (await this.call("POST", this.intentPath(transactionId, "/cancel"))).ok;
    } catch {
      return false;
    }
  }

  async refundPayment(transactionId: string, amount?: number): Promise<boolean> {
    try {
      const intent = await this.call("GET", this.intentPath(transactionId));
      const latest = intent.body.latest_charge;
      const charge =
        typeof latest === "string" ? latest : textField(recordField(intent.body, "latest_charge"), "id");
      if (!intent.ok || !charge) return false;
      const form: Record<string, string> = { charge };
      if (amount !== undefined) form.amount = String(minorUnits(amount));
      return (await this.call("POST", "/refunds", form)).ok;
    } catch {
      return false;
    }
  }

  async getStatus(): Promise<TerminalStatus> {
    if (!this.connected) return { connected: false, status: "disconnected" };
    return { connected: true, status: this.config.secretKey ? "ready" : "not_configured" };
  }
}
