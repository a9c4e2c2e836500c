// Runs at most one telephony provider. Starts, stops and reconnects go one
// at a time through a mutex, each with a correlation id and a timing span;
// the reconnect loop and the health monitor bring the desired provider back.
import { callEventHub as defaultHub, type CallEventHub } from "./callEventHub";
import { AsyncMutex, isCancelled, withTimeout } from "./concurrency";
import { HealthMonitor, type HealthSnapshot } from "./healthMonitor";
import { IncomingCallQueue } from "./incomingCallQueue";
import type { ProviderRegistry } from "./providers/registry";
import type { TelephonyProvider } from "./providers/types";
import { ReconnectScheduler, type ReconnectSnapshot } from "./reconnectScheduler";
import { errorText, serviceLog, type ServiceLog } from "./serviceLog";
import type { CallEvent, ConnectionStatus, ProviderListener } from "./types";

export const PROFILE_LIMIT = 10;
/** A health check that has not answered by then counts as failed. */
export const HEALTH_CHECK_TIMEOUT_MS = 10_000;

export interface TimingSpan {
  op: string;
  correlationId: string;
  startedAt: string;
  durationMs: number;
  ok: boolean;
}

export interface ProviderManagerOptions {
  registry: ProviderRegistry;
  hub?: CallEventHub;
  log?: ServiceLog;
  random?: () => number;
  healthIntervalMs?: number;
  /** Called after every health check (the leak tracker runs then). */
  afterHealthCheck?: () => void;
}

export class ProviderManager {
  private readonly registry: ProviderRegistry;
  private readonly hub: CallEventHub;
  private readonly log: ServiceLog;
  private readonly mutex = new AsyncMutex();
  private readonly queue: IncomingCallQueue;
  readonly reconnectScheduler: ReconnectScheduler;
  readonly healthMonitor: HealthMonitor;
  private active: TelephonyProvider | null = null;
  private desiredId: string | null = null;
  private started = false;
  private pending = new AbortController();
  private sequence = 0;
  private profiles: TimingSpan[] = [];
  private lastConnectedAt: string | null = null;

  constructor(options: ProviderManagerOptions) {
    this.registry = options.registry;
    this.hub = options.hub ?? defaultHub;
    this.log = options.log ?? serviceLog;
    this.queue = new IncomingCallQueue({ deliver: (e) => this.hub.emitIncomingCall(e), log: this.log });
    this.reconnectScheduler = new ReconnectScheduler({
      attempt: (signal) => this.reconnectAttempt(signal),
      random: options.random,
      log: this.log,
    });
    this.healthMonitor = new HealthMonitor({
      intervalMs: options.healthIntervalMs,
      log: this.log,
      check: () => this.checkHealth(),
      onUnhealthy: () => this.scheduleReconnect("health"),
      afterCheck: options.afterHealthCheck,
    });
  }

  // ---- what the service reads ----

  getActiveProvider(): TelephonyProvider | null {
    return this.active;
  }

  getActiveProviderId(): string | null {
    return this.active?.id ?? null;
  }

  getDesiredProviderId(): string | null {
    return this.desiredId;
  }

  setDesiredProvider(id: string | null): void {
    this.desiredId = id;
  }

  isStarted(): boolean {
    return this.started;
  }

  /** The active provider's status; "disconnected" without one or on any failure. */
  getStatus(): ConnectionStatus {
    try {
      return this.active?.getStatus() ?? "disconnected";
    } catch {
      return "disconnected";
    }
  }

  /** When the active provider last came up (registered, signed in). */
  getLastConnectedAt(): string | null {
    return this.lastConnectedAt;
  }

  getProfiles(): TimingSpan[] {
    return [...this.profiles];
  }

  get mutexPending(): number {
    return this.mutex.pending;
  }

  get queuedCalls(): number {
    return this.queue.size;
  }

  reconnectSnapshot(): ReconnectSnapshot {
    return this.reconnectScheduler.snapshot();
  }

  healthSnapshot(): HealthSnapshot {
    return this.healthMonitor.snapshot();
  }

  setAutoReconnect(enabled: boolean): void {
    this.reconnectScheduler.setEnabled(enabled);
  }

