// Start-up duties whose code is not needed for the first paint: the module
// loads when the duty starts, and a stop that comes first wins.

/** Runs `start` from a lazily loaded module; answers the stop function at once. */
export function startLazily(load: () => Promise<() => () => void>): () => void {
  let stopped = false;
  let stop: (() => void) | null = null;
  load().then(
    (start) => {
      if (!stopped) stop = start();
    },
    () => {
      // Not loaded: the duty is skipped until the shell starts it again.
    },
  );
  return () => {
    stopped = true;
    stop?.();
  };
}
