// Small tools the provider manager, the reconnect loop and the health monitor
// share: one-at-a-time runs, cancellable waits, and a count of pending timers
// for the leak tracker.

export class CancelledError extends Error {
  constructor() {
    super("Cancelled");
    this.name = "CancelledError";
  }
}

export function isCancelled(error: unknown): boolean {
  return error instanceof CancelledError;
}

let pendingTimers = 0;

/** Timers this module has running now. */
export function pendingTimerCount(): number {
  return pendingTimers;
}

/** Resolves after `ms`, or rejects with a `CancelledError` as soon as the signal aborts. */
export function cancellableDelay(ms: number, signal?: AbortSignal): Promise<void> {
  return new Promise((resolve, reject) => {
    if (signal?.aborted) {
      reject(new CancelledError());
      return;
    }
    pendingTimers++;
    const done = () => {
      pendingTimers--;
      signal?.removeEventListener("abort", onAbort);
    };
    const timer = setTimeout(() => {
      done();
      resolve();
    }, ms);
    const onAbort = () => {
      clearTimeout(timer);
      done();
      reject(new CancelledError());
    };
    signal?.addEventListener("abort", onAbort, { once: true });
  });
}

/** The promise's value, or a rejection with `message` once `ms` have passed. */
export function withTimeout<T>(promise: Promise<T>, ms: number, message: string): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    pendingTimers++;
    const timer = setTimeout(() => {
      pendingTimers--;
      reject(new Error(message));
    }, ms);
    promise.then(
      (value) => {
        clearTimeout(timer);
        pendingTimers--;
        resolve(value);
      },
      (error: unknown) => {
        clearTimeout(timer);
        pendingTimers--;
        reject(error);
      },
    );
  });
}

/** Runs the given tasks one at a time, in the order they were handed in. */
export class AsyncMutex {
  private tail: Promise<unknown> = Promise.resolve();
  private waiting = 0;

  /** Tasks waiting or running. */
  get pending(): number {
    return this.waiting;
  }

  run<T>(task: () => Promise<T>): Promise<T> {
    this.waiting++;
    const result = this.tail.then(task);
    this.tail = result.then(
      () => this.waiting--,
      () => this.waiting--,
    );
    return result;
  }
}
