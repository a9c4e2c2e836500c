// The communication service's own log: the last 200 entries in memory, for
// the communication screen and for diagnosing a station on the phone.
import type { LogLevel, ServiceLogEntry } from "./types";

export const SERVICE_LOG_LIMIT = 200;

type LogListener = (entry: ServiceLogEntry) => void;

export class ServiceLog {
  private entries: ServiceLogEntry[] = [];
  private listeners = new Set<LogListener>();

  constructor(private readonly limit = SERVICE_LOG_LIMIT) {}

  write(
    level: LogLevel,
    message: string,
    data?: unknown,
    context: { correlationId?: string; op?: string } = {},
  ): ServiceLogEntry {
    const entry: ServiceLogEntry = { level, message, at: new Date().toISOString() };
    if (data !== undefined) entry.data = data;
    if (context.correlationId) entry.correlationId = context.correlationId;
    if (context.op) entry.op = context.op;
    this.entries.push(entry);
    if (this.entries.length > this.limit) this.entries.splice(0, this.entries.length - this.limit);
    for (const listener of [...this.listeners]) {
      try {
        listener(entry);
      } catch {
        // a log reader cannot stop the log
      }
    }
    return entry;
  }

  debug(message: string, data?: unknown, context?: { correlationId?: string; op?: string }) {
    return this.write("debug", message, data, context);
  }
  info(message: string, data?: unknown, context?: { correlationId?: string; op?: string }) {
    return this.write("info", message, data, context);
  }
  warn(message: string, data?: unknown, context?: { correlationId?: string; op?: string }) {
    return this.write("warn", message, data, context);
  }
  error(message: string, data?: unknown, context?: { correlationId?: string; op?: string }) {
    return this.write("error", message, data, context);
  }

  /** Oldest first. */
  list(): ServiceLogEntry[] {
    return [...this.entries];
  }

  clear(): void {
    this.entries = [];
  }

  subscribe(listener: LogListener): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }
}

/** An error's text for a log entry or an event. */
export function errorText(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (typeof error === "string") return error;
  try {
    return JSON.stringify(error) ?? String(error);
  } catch {
    return String(error);
  }
}

/** The page's one communication log. */
export const serviceLog = new ServiceLog();
