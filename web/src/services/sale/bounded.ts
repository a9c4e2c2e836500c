// Waiting on the cloud for at most a short time: a step that does not answer
// in time goes on by itself, and a step that fails is tried again later.

export type Bounded<T> = { answered: true; value: T } | { answered: false; error?: unknown };

/** The step's answer when it comes within `ms`; a failure or a late answer is not waited for. */
export function withinMs<T>(step: Promise<T>, ms: number): Promise<Bounded<T>> {
  return new Promise((resolve) => {
    const timer = setTimeout(() => resolve({ answered: false }), ms);
    step.then(
      (value) => {
        clearTimeout(timer);
        resolve({ answered: true, value });
      },
      (error: unknown) => {
        clearTimeout(timer);
        resolve({ answered: false, error });
      },
    );
  });
}

/** How long a cloud that let a step wait past its bound is not waited for again. */
export const LATE_MEMORY_MS = 30000;
/** A late answer within this time of its request shows the cloud is answering again. */
const BACK_WITHIN_MS = 5000;
let lateUntil = 0;

/**
 * A cloud step waited on for at most `ms`, or not at all while the cloud was
 * recently late: a hanging cloud costs one bound, not one per step and sale.
 * Any late answer shows the cloud is back, and steps are waited on again.
 */
export async function cloudStep<T>(step: Promise<T>, ms: number): Promise<Bounded<T>> {
  const started = Date.now();
  const answer = await withinMs(step, Date.now() < lateUntil ? 0 : ms);
  if (!answer.answered && answer.error === undefined) cloudWasLate();
  // Only an answer that came soon says the cloud is back: a cached copy given after the
  // request's own time-out does not.
  if (!answer.answered)
    void step.then(
      () => {
        if (Date.now() - started < BACK_WITHIN_MS) lateUntil = 0;
      },
      () => undefined,
    );
  return answer;
}

/** Remembers that the cloud let a step wait past its bound. */
export function cloudWasLate(): void {
  lateUntil = Date.now() + LATE_MEMORY_MS;
}

/** The wait a cloud step gets now: `ms`, or none while the cloud was recently late. */
export function patienceFor(ms: number): number {
  return Date.now() < lateUntil ? 0 : ms;
}

/** For tests: the cloud has never been late. */
export function resetCloudPatience(): void {
  lateUntil = 0;
}

/** The pauses between the tries of a background step: soon at first, then every minute. */
export const RETRY_DELAYS_MS = [2000, 5000, 15000, 30000, 60000];
const MAX_TRIES = 30;

/**
 * Runs a cloud step in the background until it answers: a failure tries it
 * again after the next pause. `first` is the try already under way, if any.
 * Never throws; answers whether the step got through.
 */
export async function untilAnswered(
  step: () => Promise<unknown>,
  first?: Promise<unknown>,
  sleep: (ms: number) => Promise<void> = (ms) => new Promise((done) => setTimeout(done, ms)),
): Promise<boolean> {
  for (let attempt = 0; attempt < MAX_TRIES; attempt++) {
    try {
      await (attempt === 0 && first ? first : step());
      return true;
    } catch {
      await sleep(RETRY_DELAYS_MS[Math.min(attempt, RETRY_DELAYS_MS.length - 1)]);
    }
  }
  return false;
}
