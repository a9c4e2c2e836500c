// The station's call history: every incoming, outgoing, missed and ended
// call, newest first, at most 2,000, in local storage.
import { csvText, saveCsvFile } from "../files/csv";
import { callEventHub as defaultHub, type CallEventHub, type Unsubscribe } from "./callEventHub";
import { lookupCaller, type CallerCustomer } from "./callerLookup";
import { errorText, serviceLog, type ServiceLog } from "./serviceLog";
import {
  CALL_HISTORY_KEY,
  CALL_HISTORY_LIMIT,
  type CallEvent,
  type CallHistoryEntry,
  type CallKind,
} from "./types";

export const CALL_HISTORY_CSV_HEADER = [
  "Time",
  "Kind",
  "Phone",
  "Customer",
  "Provider",
  "Extension",
  "DurationSeconds",
  "CallId",
] as const;

export interface CallHistoryQuery {
  kind?: CallKind | "all";
  providerId?: string;
  search?: string;
  /** ISO time or a bare date (the start of that day). */
  from?: string;
  /** ISO time or a bare date (the end of that day). */
  to?: string;
}

export interface CallHistoryOptions {
  hub?: CallEventHub;
  lookup?: (tenantId: string, phoneNumber: string) => Promise<CallerCustomer | null>;
  providerName?: (providerId: string) => string;
  log?: ServiceLog;
  limit?: number;
}

const BARE_DATE = /^\d{4}-\d{2}-\d{2}$/;

function isEntry(value: unknown): value is CallHistoryEntry {
  return (
    value !== null &&
    typeof value === "object" &&
    typeof (value as CallHistoryEntry).id === "string" &&
    typeof (value as CallHistoryEntry).time === "string"
  );
}

function randomHex8(): string {
  const bytes = new Uint8Array(4);
  crypto.getRandomValues(bytes);
  return Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("");
}

function kindOf(event: CallEvent): CallKind {
  if (event.state === "missed") return "missed";
  return event.direction === "outbound" ? "outgoing" : "incoming";
}

function wholeSeconds(value: unknown): number {
  const n = Number(value);
  return Number.isFinite(n) && n > 0 ? Math.floor(n) : 0;
}

/** The entry's file name for a day: "call-history-YYYY-MM-DD.csv". */
export function callHistoryFileName(day: Date = new Date()): string {
  return "call-history-" + day.toISOString().slice(0, 10) + ".csv";
}

export function filterHistory(
  entries: readonly CallHistoryEntry[],
  query: CallHistoryQuery = {},
): CallHistoryEntry[] {
  const from = query.from ? (BARE_DATE.test(query.from) ? query.from + "T00:00:00.000Z" : query.from) : null;
  const to = query.to ? (BARE_DATE.test(query.to) ? query.to + "T23:59:59.999Z" : query.to) : null;
  const search = (query.search ?? "").trim().toLowerCase();
  return entries.filter((e) => {
    if (query.kind && query.kind !== "all" && e.kind !== query.kind) return false;
    if (query.providerId && query.providerId !== "all" && e.providerId !== query.providerId) return false;
    if (from && e.time < from) return false;
    if (to && e.time > to) return false;
    if (search === "") return true;
    return [
      e.phoneNumber,
      e.customerName,
      e.customerId,
      e.extension,
      e.providerId,
      e.providerName,
      e.kind,
    ].some((v) => typeof v === "string" && v.toLowerCase().includes(search));
  });
}

export function historyCsv(entries: readonly CallHistoryEntry[]): string {
  return csvText(
    [
      CALL_HISTORY_CSV_HEADER,
      ...entries.map((e) => [
        e.time,
        e.kind,
        e.phoneNumber,
        e.customerName ?? "",
        e.providerName,
        e.extension ?? "",
        e.durationSeconds,
        e.callId,
      ]),
    ],
    "needed",
  );
}

export class CallHistoryService {
  private tenantId: string | null = null;
  private unsubscribes: Unsubscribe[] = [];
  private readonly hub: CallEventHub;
  private readonly lookup: (tenantId: string, phoneNumber: string) => Promise<CallerCustomer | null>;
  private readonly providerName: (providerId: string) => string;
  private readonly log: ServiceLog;
  private readonly limit: number;

  constructor(options: CallHistoryOptions = {}) {
    this.hub = options.hub ?? defaultHub;
    this.lookup = options.lookup ?? ((tenantId, phone) => lookupCaller(tenantId, phone));
    this.providerName = options.providerName ?? ((id) => id);
    this.log = options.log ?? serviceLog;
    this.limit = options.limit ?? CALL_HISTORY_LIMIT;
  }

