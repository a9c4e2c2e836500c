// A point-of-sale receipt goes through the host's print-job queue, so that a
// printer that is off only delays it; the shell drains the queue regularly.
// A ticket that failed while the other tickets of its order printed becomes
// a job of its own: it alone is retried, with the queue's limit and a
// back-off, so a ticket that printed is never printed again for it.
import { markSuccessfulPrint } from "../orders/syncHealth";
import { isInsideHost } from "../../clients/host/bridge";
import * as host from "../../clients/host/commands";
import { printReceipt } from "./printReceipt";
import type { PrintOrder } from "./printReceipt";
import { printPosOrderTickets, printTicket, type TicketSpec } from "./tickets";

export const DRAIN_BATCH = 10;
export const PRINT_FAILED_TEXT = "Print failed";

export interface PrintRequest {
  orderId: string;
  orderNumber?: string | null;
  template?: string;
  dualPrint?: boolean;
  tenantId?: string | null;
  receipt: Record<string, unknown>;
  /** A single ticket of the order, retried alone. */
  ticket?: TicketSpec;
}

/** The wait after a ticket job's n-th failure: one drain period, doubling, at most 10 minutes. */
export const TICKET_RETRY_BASE_MS = 45000;
export const TICKET_RETRY_MAX_MS = 600000;
export function ticketRetryDelayMs(failures: number): number {
  return Math.min(TICKET_RETRY_MAX_MS, TICKET_RETRY_BASE_MS * Math.pow(2, Math.max(0, failures - 1)));
}
// Ticket job id → the earliest time of its next attempt (kept for the page's life).
const notBefore = new Map<string, number>();

export interface DrainResult {
  attempted: number;
  ok: number;
  failed: number;
}

const ZERO: DrainResult = { attempted: 0, ok: 0, failed: 0 };
let running: Promise<DrainResult> | null = null;
let lastResult: DrainResult = ZERO;

export function lastDrainResult(): DrainResult {
  return lastResult;
}

export async function enqueuePrintJob(request: PrintRequest, fallback: () => unknown): Promise<void> {
  if (!isInsideHost()) {
    await fallback();
    return;
  }
  let id: unknown;
  try {
    id = await host.enqueuePrintJob({
      orderId: request.orderId,
      ...(request.orderNumber ? { orderNumber: request.orderNumber } : {}),
      template: request.template ?? "POS",
      payload: JSON.stringify(request),
    });
  } catch {
    await fallback();
    return;
  }
  if (id) await drainPrintQueue().catch(() => undefined);
}

/**
 * Queues one failed ticket of an order on its own; answers whether the host
 * took it. It is tried at the next drain, not at once: it has just failed.
 */
export async function enqueueTicketJob(
  order: PrintOrder,
  tenantId: string | null | undefined,
  ticket: TicketSpec,
): Promise<boolean> {
  if (!isInsideHost()) return false;
  const orderId = String(order.id ?? order.order_id ?? order.order_number ?? "");
  const orderNumber = typeof order.order_number === "string" ? order.order_number : null;
  const request: PrintRequest = {
    orderId,
    orderNumber,
    template: ticket.template,
    dualPrint: false,
    tenantId: tenantId ?? null,
    receipt: order,
    ticket,
  };
  try {
    const id = await host.enqueuePrintJob({
      orderId,
      ...(orderNumber ? { orderNumber } : {}),
      template: ticket.template,
      payload: JSON.stringify(request),
    });
    return typeof id === "string" && id !== "";
  } catch {
    return false;
  }
}

function messageOf(e: unknown): string {
  if (e instanceof Error) return e.message;
  return typeof e === "string" ? e : String(e);
}

async function printQueuedJob(job: host.PrintJob): Promise<boolean> {
  try {
    const request = JSON.parse(job.payload) as PrintRequest;
    const receipt = { ...(request.receipt ?? {}) };
    const visitQr = receipt.__visitQr === true;
    const loyalty = Array.isArray(receipt.__loyaltyLines)
      ? (receipt.__loyaltyLines as unknown[]).map(String)
      : undefined;
    delete receipt.__visitQr;
    delete receipt.__loyaltyLines;
    const tenantId = request.tenantId ?? undefined;
    let printed: boolean;
    if (request.ticket) printed = await printTicket(receipt, tenantId, request.ticket);
    else if (request.dualPrint)
      printed = await printPosOrderTickets(receipt, tenantId, {
        rotateVisitToken: visitQr,
        loyaltyReceiptLines: loyalty,
        // A ticket that failed goes on alone; the job counts as done for the ones that printed.
        onFailedTicket: (order, ticket) => enqueueTicketJob(order, request.tenantId, ticket),
      });
    else printed = await printReceipt(receipt, tenantId);
    // The print functions never throw; a false answer is a failed print and is retried.
    if (!printed) {
      if (request.ticket) notBefore.set(job.id, Date.now() + ticketRetryDelayMs(job.retries + 1));
      throw new Error(PRINT_FAILED_TEXT);
    }
    notBefore.delete(job.id);
    await host.markPrintJobPrinted({ id: job.id });
    markSuccessfulPrint();
    return true;
  } catch (e) {
    await host.markPrintJobFailed({ id: job.id, error: messageOf(e) }).catch(() => undefined);
    return false;
  }
}

async function pass(): Promise<DrainResult> {
  const jobs = await host.listPendingPrintJobs({ limit: DRAIN_BATCH });
  const now = Date.now();
  // A ticket job waits out its back-off; the others go on every pass.
  const list = (Array.isArray(jobs) ? jobs : []).filter((job) => (notBefore.get(job.id) ?? 0) <= now);
  let ok = 0;
  let failed = 0;
  for (const job of list) {
    if (await printQueuedJob(job)) ok++;
    else failed++;
  }
  return { attempted: list.length, ok, failed };
}

/** One pass over at most 10 pending jobs; a pass already running is waited for and answers zeros. */
export async function drainPrintQueue(): Promise<DrainResult> {
  if (!isInsideHost()) return ZERO;
  if (running) {
    await running.catch(() => undefined);
    return ZERO;
  }
  const current = pass();
  running = current;
  try {
    lastResult = await current;
    return lastResult;
  } finally {
    running = null;
  }
}
