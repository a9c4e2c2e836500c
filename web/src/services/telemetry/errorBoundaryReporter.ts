// Where the error boundary hands caught errors for reporting.
export type ErrorReporter = (tenantId: string, error: unknown, context: Record<string, unknown>) => void;

let reporter: ErrorReporter | null = null;

/** Error reporting plugs in here; until then caught errors are only logged. */
export function setErrorBoundaryReporter(report: ErrorReporter | null): void {
  reporter = report;
}

export function currentErrorBoundaryReporter(): ErrorReporter | null {
  return reporter;
}
