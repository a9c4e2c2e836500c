// The page's local log buffer: the newest 1000 entries of the last day in
// local storage, written shortly after a change and at once when the page
// unloads. Entries older than a day go whenever the buffer is read or written.
export const LOG_BUFFER_KEY = "cvl_logs_buffer_v1";
export const MAX_LOG_ENTRIES = 1000;
export const WRITE_DELAY_MS = 2000;
const DAY_MS = 24 * 60 * 60 * 1000;

export type LogLevel = "info" | "warn" | "error";

export interface LogEntry {
  level: LogLevel;
  message: string;
  timestamp: string;
  context?: Record<string, unknown>;
}

export class Logger {
  private entries: LogEntry[] | null = null;
  private timer: ReturnType<typeof setTimeout> | null = null;
  private unloadHooked = false;

  constructor(private readonly now: () => number = () => Date.now()) {}

  private list(): LogEntry[] {
    if (this.entries === null) {
      try {
        const parsed: unknown = JSON.parse(localStorage.getItem(LOG_BUFFER_KEY) ?? "[]");
        this.entries = Array.isArray(parsed) ? this.fresh(parsed as LogEntry[]) : [];
      } catch {
        this.entries = [];
      }
    }
    return this.entries;
  }

  private fresh(list: LogEntry[]): LogEntry[] {
    const cutoff = this.now() - DAY_MS;
    return list.filter((e) => !(Date.parse(e?.timestamp) < cutoff));
  }

  debug(): void {
    // Debug lines are not kept.
  }

  info(message: string, context?: Record<string, unknown>): void {
    this.append("info", message, context);
  }

  warn(message: string, context?: Record<string, unknown>): void {
    this.append("warn", message, context);
  }

  error(message: string, error?: unknown, context?: Record<string, unknown>): void {
    const detail: Record<string, unknown> = { ...context };
    if (error instanceof Error) {
      detail.errorName = error.name;
      detail.errorMessage = error.message;
      detail.errorStack = error.stack;
    } else if (error !== undefined) {
      detail.error = error;
    }
    this.append("error", message, Object.keys(detail).length > 0 ? detail : undefined);
  }

  getEntries(): readonly LogEntry[] {
    this.entries = this.fresh(this.list());
    return this.entries;
  }

  /** Drops entries older than a day. */
  prune(): void {
    this.entries = this.fresh(this.list());
    this.scheduleWrite();
  }

  /** Writes the buffer now. */
  flush(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
    if (this.entries === null) return;
    try {
      this.entries = this.fresh(this.entries);
      localStorage.setItem(LOG_BUFFER_KEY, JSON.stringify(this.entries));
    } catch {
      // A full storage loses the log, never the screen.
    }
  }

  private append(level: LogLevel, message: string, context?: Record<string, unknown>): void {
    try {
      const list = this.list();
      const entry: LogEntry = { level, message, timestamp: new Date(this.now()).toISOString() };
      if (context !== undefined) entry.context = context;
      list.push(entry);
      if (list.length > MAX_LOG_ENTRIES) list.splice(0, list.length - MAX_LOG_ENTRIES);
      this.scheduleWrite();
    } catch {
      // Logging never disturbs the caller.
    }
  }

  private scheduleWrite(): void {
    if (!this.unloadHooked && typeof window !== "undefined") {
      this.unloadHooked = true;
      window.addEventListener("beforeunload", () => this.flush());
    }
    if (this.timer !== null) return;
    this.timer = setTimeout(() => this.flush(), WRITE_DELAY_MS);
  }
}

export const logger = new Logger();
