// The automatic reconnect loop: at most one runs; each round waits a growing,
// jittered delay and then tries to bring the desired provider back.
import { cancellableDelay, isCancelled } from "./concurrency";
import { errorText, serviceLog, type ServiceLog } from "./serviceLog";

export const RECONNECT_BASE_DELAY_MS = 500;
export const RECONNECT_MAX_DELAY_MS = 60_000;
export const RECONNECT_JITTER = 0.25;
export const RECONNECT_MAX_ATTEMPTS = 20;
export const MAX_ATTEMPTS_EXCEEDED = "Max reconnect attempts exceeded";

/** 500 ms × 2^attempt, at most a minute, ±25 % at random, never below 0. */
export function reconnectDelay(attempt: number, random: () => number = Math.random): number {
  const base = Math.min(RECONNECT_BASE_DELAY_MS * 2 ** attempt, RECONNECT_MAX_DELAY_MS);
  const jitter = base * RECONNECT_JITTER * (random() * 2 - 1);
  return Math.max(0, Math.round(base + jitter));
}

export interface ReconnectSnapshot {
  inProgress: boolean;
  attempt: number;
  nextDelayMs: number;
  lastError: string | null;
  enabled: boolean;
}

export interface ReconnectSchedulerOptions {
  /** One try; it throws when the provider is not back. */
  attempt(signal: AbortSignal): Promise<void>;
  random?: () => number;
  log?: ServiceLog;
  maxAttempts?: number;
}

export class ReconnectScheduler {
  private enabled = true;
  private controller: AbortController | null = null;
  private attempts = 0;
  private nextDelayMs = 0;
  private lastError: string | null = null;
  private readonly log: ServiceLog;
  private readonly random: () => number;
  private readonly maxAttempts: number;

  constructor(private readonly options: ReconnectSchedulerOptions) {
    this.log = options.log ?? serviceLog;
    this.random = options.random ?? Math.random;
    this.maxAttempts = options.maxAttempts ?? RECONNECT_MAX_ATTEMPTS;
  }

  get inProgress(): boolean {
    return this.controller !== null;
  }

  /** Turning it off ends a running loop. */
  setEnabled(enabled: boolean): void {
    this.enabled = enabled;
    if (!enabled) this.cancel();
  }

  isEnabled(): boolean {
    return this.enabled;
  }

  /** Starts the loop; false when it is off or one already runs (that request is dropped). */
  request(reason: string): boolean {
    if (!this.enabled) return false;
    if (this.controller) {
      this.log.debug("reconnect.coalesced", { reason });
      return false;
    }
    const controller = new AbortController();
    this.controller = controller;
    this.log.info("reconnect.scheduled", { reason });
    void this.loop(controller).finally(() => {
      if (this.controller === controller) this.controller = null;
    });
    return true;
  }

  cancel(): void {
    this.controller?.abort();
    this.controller = null;
  }

  /** The back-off starts from the first delay again. */
  reset(): void {
    this.attempts = 0;
    this.nextDelayMs = 0;
    this.lastError = null;
  }

  snapshot(): ReconnectSnapshot {
    return {
      inProgress: this.inProgress,
      attempt: this.attempts,
      nextDelayMs: this.nextDelayMs,
      lastError: this.lastError,
      enabled: this.enabled,
    };
  }

  private async loop(controller: AbortController): Promise<void> {
    const { signal } = controller;
    for (;;) {
      if (this.attempts >= this.maxAttempts) {
        this.lastError = MAX_ATTEMPTS_EXCEEDED;
        this.log.error("reconnect.gave_up", { error: MAX_ATTEMPTS_EXCEEDED, attempts: this.attempts });
        return;
      }
      this.nextDelayMs = reconnectDelay(this.attempts, this.random);
      try {
        await cancellableDelay(this.nextDelayMs, signal);
        this.attempts++;
        await this.options.attempt(signal);
        if (signal.aborted) return;
        this.log.info("reconnect.succeeded", { attempts: this.attempts });
        this.reset();
        return;
      } catch (error) {
        if (isCancelled(error) || signal.aborted) return;
        this.lastError = errorText(error);
        this.log.warn("Reconnect attempt failed", { attempt: this.attempts, error: this.lastError });
      }
    }
  }
}
