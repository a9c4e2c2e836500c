// Order updates the cloud has not taken yet: a payment marked on an order the
// outbox still holds under its local id, or a status change that failed. They
// are kept in local storage and sent once the cloud knows the order, so a
// paid sale never goes back to unpaid because the network was away.
import type { JsonObject } from "../../lib/jsonValues";
import { cloudOrderIdFor } from "../orders/offlineOrderIdMap";
import { updateOrderStatus } from "../orders/updateOrderStatus";

export const PENDING_ORDER_UPDATES_KEY = "cvl_pending_order_updates";
export const PENDING_FLUSH_INTERVAL_MS = 15000;
const MAX_KEPT = 200;
/** Fired when a kept order or table update reached the cloud, so the screens reload their lists. */
export const KEPT_UPDATE_SENT_EVENT = "cvl:kept-update-sent";

/** The kept copy was laid over the lists until now: a list loaded before it was sent is stale. */
export function announceKeptUpdateSent(): void {
  if (typeof window !== "undefined") window.dispatchEvent(new Event(KEPT_UPDATE_SENT_EVENT));
}

export interface PendingOrderUpdate {
  tenantId: string;
  orderId: string;
  /** The id is the outbox's local one: it is sent under the cloud id once the drain learnt it. */
  local: boolean;
  status: string;
  extra: JsonObject;
  keptAt: string;
}

export interface OrderUpdateSender {
  /** False on any failure; never throws. */
  send(tenantId: string, orderId: string, status: string, extra: JsonObject): Promise<boolean>;
  cloudIdFor(localId: string): string | undefined;
}

const defaultSender: OrderUpdateSender = { send: updateOrderStatus, cloudIdFor: cloudOrderIdFor };

export function readPendingOrderUpdates(): PendingOrderUpdate[] {
  try {
    const parsed: unknown = JSON.parse(localStorage.getItem(PENDING_ORDER_UPDATES_KEY) ?? "[]");
    return Array.isArray(parsed)
      ? parsed.filter(
          (u): u is PendingOrderUpdate =>
            !!u && typeof u === "object" && typeof u.orderId === "string" && typeof u.status === "string",
        )
      : [];
  } catch {
    return [];
  }
}

function writePending(list: readonly PendingOrderUpdate[]): void {
  try {
    if (list.length === 0) localStorage.removeItem(PENDING_ORDER_UPDATES_KEY);
    else localStorage.setItem(PENDING_ORDER_UPDATES_KEY, JSON.stringify(list.slice(-MAX_KEPT)));
  } catch {
    // A full storage: the update is lost only if the page closes before it is sent.
  }
}

function sameOrder(a: Pick<PendingOrderUpdate, "orderId" | "tenantId">, b: typeof a): boolean {
  return a.orderId === b.orderId && a.tenantId === b.tenantId;
}

/** Keeps one update per order: a later one (a cancel after a payment, say) replaces the earlier. */
export function keep(update: PendingOrderUpdate): void {
  writePending([...readPendingOrderUpdates().filter((u) => !sameOrder(u, update)), update]);
}

function targetId(update: PendingOrderUpdate, sender: OrderUpdateSender): string | undefined {
  return update.local ? sender.cloudIdFor(update.orderId) : update.orderId;
}

/**
 * Sends the update now when the cloud knows the order, else keeps it.
 * Answers "sent", or "kept" when it waits for the cloud.
 */
export async function recordOrderUpdate(
  update: Omit<PendingOrderUpdate, "keptAt">,
  sender: OrderUpdateSender = defaultSender,
): Promise<"sent" | "kept"> {
  const full: PendingOrderUpdate = { ...update, keptAt: new Date().toISOString() };
  const id = targetId(full, sender);
  if (id !== undefined && (await sender.send(full.tenantId, id, full.status, full.extra))) {
    // A newer attempt went through: an older kept copy must not be replayed over it.
    writePending(readPendingOrderUpdates().filter((u) => !sameOrder(u, full)));
    return "sent";
  }
  keep(full);
  return "kept";
}

/** Sends every kept update whose order the cloud knows; answers how many went. */
export async function flushPendingOrderUpdates(sender: OrderUpdateSender = defaultSender): Promise<number> {
  let sent = 0;
  for (const update of readPendingOrderUpdates()) {
    const id = targetId(update, sender);
    if (id === undefined) continue;
    if (!(await sender.send(update.tenantId, id, update.status, update.extra))) continue;
    sent++;
    // Only this copy goes: one kept meanwhile for the same order stays.
    writePending(
      readPendingOrderUpdates().filter((u) => !(sameOrder(u, update) && u.keptAt === update.keptAt)),
    );
  }
  if (sent > 0) announceKeptUpdateSent();
  return sent;
}

let flushing: Promise<number> | null = null;

function flushOnce(): Promise<number> {
  if (!flushing) flushing = flushPendingOrderUpdates().finally(() => (flushing = null));
  return flushing;
}

/** Flushes now, then every interval and whenever the connection returns; answers the stop function. */
export function startPendingOrderUpdates(intervalMs: number = PENDING_FLUSH_INTERVAL_MS): () => void {
  const run = () => void flushOnce().catch(() => undefined);
  run();
  const timer = setInterval(run, intervalMs);
  window.addEventListener("online", run);
  return () => {
    clearInterval(timer);
    window.removeEventListener("online", run);
  };
}
