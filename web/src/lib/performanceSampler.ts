// The page's own timings for the fleet heartbeat: the newest 60 samples of
// navigation, UI and cloud-request times, and counters of long tasks and
// script errors.
export const MAX_SAMPLES = 60;

export interface PerformanceSnapshot {
  uiLatencyP50: number | null;
  uiLatencyP95: number | null;
  navigationP95: number | null;
  apiP50: number | null;
  apiP95: number | null;
  longTaskCount: number;
  longestTaskMs: number | null;
  jsErrorCount: number;
  uptimeSeconds: number;
}

/** The nearest-rank percentile, to one decimal; null for no samples. */
export function percentile(samples: readonly number[], p: number): number | null {
  if (samples.length === 0) return null;
  const sorted = [...samples].sort((a, b) => a - b);
  const n = sorted.length;
  const index = Math.min(n - 1, Math.max(0, Math.ceil((p / 100) * n) - 1));
  return Math.round(sorted[index] * 10) / 10;
}

function push(series: number[], ms: number): void {
  if (!Number.isFinite(ms) || ms < 0) return;
  series.push(ms);
  if (series.length > MAX_SAMPLES) series.splice(0, series.length - MAX_SAMPLES);
}

export class PerformanceSampler {
  private readonly navigation: number[] = [];
  private readonly ui: number[] = [];
  private readonly api: number[] = [];
  private longTasks = 0;
  private longestTask = 0;
  private jsErrors = 0;

  constructor(private readonly startedAt: number = Date.now()) {}

  noteApi(ms: number): void {
    push(this.api, ms);
  }

  noteNavigation(ms: number): void {
    push(this.navigation, ms);
    push(this.ui, ms);
  }

  noteLongTask(ms: number): void {
    if (!Number.isFinite(ms) || ms < 0) return;
    this.longTasks += 1;
    this.longestTask = Math.max(this.longestTask, ms);
  }

  noteJsError(): void {
    this.jsErrors += 1;
  }

  apiSamples(): readonly number[] {
    return this.api;
  }

  snapshot(now: number = Date.now()): PerformanceSnapshot {
    return {
      uiLatencyP50: percentile(this.ui, 50),
      uiLatencyP95: percentile(this.ui, 95),
      navigationP95: percentile(this.navigation, 95),
      apiP50: percentile(this.api, 50),
      apiP95: percentile(this.api, 95),
      longTaskCount: this.longTasks,
      longestTaskMs: this.longestTask === 0 ? null : this.longestTask,
      jsErrorCount: this.jsErrors,
      uptimeSeconds: Math.floor((now - this.startedAt) / 1000),
    };
  }

  /** Counts script errors, unhandled rejections and long tasks; answers the remover. */
  installBrowserObservers(): () => void {
    const onError = () => this.noteJsError();
    window.addEventListener("error", onError);
    window.addEventListener("unhandledrejection", onError);
    let observer: PerformanceObserver | null = null;
    try {
      if (typeof PerformanceObserver !== "undefined") {
        observer = new PerformanceObserver((list) => {
          for (const entry of list.getEntries()) this.noteLongTask(entry.duration);
        });
        observer.observe({ type: "longtask", buffered: true });
      }
    } catch {
      observer = null;
    }
    return () => {
      window.removeEventListener("error", onError);
      window.removeEventListener("unhandledrejection", onError);
      try {
        observer?.disconnect();
      } catch {
        // Already gone.
      }
    };
  }
}

export const performanceSampler = new PerformanceSampler();

const NAV_DIAG_KEY = "cvl:navDiag";

/** Times a screen switch to the second frame after it, only while `cvl:navDiag` is "1". */
export function timeNavigation(): void {
  try {
    if (localStorage.getItem(NAV_DIAG_KEY) !== "1") return;
  } catch {
    return;
  }
  const started = performance.now();
  requestAnimationFrame(() =>
    requestAnimationFrame(() => performanceSampler.noteNavigation(performance.now() - started)),
  );
}
