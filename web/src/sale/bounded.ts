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
