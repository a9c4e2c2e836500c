// The order board's rules: phases, source labels, the four sources folded
// into one list, and the two columns.
import { isInBusinessDay, type DailyResetRule } from "../../services/service-day/businessDay";

export type BoardPhase = "pending" | "preparing" | "ready" | "completed";

export interface BoardItem {
  product_id: unknown;
  product_name: string;
  quantity: number;
  price: number;
  special_instructions: unknown;
  modifiers: unknown;
}

export interface BoardOrder {
  id: string;
  order_number: string;
  table_number: number | string;
  customer_name: string;
  staff_member: string;
  items: BoardItem[];
  total_amount: number;
  status: BoardPhase;
  order_type: string;
  source: string;
  created_at: string;
  updated_at: string;
}

type Rec = Record<string, unknown>;
const str = (v: unknown): string => (v === undefined || v === null ? "" : String(v));

export const READY_SHOWN_MS = 20 * 60000;
const FINISHED = ["served", "completed", "cancelled", "delivered"];

export function toBoardPhase(status: unknown): BoardPhase {
  const s = str(status).toLowerCase() || "pending";
  if (FINISHED.includes(s)) return "completed";
  if (s === "ready") return "ready";
  if (s === "preparing" || s === "confirmed") return "preparing";
  return "pending";
}

export function isFinished(status: unknown): boolean {
  return FINISHED.includes(str(status).toLowerCase());
}

const SOURCE_KEYS: Record<string, string> = {
  staff: "staff",
  mobile: "staff",
  waiter: "staff",
  tables: "tables",
  pos: "pos",
  kiosk: "kiosk",
  website: "website",
  online: "website",
};
const SOURCE_NAMES: Record<string, string> = {
  woocommerce: "WooCommerce",
  uber_eats: "Uber Eats",
  deliveroo: "Deliveroo",
  just_eat: "Just Eat",
};

/** The label of an order's source: a dictionary key ("sources.*"), a fixed name, or null. */
export function sourceLabel(
  order: Pick<BoardOrder, "source" | "order_type" | "table_number">,
): { key: string } | { text: string } | null {
  const source = str(order.source).toLowerCase();
  if (source) {
    if (SOURCE_KEYS[source]) return { key: SOURCE_KEYS[source] };
    if (SOURCE_NAMES[source]) return { text: SOURCE_NAMES[source] };
    const raw = str(order.source);
    return { text: (raw.charAt(0).toUpperCase() + raw.slice(1)).replace(/_/g, " ") };
  }
  const type = str(order.order_type).toLowerCase();
  if (type === "dine_in" && order.table_number) return { key: "staff" };
  if (type === "online") return { key: "website" };
  if (type === "takeaway") return { key: "takeaway" };
  if (type === "delivery") return { key: "delivery" };
  return null;
}

function items(raw: unknown): BoardItem[] {
  return (Array.isArray(raw) ? (raw as Rec[]) : []).map((i) => ({
    product_id: i.product_id,
    product_name: str(i.product_name) || str(i.name) || "Item " + str(i.product_id),
    quantity: Number(i.quantity) || 1,
    price: Number(i.unit_price ?? i.price) || 0,
    special_instructions: i.special_instructions ?? i.notes,
    modifiers: i.modifiers,
  }));
}

/** A cloud, hub or LAN order in the board's shape. */
export function toBoardOrder(raw: unknown, now: Date = new Date()): BoardOrder {
  const o = (typeof raw === "object" && raw !== null ? raw : {}) as Rec;
  const created = str(o.created_at ?? o.createdAt) || now.toISOString();
  return {
    id: str(o.id),
    order_number: str(o.order_number ?? o.orderNumber),
    table_number: (o.table_number ?? o.tableNumber ?? 0) as number | string,
    customer_name: str(o.customer_name ?? o.customerName),
    staff_member: str(o.staff_member ?? o.staffMember),
    items: items(o.items),
    total_amount: Number(o.total_amount ?? o.totalAmount ?? o.total) || 0,
    status: toBoardPhase(o.status),
    order_type: str(o.order_type ?? o.orderType) || "dine_in",
    source: str(o.source),
    created_at: created,
    updated_at: str(o.updated_at ?? o.updatedAt) || created,
  };
}

export interface BoardSources {
  cloud: BoardOrder[];
  hub: BoardOrder[];
  lan: BoardOrder[];
  overrides: ReadonlyMap<string, BoardPhase>;
}