  // ---- operations ----

  /** Starts the given provider (else the first registered); true when it runs. */
  start(providerId?: string | null): Promise<boolean> {
    const correlationId = this.correlation("start");
    const signal = this.cancelPending();
    return this.guarded("start", correlationId, false, () =>
      this.mutex.run(() =>
        signal.aborted
          ? Promise.resolve(false)
          : this.timed("start", correlationId, () => this.startLocked(providerId, correlationId)),
      ),
    );
  }

  stop(): Promise<void> {
    const correlationId = this.correlation("stop");
    this.reconnectScheduler.cancel();
    this.healthMonitor.stop();
    this.cancelPending();
    return this.guarded("stop", correlationId, undefined, () =>
      this.mutex.run(() => this.timed("stop", correlationId, () => this.stopLocked(correlationId))),
    );
  }

  /** True when the provider is back. */
  reconnect(): Promise<boolean> {
    const correlationId = this.correlation("reconnect");
    const signal = this.pending.signal;
    return this.guarded("reconnect", correlationId, false, () =>
      this.mutex.run(() =>
        signal.aborted
          ? Promise.resolve(false)
          : this.timed("reconnect", correlationId, () => this.reconnectLocked(correlationId)),
      ),
    );
  }

  // ---- inside the mutex ----

  private async startLocked(providerId: string | null | undefined, correlationId: string): Promise<boolean> {
    const context = { correlationId, op: "start" };
    await this.stopLocked(correlationId);
    const provider = providerId ? this.registry.get(providerId) : this.registry.first();
    if (!providerId && !provider) {
      this.log.info("provider.start_skipped", { reason: "no_providers" }, context);
      return false;
    }
    if (!provider) {
      this.log.warn("provider.not_found", { providerId }, context);
      return false;
    }
    this.desiredId = provider.id;
    provider.setListener(this.listenerFor(provider));
    try {
      await provider.start();
    } catch (error) {
      provider.setListener(null);
      this.active = null;
      this.started = false;
      this.log.error("provider.start_failed", { providerId: provider.id, error: errorText(error) }, context);
      this.publishStatus(provider.id, this.statusOf(provider, "error"));
      this.hub.emitProviderError({ providerId: provider.id, message: errorText(error) });
      this.scheduleReconnect("start_failed");
      return false;
    }
    this.active = provider;
    this.started = true;
    this.connected(provider);
    this.log.info("provider.started", { providerId: provider.id }, context);
    this.healthMonitor.ensure();
    return true;
  }

  private async stopLocked(correlationId: string): Promise<void> {
    const provider = this.active;
    this.started = false;
    if (!provider) return;
    try {
      await provider.stop();
    } catch (error) {
      this.log.warn(
        "provider.stop_failed",
        { providerId: provider.id, error: errorText(error) },
        { correlationId, op: "stop" },
      );
    }
    provider.setListener(null);
    this.active = null;
    this.queue.clear();
    this.publishStatus(provider.id, this.statusOf(provider, "disconnected"));
    this.log.info("provider.stopped", { providerId: provider.id }, { correlationId, op: "stop" });
  }

  private async reconnectLocked(correlationId: string): Promise<boolean> {
    const provider = this.active;
    if (!provider) return this.startLocked(this.desiredId, correlationId);
    try {
      await provider.reconnect();
      if (provider.getStatus() !== "connected")
        throw new Error("Status after reconnect: " + provider.getStatus());
      this.connected(provider);
      return true;
    } catch (error) {
      this.log.warn(
        "provider.reconnect_failed",
        { providerId: provider.id, error: errorText(error) },
        { correlationId, op: "reconnect" },
      );
      this.publishStatus(provider.id, this.statusOf(provider, "error"));
      this.scheduleReconnect("reconnect_failed");
      return false;
    }
  }

