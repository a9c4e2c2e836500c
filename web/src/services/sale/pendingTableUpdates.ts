// Table states the cloud has not taken yet: kept in local storage before they
// are sent, sent again until the cloud answers, and laid over the tables the
// screens show meanwhile, so a table seated in an outage shows as seated.
import type { JsonObject } from "../../lib/jsonValues";
import { tableService } from "../tables/tableService";
import { announceKeptUpdateSent } from "./pendingOrderUpdates";

export const PENDING_TABLE_UPDATES_KEY = "cvl_pending_table_updates";
const FLUSH_INTERVAL_MS = 15000;

export interface PendingTableUpdate {
  tenantId: string;
  tableId: string;
  status: string;
  extra: JsonObject;
  keptAt: string;
}

export interface TableUpdateSender {
  send(update: PendingTableUpdate): Promise<unknown>;
}

const defaultSender: TableUpdateSender = {
  send: (u) => tableService.updateStatus(u.tenantId, u.tableId, u.status, u.extra),
};

export function readPendingTableUpdates(): PendingTableUpdate[] {
  try {
    const parsed: unknown = JSON.parse(localStorage.getItem(PENDING_TABLE_UPDATES_KEY) ?? "[]");
    return Array.isArray(parsed)
      ? parsed.filter(
          (u): u is PendingTableUpdate =>
            !!u && typeof u === "object" && typeof u.tableId === "string" && typeof u.status === "string",
        )
      : [];
  } catch {
    return [];
  }
}

function writePending(list: readonly PendingTableUpdate[]): void {
  try {
    if (list.length === 0) localStorage.removeItem(PENDING_TABLE_UPDATES_KEY);
    else localStorage.setItem(PENDING_TABLE_UPDATES_KEY, JSON.stringify(list));
  } catch {
    // A full storage: the update is lost only if the page closes before it is sent.
  }
}

const same = (a: PendingTableUpdate, b: PendingTableUpdate) =>
  a.tableId === b.tableId && a.tenantId === b.tenantId;

/** Drops this copy only: a newer state kept meanwhile for the table stays to be sent. */
function drop(update: PendingTableUpdate): void {
  writePending(readPendingTableUpdates().filter((u) => !(same(u, update) && u.keptAt === update.keptAt)));
}

let timer: ReturnType<typeof setInterval> | null = null;
let onOnline: (() => void) | null = null;
let flushing: Promise<number> | null = null;

/** Tries again every interval and whenever the connection returns, until nothing is kept. */
function startRetrying(sender: TableUpdateSender): void {
  if (timer !== null || typeof window === "undefined") return;
  const run = () => void flushOnce(sender).catch(() => undefined);
  timer = setInterval(run, FLUSH_INTERVAL_MS);
  onOnline = run;
  window.addEventListener("online", run);
}

function stopRetrying(): void {
  if (timer !== null) clearInterval(timer);
  if (onOnline) window.removeEventListener("online", onOnline);
  timer = null;
  onOnline = null;
}

/** Sends every kept state; answers how many went. */
export async function flushPendingTableUpdates(sender: TableUpdateSender = defaultSender): Promise<number> {
  let sent = 0;
  for (const update of readPendingTableUpdates()) {
    try {
      await sender.send(update);
    } catch {
      continue;
    }
    sent++;
    drop(update);
  }
  if (readPendingTableUpdates().length === 0) stopRetrying();
  if (sent > 0) announceKeptUpdateSent();
  return sent;
}

function flushOnce(sender: TableUpdateSender): Promise<number> {
  if (!flushing) flushing = flushPendingTableUpdates(sender).finally(() => (flushing = null));
  return flushing;
}

/** Keeps the table's new state, then sends it; later tries run on a timer until the cloud answers. */
export async function recordTableUpdate(
  update: Omit<PendingTableUpdate, "keptAt">,
  sender: TableUpdateSender = defaultSender,
): Promise<"sent" | "kept"> {
  const full: PendingTableUpdate = { ...update, keptAt: new Date().toISOString() };
  writePending([...readPendingTableUpdates().filter((u) => !same(u, full)), full]);
  try {
    await sender.send(full);
    drop(full);
    return "sent";
  } catch {
    startRetrying(sender);
    return "kept";
  }
}

/** Starts the timer for states kept before a reload; call once the page is signed in. */
export function resumePendingTableUpdates(): void {
  if (readPendingTableUpdates().length > 0) startRetrying(defaultSender);
}

/** The tables as they will be once the kept states reach the cloud. */
export function withPendingTableStates<T extends { id: string; status: string }>(
  tenantId: string,
  tables: readonly T[],
): T[] {
  const pending = readPendingTableUpdates().filter((u) => u.tenantId === tenantId);
  if (pending.length === 0) return [...tables];
  return tables.map((table) => {
    const kept = pending.find((u) => u.tableId === table.id);
    return kept ? { ...table, status: kept.status } : table;
  });
}