export interface BoardOptions {
  dailyReset?: DailyResetRule | null;
  timezone?: string;
  now?: Date;
}

/** Cloud, then hub, then LAN orders; each id once, the hub's phase winning; finished ones left out. */
export function buildBoard(sources: BoardSources, options: BoardOptions = {}): BoardOrder[] {
  const now = options.now ?? new Date();
  const cloud = options.dailyReset?.enabled
    ? sources.cloud.filter((o) => isInBusinessDay(o.created_at, options.dailyReset, options.timezone, now))
    : sources.cloud;
  const seen = new Set<string>();
  const out: BoardOrder[] = [];
  for (const o of [...cloud, ...sources.hub, ...sources.lan]) {
    if (seen.has(o.id)) continue;
    seen.add(o.id);
    const status = sources.overrides.get(o.id) ?? o.status;
    if (status !== "completed") out.push({ ...o, status });
  }
  return out;
}

/** When each ready order became ready, as far as this screen knows. */
export interface ReadyClock {
  /** Ready signals from the hub or the LAN: the moment they came. */
  signalled: ReadonlyMap<string, number>;
  /** The first board build that saw the order ready. */
  firstSeen: ReadonlyMap<string, number>;
}

function readyAt(o: BoardOrder, clock: ReadyClock): number {
  const signalled = clock.signalled.get(o.id);
  if (signalled !== undefined) return signalled;
  // A real update time says when it became ready; mapped cloud orders carry
  // their creation time there, which says nothing about it.
  if (o.updated_at && o.updated_at !== o.created_at) return Date.parse(o.updated_at);
  return clock.firstSeen.get(o.id) ?? Date.parse(o.updated_at || o.created_at);
}

/** The two columns; a ready order stays 20 minutes after it became ready. */
export function boardColumns(
  board: BoardOrder[],
  clock: ReadyClock,
  now: Date = new Date(),
): { ready: BoardOrder[]; preparing: BoardOrder[] } {
  const ready: BoardOrder[] = [];
  const preparing: BoardOrder[] = [];
  for (const o of board) {
    if (o.status === "pending" || o.status === "preparing") preparing.push(o);
    else if (o.status === "ready") {
      const since = readyAt(o, clock);
      if (!Number.isFinite(since) || now.getTime() - since <= READY_SHOWN_MS) ready.push(o);
    }
  }
  return { ready, preparing };
}

/** Records the first build that saw each order ready; forgets orders no longer ready. */
export function trackFirstSeenReady(board: BoardOrder[], firstSeen: Map<string, number>, now: number): void {
  const ready = new Set(board.filter((o) => o.status === "ready").map((o) => o.id));
  for (const id of [...firstSeen.keys()]) if (!ready.has(id)) firstSeen.delete(id);
  for (const id of ready) if (!firstSeen.has(id)) firstSeen.set(id, now);
}

/** How long the board shows one page of a column that holds more than fits. */
export const BOARD_PAGE_MS = 8000;

/** A card's place in its column's list, in pixels from the list's top. */
export interface CardBox {
  top: number;
  bottom: number;
}

export interface BoardPages {
  /** Where each page begins, from the list's top. */
  starts: number[];
  /** The page of each card, in the cards' order. */
  pageOf: number[];
}

/**
 * A column's cards split into pages of `height`: a page begins at a row of
 * cards and takes the rows that end inside it, so no card is cut in half; a
 * row taller than the list still gets a page of its own. Cards of one row
 * share their top.
 */
export function boardPages(boxes: readonly CardBox[], height: number): BoardPages {
  const pageOf: number[] = [];
  const starts = [boxes.length > 0 ? boxes[0].top : 0];
  if (!(height > 0)) return { starts, pageOf: boxes.map(() => 0) };
  let i = 0;
  while (i < boxes.length) {
    const top = boxes[i].top;
    let end = i;
    let bottom = boxes[i].bottom;
    while (end + 1 < boxes.length && Math.abs(boxes[end + 1].top - top) < 1) {
      end += 1;
      bottom = Math.max(bottom, boxes[end].bottom);
    }
    const start = starts[starts.length - 1];
    if (bottom - start > height + 0.5 && top > start) starts.push(top);
    for (let k = i; k <= end; k++) pageOf.push(starts.length - 1);
    i = end + 1;
  }
  return { starts, pageOf };
}
