// Checks the running provider on a period and reports a failed check, so the
// reconnect loop can bring the provider back.
import { cancellableDelay, isCancelled } from "./concurrency";
import { errorText, serviceLog, type ServiceLog } from "./serviceLog";

export const HEALTH_INTERVAL_MS = 15_000;

export interface HealthSnapshot {
  running: boolean;
  consecutiveFailures: number;
  lastResult: "healthy" | "unhealthy" | null;
  intervalMs: number;
}

export interface HealthMonitorOptions {
  /** True when healthy; a rejection counts as unhealthy. */
  check(): Promise<boolean>;
  onUnhealthy(failures: number): void;
  intervalMs?: number;
  log?: ServiceLog;
  /** Run after every check, healthy or not. */
  afterCheck?(): void;
}

export class HealthMonitor {
  private controller: AbortController | null = null;
  private failures = 0;
  private lastResult: HealthSnapshot["lastResult"] = null;
  readonly intervalMs: number;
  private readonly log: ServiceLog;

  constructor(private readonly options: HealthMonitorOptions) {
    this.intervalMs = options.intervalMs ?? HEALTH_INTERVAL_MS;
    this.log = options.log ?? serviceLog;
  }

  /** Starts the monitor unless it runs already. */
  ensure(): void {
    if (this.controller) return;
    const controller = new AbortController();
    this.controller = controller;
    void this.loop(controller.signal);
  }

  stop(): void {
    this.controller?.abort();
    this.controller = null;
  }

  snapshot(): HealthSnapshot {
    return {
      running: this.controller !== null,
      consecutiveFailures: this.failures,
      lastResult: this.lastResult,
      intervalMs: this.intervalMs,
    };
  }

  /** One check now; true when healthy. */
  async checkNow(): Promise<boolean> {
    let healthy = false;
    let error: string | undefined;
    try {
      healthy = (await this.options.check()) === true;
    } catch (e) {
      error = errorText(e);
    }
    if (healthy) {
      this.failures = 0;
      this.lastResult = "healthy";
    } else {
      this.failures++;
      this.lastResult = "unhealthy";
      this.log.warn("health.unhealthy", { consecutiveFailures: this.failures, error });
      this.options.onUnhealthy(this.failures);
    }
    this.options.afterCheck?.();
    return healthy;
  }

  private async loop(signal: AbortSignal): Promise<void> {
    try {
      while (!signal.aborted) {
        await cancellableDelay(this.intervalMs, signal);
        await this.checkNow();
      }
    } catch (error) {
      if (!isCancelled(error)) this.log.error("health.failed", { error: errorText(error) });
    }
  }
}
