// Caught errors go to the cloud one after the other; without a session, or
// when sending fails, they are kept locally (the newest 50).
import { apiUrl } from "../../clients/cloud/apiBase";
import { tokenManager } from "../../clients/cloud/backendRequest";
import { setErrorBoundaryReporter } from "./errorBoundaryReporter";
import { logger } from "./logger";
import { redactContext, redactText } from "./redaction";

export const ERROR_LOGS_KEY = "error_logs";
export const MAX_LOCAL_REPORTS = 50;
export const MAX_QUEUED_REPORTS = 50;

export interface ErrorReport {
  tenantId: string;
  error: string;
  stack?: string;
  component: string;
  timestamp: string;
  userAgent: string;
  version: string;
  severity: string;
  context: Record<string, unknown>;
  resolved: false;
}

export interface ReportInput {
  error?: string;
  stack?: string;
  component?: string;
  severity?: string;
  context?: Record<string, unknown>;
}

function readLocal(): ErrorReport[] {
  try {
    const parsed: unknown = JSON.parse(localStorage.getItem(ERROR_LOGS_KEY) ?? "[]");
    return Array.isArray(parsed) ? (parsed as ErrorReport[]) : [];
  } catch {
    return [];
  }
}

function keepLocal(report: ErrorReport): void {
  try {
    const list = readLocal();
    list.push(report);
    localStorage.setItem(ERROR_LOGS_KEY, JSON.stringify(list.slice(-MAX_LOCAL_REPORTS)));
  } catch {
    // The local copy is best effort.
  }
}

function messageOf(value: unknown): string {
  if (value instanceof Error) return value.message;
  if (value === undefined || value === null) return "";
  return typeof value === "string" ? value : String(value);
}

const queue: ErrorReport[] = [];
let sending = false;
let listening = false;

async function send(report: ErrorReport): Promise<void> {
  const token = tokenManager.getToken();
  if (!token) {
    keepLocal(report);
    return;
  }
  const { tenantId, error, stack, component, severity, version, userAgent, context } = report;
  const response = await fetch(apiUrl("/errors"), {
    method: "POST",
    headers: {
      "Content-Type": "application/json",
      Authorization: "Bearer " + token,
      "X-Tenant-Id": tenantId,
    },
    body: JSON.stringify({ tenantId, error, stack, component, severity, version, userAgent, context }),
  });
  if (!response.ok) throw new Error("Error report failed: " + response.status);
}

async function drain(): Promise<void> {
  if (sending) return;
  sending = true;
  try {
    let report: ErrorReport | undefined;
    while ((report = queue.shift()) !== undefined) {
      try {
        await send(report);
      } catch {
        logger.error("Failed to report error to backend", undefined, {
          errorReport: { error: report.error, component: report.component, severity: report.severity },
        });
        keepLocal(report);
        // Sending waits for the next report.
        break;
      }
    }
  } finally {
    sending = false;
  }
}

function enqueue(report: ErrorReport): void {
  queue.push(report);
  if (queue.length > MAX_QUEUED_REPORTS) queue.splice(0, queue.length - MAX_QUEUED_REPORTS);
  void drain();
}

export class ErrorReportingService {
  constructor(
    private readonly tenantId: string,
    private readonly version: string = "1.0.0",
  ) {
    this.listen();
    void drain();
  }

  private listen(): void {
    if (listening || typeof window === "undefined") return;
    listening = true;
    window.addEventListener("error", (event: ErrorEvent) => {
      const file = event.filename ? event.filename.split("/").pop() : undefined;
      this.reportError({
        error: event.message,
        stack: event.error instanceof Error ? event.error.stack : undefined,
        component: file || undefined,
        severity: "error",
        context: { lineno: event.lineno, colno: event.colno, filename: event.filename },
      });
    });
    window.addEventListener("unhandledrejection", (event: PromiseRejectionEvent) => {
      const reason: unknown = event.reason;
      this.reportError({
        error: messageOf(reason),
        stack: reason instanceof Error ? reason.stack : undefined,
        severity: "error",
        context: { type: "unhandledRejection", reason: messageOf(reason) },
      });
    });
  }

  reportError(input: ReportInput): void {
    try {
      enqueue({
        tenantId: this.tenantId,
        error: redactText(input.error),
        stack: input.stack ? redactText(input.stack) : undefined,
        component: input.component ?? "Unknown",
        timestamp: new Date().toISOString(),
        userAgent: typeof navigator !== "undefined" ? navigator.userAgent : "",
        version: this.version,
        severity: input.severity ?? "error",
        context: redactContext(input.context ?? {}),
        resolved: false,
      });
    } catch {
      // Reporting never disturbs the screen.
    }
  }

  /** Sends a summary of the local copies of the last `hours`; a failure is raised. */
  collectLogs(level = "all", hours = 24): ErrorReport[] {
    try {
      const cutoff = Date.now() - hours * 60 * 60 * 1000;
      const recent = readLocal().filter((r) => Date.parse(r.timestamp) >= cutoff);
      if (recent.length > 0) {
        this.reportError({
          error: "Log collection: " + recent.length + " entries (" + level + ", last " + hours + "h)",
          severity: "info",
          component: "LogCollector",
          context: { level, hours, sample: recent.slice(0, 20) },
        });
      }
      return recent;
    } catch (e) {
      logger.error("Failed to collect logs", e);
      throw e;
    }
  }

  getRecentErrors(count = 10): ErrorReport[] {
    try {
      return readLocal().slice(-count).reverse();
    } catch (e) {
      logger.error("Failed to get recent errors", e);
      return [];
    }
  }
}

/** Reports through an instance for the tenant. */
export function reportErrorStatic(
  tenantId: string,
  error: unknown,
  context: Record<string, unknown> = {},
): void {
  new ErrorReportingService(tenantId).reportError({
    error: messageOf(error),
    stack: error instanceof Error ? error.stack : undefined,
    context,
  });
}

/** Plugs the service into the error boundary. */
export function installErrorReporting(): void {
  setErrorBoundaryReporter(reportErrorStatic);
}

/** For tests: whether reports still wait. */
export function pendingReportsForTests(): number {
  return queue.length;
}
