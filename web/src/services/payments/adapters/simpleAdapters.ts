// Terminals the page cannot charge itself: webhook terminals report through
// the restaurant's webhook, and Square, SumUp and Zettle are not built yet.
import {
  failed,
  type TerminalAdapter,
  type TerminalConfig,
  type TerminalResult,
  type TerminalStatus,
} from "../types";

export class WebhookTerminalAdapter implements TerminalAdapter {
  constructor(private readonly config: TerminalConfig) {}

  async connect(): Promise<boolean> {
    return !!this.config.webhookUrl;
  }

  async disconnect(): Promise<void> {}

  async processPayment(): Promise<TerminalResult> {
    return failed(
      "Webhook-based terminal payment: Process payment on terminal device, webhook will notify system.",
    );
  }

  async cancelPayment(): Promise<boolean> {
    return false;
  }

  async refundPayment(): Promise<boolean> {
    return false;
  }

  async getStatus(): Promise<TerminalStatus> {
    const configured = !!this.config.webhookUrl;
    return { connected: configured, status: configured ? "Webhook configured" : "webhook_not_configured" };
  }
}

class PlaceholderTerminalAdapter implements TerminalAdapter {
  constructor(private readonly label: string) {}

  async connect(): Promise<boolean> {
    return true;
  }

  async disconnect(): Promise<void> {}

  async processPayment(): Promise<TerminalResult> {
    return failed(this.label + " integration not yet implemented", { notSent: true });
  }

  async cancelPayment(): Promise<boolean> {
    return true;
  }

  async refundPayment(): Promise<boolean> {
    return true;
  }

  async getStatus(): Promise<TerminalStatus> {
    return { connected: false, status: "not_implemented" };
  }
}

export class SquareTerminalAdapter extends PlaceholderTerminalAdapter {
  constructor() {
    super("Square Terminal");
  }
}

export class SumUpTerminalAdapter extends PlaceholderTerminalAdapter {
  constructor() {
    super("SumUp Terminal");
  }
}

export class ZettleTerminalAdapter extends PlaceholderTerminalAdapter {
  constructor() {
    super("Zettle Terminal");
  }
}
