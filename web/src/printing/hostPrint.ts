// The print commands of the host, in one place so that the rest of the print
// module never names a command string.
import { invoke, isInsideHost } from "../host/bridge";

export { isInsideHost };

export interface QueuedPrintJob {
  id: string;
  orderId: string;
  orderNumber: string | null;
  template: string;
  payload: string;
  status: string;
  retries: number;
  maxRetries: number;
  lastError: string | null;
}

export interface HostPrinter {
  name?: string;
  port?: string;
  connection?: string;
  [key: string]: unknown;
}

export function printReceiptCommand(
  orderData: Record<string, unknown>,
  printerPort?: string,
): Promise<unknown> {
  const args: Record<string, unknown> = { orderData };
  if (printerPort) args.printerPort = printerPort;
  return invoke("print_receipt", args);
}

export function enqueuePrintJobCommand(args: {
  orderId: string;
  orderNumber: string | null;
  template: string;
  payload: string;
}): Promise<unknown> {
  return invoke("enqueue_print_job", args);
}

export function listPendingPrintJobs(limit: number): Promise<QueuedPrintJob[]> {
  return invoke<QueuedPrintJob[]>("list_pending_print_jobs", { limit });
}

export function markPrintJobPrinted(id: string): Promise<unknown> {
  return invoke("mark_print_job_printed", { id });
}

export function markPrintJobFailed(id: string, error: string): Promise<unknown> {
  return invoke("mark_print_job_failed", { id, error });
}

export function listSystemPrinters(): Promise<HostPrinter[]> {
  return invoke<HostPrinter[]>("list_windows_printers");
}

export function scanNetworkPrinters(): Promise<HostPrinter[]> {
  return invoke<HostPrinter[]>("scan_escpos_network_printers");
}

export function printTestPage(printerPort: string): Promise<unknown> {
  return invoke("print_test_page", { printerPort });
}
