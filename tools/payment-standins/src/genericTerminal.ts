// A stand-in for a deployment's own terminal endpoint: "/health",
// "/payments" and each payment's "/cancel" and "/refund".
import { notFound, serveLoopback, type Answer, type Incoming, type LoopbackServer } from "./http.js";

export interface GenericTerminalStandin extends LoopbackServer {
  /** The answer to the next "/payments" request, in place of an approval. */
  answerNextPayment(answer: Answer): void;
  /** The ids cancel and refund were asked for, decoded. */
  actions: { action: string; id: string }[];
}

export async function startGenericTerminalStandin(
  options: { apiKey?: string; port?: number } = {},
): Promise<GenericTerminalStandin> {
  const actions: { action: string; id: string }[] = [];
  let next: Answer | null = null;
  let counter = 0;

  function handle(request: Incoming): Answer {
    const [first, id, action, extra] = request.parts;
    if (first === "health" && request.parts.length === 1 && request.method === "GET")
      return { status: 200, body: { status: "ok" } };
    if (first !== "payments" || request.method !== "POST") return notFound;
    if (id === undefined) {
      const planned = next;
      next = null;
      if (planned) return planned;
      counter += 1;
      return {
        status: 200,
        body: {
          success: true,
          transaction_id: "gen/" + counter,
          card_last4: "4242",
          card_brand: "visa",
          receipt_url: "http://127.0.0.1/receipts/" + counter,
          amount: request.body.amount,
          order_id: request.body.order_id,
        },
      };
    }
    if ((action === "cancel" || action === "refund") && extra === undefined) {
      actions.push({ action, id });
      return { status: 200, body: { success: true, id } };
    }
    return notFound;
  }

  const server = await serveLoopback(handle, () => options.apiKey ?? null, options.port);
  return {
    ...server,
    actions,
    answerNextPayment: (answer) => {
      next = answer;
    },
  };
}
