// Incoming calls on their way to the listeners: a call seen in the last
// minute (a retransmitted INVITE, a poll that reports it again) is dropped,
// and the rest are delivered on the next turn of the event loop, in order.
import { errorText, serviceLog, type ServiceLog } from "./serviceLog";
import type { CallEvent } from "./types";

export const DUPLICATE_WINDOW_MS = 60_000;

export interface IncomingCallQueueOptions {
  deliver(event: CallEvent): void;
  windowMs?: number;
  now?: () => number;
  log?: ServiceLog;
}

export function callKey(event: Pick<CallEvent, "callId" | "phoneNumber" | "occurredAt">): string {
  return event.callId ? event.callId : event.phoneNumber + ":" + event.occurredAt;
}

export class IncomingCallQueue {
  private readonly seen = new Map<string, number>();
  private queued: CallEvent[] = [];
  private timer: ReturnType<typeof setTimeout> | null = null;
  private readonly windowMs: number;
  private readonly now: () => number;
  private readonly log: ServiceLog;

  constructor(private readonly options: IncomingCallQueueOptions) {
    this.windowMs = options.windowMs ?? DUPLICATE_WINDOW_MS;
    this.now = options.now ?? Date.now;
    this.log = options.log ?? serviceLog;
  }

  /** False when the call was dropped as a duplicate. */
  push(event: CallEvent): boolean {
    const now = this.now();
    for (const [key, at] of this.seen) if (now - at >= this.windowMs) this.seen.delete(key);
    const key = callKey(event);
    if (this.seen.has(key)) {
      this.log.info("invite.duplicate_rejected", { key });
      return false;
    }
    this.seen.set(key, now);
    this.queued.push(event);
    if (this.timer === null) this.timer = setTimeout(() => this.flush(), 0);
    return true;
  }

  /** Calls remembered or waiting (the leak tracker counts them). */
  get size(): number {
    return this.seen.size + this.queued.length;
  }

  clear(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
    this.queued = [];
    this.seen.clear();
  }

  private flush(): void {
    this.timer = null;
    const batch = this.queued;
    this.queued = [];
    for (const event of batch) {
      try {
        this.options.deliver(event);
      } catch (error) {
        this.log.error("invite.handler_failed", { callId: event.callId, error: errorText(error) });
      }
    }
  }
}