  /** One round of the reconnect loop; throws when the desired provider is not back. */
  private reconnectAttempt(signal: AbortSignal): Promise<void> {
    const correlationId = this.correlation("auto-reconnect");
    return this.mutex.run(() =>
      this.timed("auto-reconnect", correlationId, async () => {
        if (signal.aborted) return;
        const id = this.desiredId;
        const provider = id ? this.registry.get(id) : undefined;
        if (!provider) throw new Error("Provider missing: " + (id ?? ""));
        if (this.active === provider && this.started) {
          await provider.reconnect();
        } else {
          await this.stopLocked(correlationId);
          provider.setListener(this.listenerFor(provider));
          try {
            await provider.start();
          } catch (error) {
            provider.setListener(null);
            throw error;
          }
          this.active = provider;
          this.started = true;
        }
        const status = provider.getStatus();
        if (status !== "connected") throw new Error("Status after reconnect: " + status);
        this.connected(provider);
        this.healthMonitor.ensure();
      }),
    );
  }

  // ---- helpers ----

  private connected(provider: TelephonyProvider): void {
    this.reconnectScheduler.reset();
    this.lastConnectedAt = new Date().toISOString();
    this.publishStatus(provider.id, this.statusOf(provider, "connected"));
  }

  private async checkHealth(): Promise<boolean> {
    const provider = this.active;
    if (!provider || provider.getStatus() !== "connected") return false;
    // Healthy only on a successful answer: a failed or silent check feeds the reconnect loop.
    return (
      (await withTimeout(provider.healthCheck(), HEALTH_CHECK_TIMEOUT_MS, "Health check timed out")) === true
    );
  }

  private scheduleReconnect(reason: string): void {
    if (this.desiredId && this.reconnectScheduler.isEnabled()) this.reconnectScheduler.request(reason);
  }

  private statusOf(provider: TelephonyProvider, fallback: ConnectionStatus): ConnectionStatus {
    try {
      return provider.getStatus();
    } catch {
      return fallback;
    }
  }

  private publishStatus(providerId: string, status: ConnectionStatus): void {
    this.hub.emitProviderStatus({ providerId, status });
  }

  /** Reports of a provider count only while it is the one attached. */
  private listenerFor(provider: TelephonyProvider): ProviderListener {
    const current = () => this.desiredId === provider.id;
    return {
      onIncomingCall: (event: CallEvent) => {
        if (current()) this.queue.push(event);
      },
      onOutgoingCall: (event: CallEvent) => {
        if (current()) this.hub.emitOutgoingCall(event);
      },
      onCallUpdated: (event: CallEvent) => {
        if (current()) this.hub.emitCallUpdated(event);
      },
      onCallEnded: (event: CallEvent) => {
        if (current()) this.hub.emitCallEnded(event);
      },
      onProviderStatus: (providerId: string, status: ConnectionStatus) => {
        if (current()) this.publishStatus(providerId, status);
      },
      onProviderError: (providerId: string, error: unknown) => {
        if (!current()) return;
        const message = errorText(error);
        this.log.error("provider.error", { providerId, error: message });
        this.hub.emitProviderError({ providerId, message });
        this.scheduleReconnect("provider_error");
      },
    };
  }

  private correlation(op: string): string {
    return op + "-" + Date.now() + "-" + ++this.sequence;
  }

  /** Aborts what waits for the mutex; the new signal belongs to the caller. */
  private cancelPending(): AbortSignal {
    this.pending.abort();
    this.pending = new AbortController();
    return this.pending.signal;
  }

  private async timed<T>(op: string, correlationId: string, task: () => Promise<T>): Promise<T> {
    const began = performance.now();
    const startedAt = new Date().toISOString();
    let ok = false;
    try {
      const result = await task();
      ok = result !== false;
      return result;
    } finally {
      this.profiles.push({
        op,
        correlationId,
        startedAt,
        durationMs: Math.round(performance.now() - began),
        ok,
      });
      if (this.profiles.length > PROFILE_LIMIT) this.profiles.splice(0, this.profiles.length - PROFILE_LIMIT);
    }
  }

  private async guarded<T>(
    op: string,
    correlationId: string,
    fallback: T,
    task: () => Promise<T>,
  ): Promise<T> {
    try {
      return await task();
    } catch (error) {
      if (!isCancelled(error))
        this.log.error("manager." + op + "_failed", { error: errorText(error) }, { correlationId, op });
      return fallback;
    }
  }
}
