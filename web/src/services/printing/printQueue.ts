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
/** How many jobs a pass asks the host for (its most), so that jobs waiting out a back-off leave room for due ones. */
export const LIST_LIMIT = 100;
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
// Job id → the earliest time of its next attempt, for ticket jobs and for a sale's job that
// failed at the sale (kept for the page's life).
const notBefore = new Map<string, number>();
// Jobs being printed now, and jobs printed at their sale that a pass may still hold in the list it read.
const inFlight = new Set<string>();
const printedAtSale = new Set<string>();
const PRINTED_AT_SALE_KEEP = 50;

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
  if (typeof id !== "string" || id === "") {
    if (id) await drainPrintQueue().catch(() => undefined);
    return;
  }
  // The sale's own job prints now, whatever the queue holds or a running pass is waiting for;
  // the rest of the queue follows in a pass of its own.
  const job: host.PrintJob = {
    id,
    orderId: request.orderId,
    orderNumber: request.orderNumber ?? null,
    template: request.template ?? "POS",
    payload: JSON.stringify(request),
    status: "pending",
    retries: 0,
    maxRetries: 5,
    lastError: null,
  };
  const printed = await runJob(job);
  if (printed === true) {
    printedAtSale.add(id);
    for (const old of printedAtSale) {
      if (printedAtSale.size <= PRINTED_AT_SALE_KEEP) break;
      printedAtSale.delete(old);
    }
  } else if (printed === false) {
    // It has just failed: the regular passes try it again.
    notBefore.set(id, Date.now() + TICKET_RETRY_BASE_MS);
  }
  void drainPrintQueue().catch(() => undefined);
}

/**
 * Queues one failed ticket of an order on its own; answers whether the host
 * took it. It waits one drain period, not tried at once: it has just failed.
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
    if (typeof id !== "string" || id === "") return false;
    notBefore.set(id, Date.now() + ticketRetryDelayMs(1));
    return true;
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

/** Prints one job unless it is already being printed; null when it was not tried. */
async function runJob(job: host.PrintJob): Promise<boolean | null> {
  if (inFlight.has(job.id) || printedAtSale.has(job.id)) return null;
  inFlight.add(job.id);
  try {
    return await printQueuedJob(job);
  } finally {
    inFlight.delete(job.id);
  }
}

function isDue(job: host.PrintJob, now: number): boolean {
  return (notBefore.get(job.id) ?? 0) <= now && !inFlight.has(job.id) && !printedAtSale.has(job.id);
}

function isKitchenTicket(job: host.PrintJob): boolean {
  return job.template.toLowerCase() === "kitchen";
}

async function pass(): Promise<DrainResult> {
  const jobs = await host.listPendingPrintJobs({ limit: LIST_LIMIT });
  const now = Date.now();
  // A ticket job waits out its back-off; the others go on every pass. The
  // waiting ones are left out before the batch is cut, so they never hold
  // the places of due jobs.
  const listed = Array.isArray(jobs) ? jobs : [];
  for (const id of printedAtSale) if (!listed.some((job) => job.id === id)) printedAtSale.delete(id);
  // Due receipts go before kitchen tickets, so that however many tickets
  // wait for a kitchen printer, a receipt whose printer is back prints in
  // this pass; each kind keeps the queue's order.
  const due = listed.filter((job) => isDue(job, now));
  const list = [...due.filter((job) => !isKitchenTicket(job)), ...due.filter(isKitchenTicket)].slice(
    0,
    DRAIN_BATCH,
  );
  let attempted = 0;
  let ok = 0;
  let failed = 0;
  for (const job of list) {
    const printed = await runJob(job);
    if (printed === null) continue;
    attempted++;
    if (printed) ok++;
    else failed++;
  }
  return { attempted, ok, failed };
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
