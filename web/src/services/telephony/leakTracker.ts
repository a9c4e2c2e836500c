// Counts what the communication service holds on to (listeners, timers,
// remembered objects) and warns when a count passes its limit.
import { serviceLog, type ServiceLog } from "./serviceLog";

export const LEAK_LIMITS = { listeners: 200, timers: 50, trackedObjects: 500 } as const;
export const LEAK_WARNING_LIMIT = 50;

export type LeakKind = keyof typeof LEAK_LIMITS;

export interface LeakSnapshot {
  listeners: number;
  timers: number;
  trackedObjects: number;
  warnings: string[];
  checkedAt: string | null;
}

export class LeakTracker {
  private warnings: string[] = [];
  private last: Omit<LeakSnapshot, "warnings"> = {
    listeners: 0,
    timers: 0,
    trackedObjects: 0,
    checkedAt: null,
  };

  constructor(
    private readonly counts: { [K in LeakKind]: () => number },
    private readonly log: ServiceLog = serviceLog,
    private readonly limits: { [K in LeakKind]: number } = LEAK_LIMITS,
  ) {}

  check(): LeakSnapshot {
    const now: Omit<LeakSnapshot, "warnings"> = {
      listeners: 0,
      timers: 0,
      trackedObjects: 0,
      checkedAt: new Date().toISOString(),
    };
    for (const kind of Object.keys(this.limits) as LeakKind[]) {
      let n: number;
      try {
        n = this.counts[kind]();
      } catch {
        n = 0;
      }
      now[kind] = n;
      if (n > this.limits[kind]) {
        const text = "Possible leak: " + kind + "=" + n + " > max=" + this.limits[kind];
        this.warnings.push(text);
        if (this.warnings.length > LEAK_WARNING_LIMIT)
          this.warnings.splice(0, this.warnings.length - LEAK_WARNING_LIMIT);
        this.log.warn("hardening.memory_leak", { text, kind, count: n, max: this.limits[kind] });
      }
    }
    this.last = now;
    return this.snapshot();
  }

  snapshot(): LeakSnapshot {
    return { ...this.last, warnings: [...this.warnings] };
  }
}