  /** Newest first. */
  list(): CallHistoryEntry[] {
    try {
      const parsed: unknown = JSON.parse(localStorage.getItem(CALL_HISTORY_KEY) ?? "[]");
      return Array.isArray(parsed) ? parsed.filter(isEntry) : [];
    } catch {
      return [];
    }
  }

  query(query: CallHistoryQuery = {}): CallHistoryEntry[] {
    return filterHistory(this.list(), query);
  }

  /** Stores the call: the entry with the same call id is updated in place, else the new one goes first. */
  async record(event: CallEvent): Promise<CallHistoryEntry | null> {
    try {
      let customer: CallerCustomer | null = null;
      if (this.tenantId) {
        try {
          customer = await this.lookup(this.tenantId, event.phoneNumber);
        } catch {
          customer = null;
        }
      }
      const extension = typeof event.metadata?.extension === "string" ? event.metadata.extension.trim() : "";
      const time = event.occurredAt || new Date().toISOString();
      const entry: CallHistoryEntry = {
        id: "ch-" + Date.now() + "-" + randomHex8(),
        kind: kindOf(event),
        phoneNumber: event.phoneNumber,
        callId: event.callId,
        providerId: event.providerId,
        providerName: this.providerName(event.providerId),
        time,
        durationSeconds: wholeSeconds(event.metadata?.durationSeconds),
      };
      const name = customer?.name || event.displayName;
      if (customer?.id) entry.customerId = customer.id;
      if (name) entry.customerName = name;
      if (extension !== "") entry.extension = extension;
      if (event.state === "ended" || event.state === "missed") entry.endedAt = time;
      return this.store(entry);
    } catch (error) {
      this.log.error("history.record_failed", { error: errorText(error) });
      return null;
    }
  }

  clear(): void {
    this.save([]);
  }

  exportCsv(entries: readonly CallHistoryEntry[] = this.list()): string {
    return historyCsv(entries);
  }

  async downloadCsv(entries?: readonly CallHistoryEntry[]): Promise<void> {
    await saveCsvFile(this.exportCsv(entries), callHistoryFileName());
  }

  setTenantId(tenantId: string | null): void {
    this.tenantId = tenantId || null;
  }

  startListening(): void {
    if (this.unsubscribes.length > 0) return;
    const record = (event: CallEvent) => void this.record(event);
    this.unsubscribes = [
      this.hub.onIncomingCall(record),
      this.hub.onOutgoingCall(record),
      this.hub.onCallEnded(record),
      this.hub.onCallUpdated((event) => {
        if (event.state === "missed" || event.state === "ended" || event.state === "answered") record(event);
      }),
    ];
  }

  stopListening(): void {
    for (const unsubscribe of this.unsubscribes) unsubscribe();
    this.unsubscribes = [];
  }

  // An update keeps the entry's id and when the call began, and what the
  // update does not know (a customer the lookup found at ringing, say).
  private store(entry: CallHistoryEntry): CallHistoryEntry {
    const entries = this.list();
    const index = entries.findIndex(
      (e) => e.id === entry.id || (entry.callId !== "" && e.callId === entry.callId),
    );
    let stored: CallHistoryEntry;
    if (index >= 0) {
      const before = entries[index];
      stored = {
        ...before,
        ...entry,
        id: before.id,
        time: before.time,
        // A call that rang and was answered stays incoming when it ends.
        kind: entry.kind === "missed" ? "missed" : before.kind === "missed" ? "missed" : entry.kind,
        customerId: entry.customerId ?? before.customerId,
        customerName: entry.customerName ?? before.customerName,
        extension: entry.extension ?? before.extension,
        durationSeconds: entry.durationSeconds || before.durationSeconds,
      };
      for (const key of ["customerId", "customerName", "extension", "endedAt"] as const)
        if (stored[key] === undefined) delete stored[key];
      entries[index] = stored;
    } else {
      stored = entry;
      entries.unshift(entry);
      if (entries.length > this.limit) entries.length = this.limit;
    }
    this.save(entries);
    return stored;
  }

  private save(entries: CallHistoryEntry[]): void {
    try {
      localStorage.setItem(CALL_HISTORY_KEY, JSON.stringify(entries));
    } catch {
      // a full or switched-off storage loses only this write
    }
  }
}
