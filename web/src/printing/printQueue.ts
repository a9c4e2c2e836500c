// A point-of-sale receipt goes through the host's print-job queue, so that a
// printer that is off only delays it; the shell drains the queue regularly.
import { markSuccessfulPrint } from "../orders/syncHealth";
import { isInsideHost } from "../host/bridge";
import * as host from "../host/commands";
import { printReceipt } from "./printReceipt";
import { printPosOrderTickets } from "./tickets";

export const DRAIN_BATCH = 10;
export const PRINT_FAILED_TEXT = "Print failed";

export interface PrintRequest {
  orderId: string;
  orderNumber?: string | null;
  template?: string;
  dualPrint?: boolean;
  tenantId?: string | null;
  receipt: Record<string, unknown>;
}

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
    const printed = request.dualPrint
      ? await printPosOrderTickets(receipt, tenantId, {
          rotateVisitToken: visitQr,
          loyaltyReceiptLines: loyalty,
        })
      : await printReceipt(receipt, tenantId);
    // The print functions never throw; a false answer is a failed print and is retried.
    if (!printed) throw new Error(PRINT_FAILED_TEXT);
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
  const list = Array.isArray(jobs) ? jobs : [];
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
