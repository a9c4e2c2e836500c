// A repeating task for the screens: skipped while the previous run is still
// going or the page is hidden; errors are swallowed.
import { useEffect, useRef } from "react";

export interface PollingOptions {
  /** Runs once at start (default true). */
  runAtStart?: boolean;
  /** Runs once whenever the page becomes visible again (default false). */
  runOnVisible?: boolean;
  enabled?: boolean;
}

export function usePolling(task: () => unknown, intervalMs: number, options: PollingOptions = {}): void {
  const taskRef = useRef(task);
  useEffect(() => {
    taskRef.current = task;
  });
  const { runAtStart = true, runOnVisible = false, enabled = true } = options;

  useEffect(() => {
    if (!enabled) return;
    let running = false;
    let stopped = false;
    const run = async () => {
      if (running || stopped || document.visibilityState === "hidden") return;
      running = true;
      try {
        await taskRef.current();
      } catch {
        // A failed run keeps what the last good one produced.
      } finally {
        running = false;
      }
    };
    if (runAtStart) void run();
    const timer = setInterval(() => void run(), intervalMs);
    const onVisible = () => {
      if (document.visibilityState === "visible") void run();
    };
    if (runOnVisible) document.addEventListener("visibilitychange", onVisible);
    return () => {
      stopped = true;
      clearInterval(timer);
      if (runOnVisible) document.removeEventListener("visibilitychange", onVisible);
    };
  }, [intervalMs, runAtStart, runOnVisible, enabled]);
}
