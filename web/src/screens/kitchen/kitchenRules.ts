// The kitchen's pure rules: LAN order normalisation, the merge of the three
// feeds, new-order detection and the ticket texts. No timers, no storage.

export type KitchenOrder = Record<string, unknown> & { id: unknown; status?: unknown };
type Rec = Record<string, unknown>;

export const OPEN_STATUSES = ["pending", "preparing", "ready"] as const;
export const LAN_UPDATE_WINS_MS = 5000;
export const OPENING_QUIET_MS = 4000;

const str = (v: unknown): string => (v === undefined || v === null ? "" : String(v));
const firstText = (...values: unknown[]): string => {
  for (const v of values) if (typeof v === "string" && v !== "") return v;
  return "";
};

export function statusOf(order: { status?: unknown }): string {
  return str(order.status).toLowerCase() || "pending";
}

export function isGone(order: { status?: unknown }): boolean {
  const s = statusOf(order);
  return s === "cancelled" || s === "served";
}

export function orderKey(order: { id?: unknown; order_number?: unknown }): string {
  return str(order.id ?? order.order_number);
}

/** The note of an order: the first of its four note fields. */
export function orderNote(order: Rec): string {
  return firstText(order.notes, order.special_notes, order.customer_notes, order.description);
}

export function normaliseLanOrder(data: unknown, now: Date = new Date()): KitchenOrder {
  const o = (typeof data === "object" && data !== null ? data : {}) as Rec;
  const stamp = now.toISOString();
  const items = Array.isArray(o.items) ? (o.items as Rec[]) : [];
  return {
    id: o.id,
    order_number: o.order_number,
    table_number: o.table_number,
    customer_name: o.customer_name,
    customer_phone: o.customer_phone,
    customer_address: o.customer_address,
    items: items.map((item) => ({ ...item, product_name: item.product_name ?? item.name })),
    total: o.total ?? o.total_amount ?? 0,
    status: statusOf(o),
    source: o.source ?? "pos",
    order_type: o.order_type ?? o.orderType,
    notes: orderNote(o),
    special_notes: firstText(o.special_notes, o.notes),
    customer_notes: firstText(o.customer_notes),
    description: firstText(o.description),
    created_at: o.created_at ?? stamp,
    updated_at: o.updated_at ?? stamp,
  };
}

function isoTime(value: unknown, now: Date): string {
  const t = value === undefined || value === null || value === "" ? NaN : new Date(value as string).getTime();
  return Number.isFinite(t) ? new Date(t).toISOString() : now.toISOString();
}

function withIsoDates(order: KitchenOrder, now: Date): KitchenOrder {
  return { ...order, created_at: isoTime(order.created_at, now), updated_at: isoTime(order.updated_at, now) };
}

export const KEPT_LOCAL_FIELDS = [
  "status",
  "updated_at",
  "preparation_started_at",
  "estimated_preparation_time",
  "actual_preparation_time",
  "priority",
  "assigned_chef",
] as const;

/**
 * A status this screen gave an order that the cloud list does not show yet.
 * It outlives the order's card: a cancelled or served order leaves the board
 * at once but its change is held (and sent again) until the cloud agrees.
 */
export interface LocalChange {
  status: string;
  /** The kept fields of the order as this screen changed it. */
  fields: Record<string, unknown>;
  /** What the status update sends beside the status. */
  extra: Record<string, unknown>;
  /** Epoch ms of the change. */
  at: number;
  /** The cloud took the update. */
  sent: boolean;
  /** A cloud list has held the order since the change. */
  seen: boolean;
}

export const LOCAL_CHANGES_MAX = 200;
export const LOCAL_CHANGE_MAX_AGE_MS = 12 * 3600 * 1000;

/** A new change of an order to `status`; `fields` are taken from the changed order. */
export function localChange(
  changed: KitchenOrder,
  extra: Record<string, unknown>,
  inCloudList: boolean,
  now: number = Date.now(),
): LocalChange {
  const fields: Record<string, unknown> = {};
  for (const f of KEPT_LOCAL_FIELDS) if (changed[f] !== undefined) fields[f] = changed[f];
  return { status: statusOf(changed), fields, extra, at: now, sent: false, seen: inCloudList };
}

/** Changes older than 12 h go, then the oldest beyond 200. */
export function pruneLocalChanges(
  changes: ReadonlyMap<string, LocalChange>,
  now: number = Date.now(),
): Map<string, LocalChange> {
  const kept = [...changes].filter(([, c]) => now - c.at <= LOCAL_CHANGE_MAX_AGE_MS);
  kept.sort((a, b) => a[1].at - b[1].at);
  return new Map(kept.slice(Math.max(0, kept.length - LOCAL_CHANGES_MAX)));
}

/** Stored changes as read back: anything malformed is dropped. */
export function readLocalChangeRecords(value: unknown, now: number = Date.now()): Map<string, LocalChange> {
  const changes = new Map<string, LocalChange>();
  if (!Array.isArray(value)) return changes;
  for (const entry of value) {
    if (typeof entry !== "object" || entry === null) continue;
    const e = entry as Rec;
    if (typeof e.id !== "string" || e.id === "" || typeof e.status !== "string" || e.status === "") continue;
    if (typeof e.at !== "number" || !Number.isFinite(e.at)) continue;
    const obj = (v: unknown): Record<string, unknown> =>
      typeof v === "object" && v !== null && !Array.isArray(v) ? (v as Record<string, unknown>) : {};
    changes.set(e.id, {
      status: e.status.toLowerCase(),
      fields: obj(e.fields),
      extra: obj(e.extra),
      at: e.at,
      sent: e.sent === true,
      seen: e.seen === true,
    });
  }
  return pruneLocalChanges(changes, now);
}

export function localChangeRecords(changes: ReadonlyMap<string, LocalChange>): Rec[] {
  return [...changes].map(([id, c]) => ({ id, ...c }));
}

export interface MergeInput {
  cloud: KitchenOrder[] | undefined;
  loading: boolean;
  lan: KitchenOrder[];
  localChanges: ReadonlyMap<string, LocalChange>;
  displayed: KitchenOrder[];
  now?: Date;
}

export interface MergeResult {
  /** Undefined when the display stays as it is. */
  displayed: KitchenOrder[] | undefined;
  /** Ids whose change is settled: the cloud shows it, or the order left the cloud's list. */
  confirmed: string[];
  /** Ids whose order the cloud list holds, for changes not yet marked so. */
  seen: string[];
}

/** Settled changes: the cloud says the same, or the order it listed is gone from its list. */
function settledChanges(cloud: KitchenOrder[], localChanges: ReadonlyMap<string, LocalChange>) {
  const listed = new Map(cloud.map((o) => [str(o.id), statusOf(o)]));
  const confirmed: string[] = [];
  const seen: string[] = [];
  for (const [id, change] of localChanges) {
    const status = listed.get(id);
    if (status === undefined) {
      if (change.seen) confirmed.push(id);
    } else if (status === change.status) confirmed.push(id);
    else if (!change.seen) seen.push(id);
  }
  return { confirmed, seen };
}

/** The order with this screen's status and kept fields over the feed's. */
function withChange(order: KitchenOrder, change: LocalChange): KitchenOrder {
  const kept: KitchenOrder = { ...order };
  for (const f of KEPT_LOCAL_FIELDS) kept[f] = change.fields[f] ?? order[f];
  kept.status = change.status;
  return kept;
}

export function mergeKitchenOrders(input: MergeInput): MergeResult {
  const { cloud, loading, lan, localChanges, displayed } = input;
  const now = input.now ?? new Date();
  if (!cloud) return { displayed: undefined, confirmed: [], seen: [] };
  if (cloud.length === 0 && lan.length === 0) {
    if (loading) return { displayed: undefined, confirmed: [], seen: [] };
    if (displayed.length === 0) return { displayed: [], ...settledChanges(cloud, localChanges) };
  }
  const { confirmed, seen } = settledChanges(cloud, localChanges);
  const settled = new Set(confirmed);
  const byId = new Map<string, KitchenOrder>();
  for (const raw of cloud) {
    const order = withIsoDates(raw, now);
    const id = str(order.id);
    const change = settled.has(id) ? undefined : localChanges.get(id);
    byId.set(id, change ? withChange(order, change) : order);
  }
  for (const raw of lan) {
    const order = withIsoDates({ ...raw, status: statusOf(raw) }, now);
    if (isGone(order)) continue;
    const id = str(order.id);
    const change = settled.has(id) ? undefined : localChanges.get(id);
    // A copy of an order this screen closed is not shown again.
    if (change && isGone(change)) continue;
    const taken = byId.get(id);
    if (taken) {
      const newer =
        new Date(order.updated_at as string).getTime() - new Date(taken.updated_at as string).getTime();
      if (change) byId.set(id, withChange(order, change));
      else if (newer > LAN_UPDATE_WINS_MS) byId.set(id, order);
    } else {
      byId.set(id, change ? withChange(order, change) : order);
    }
  }
  const list = [...byId.values()].filter((o) => !isGone(o));
  list.sort(
    (a, b) => new Date(b.created_at as string).getTime() - new Date(a.created_at as string).getTime(),
  );
  return { displayed: list, confirmed, seen };
}

export interface DetectionInput {
  displayed: KitchenOrder[];
  known: ReadonlySet<string>;
  /** First pass after the cloud list loaded, or within 4 s of opening. */
  quiet: boolean;
}

export interface DetectionResult {
  known: Set<string>;
  /** Ids to count as printed without printing (the quiet pass). */
  markPrinted: string[];
  alarm: "stop" | { start: string } | "keep";
  /** New pending orders, for notifications. */
  newPending: KitchenOrder[];
  /** New orders of any status, candidates for the automatic kitchen ticket. */
  toPrint: KitchenOrder[];
}

export function detectNewOrders({ displayed, known, quiet }: DetectionInput): DetectionResult {
  const ids = new Set(displayed.map(orderKey));
  const anyPending = displayed.some((o) => statusOf(o) === "pending");
  if (quiet) {
    return {
      known: ids,
      markPrinted: [...ids],
      alarm: anyPending ? "keep" : "stop",
      newPending: [],
      toPrint: [],
    };
  }
  if (displayed.length === 0 || !anyPending) {
    return { known: ids, markPrinted: [], alarm: "stop", newPending: [], toPrint: [] };
  }
  const fresh = displayed.filter((o) => !known.has(orderKey(o)));
  const newPending = fresh.filter((o) => statusOf(o) === "pending");
  return {
    known: ids,
    markPrinted: [],
    alarm: newPending.length > 0 ? { start: orderKey(newPending[0]) } : "keep",
    newPending,
    toPrint: fresh.filter((o) => !isGone(o)),
  };
}

/** The kitchen ticket record that the automatic printing sends. */
export function kitchenTicketRecord(order: KitchenOrder, now: Date = new Date()): Rec {
  const items = Array.isArray(order.items) ? (order.items as Rec[]) : [];
  return {
    id: str(order.id),
    order_number: str(order.order_number ?? order.id),
    date: order.created_at ?? now.toISOString(),
    table_number: order.table_number,
    items: items.map((item) => ({
      name: firstText(item.product_name, item.name) || "Item",
      quantity: item.quantity ?? 1,
      price: item.unit_price ?? item.price ?? 0,
      notes: item.notes,
      customized_inventory_items: item.customized_inventory_items,
      removed_inventory_items: item.removed_inventory_items,
    })),
    total: order.total_amount ?? order.total ?? 0,
    payment_method: order.payment_method ?? "Cash",
    customer_name: order.customer_name ?? "Customer",
    order_type: order.order_type ?? "takeaway",
    notes: orderNote(order),
    source: order.source ?? "pos",
    template: "KITCHEN",
  };
}

export const SAMPLE_ITEM_NAMES = [
  "Margherita Pizza",
  "Pepperoni Pizza",
  "Quattro Stagioni",
  "Prosciutto Pizza",
  "Vegetarian Pizza",
  "Pasta Carbonara",
  "Spaghetti Bolognese",
  "Penne Arrabbiata",
  "Lasagna",
  "Chicken Wings",
  "Garlic Bread",
  "Mozzarella Sticks",
  "Bruschetta",
  "Caesar Salad",
  "Greek Salad",
  "Caprese Salad",
  "Coca Cola",
  "Orange Juice",
  "Italian Coffee",
  "Red Wine (Glass)",
];

/** The sample name of a product id "1".."20" or "prod-001".."prod-020". */
export function sampleItemName(productId: unknown): string | undefined {
  const m = /^(?:prod-0*)?(\d+)$/.exec(str(productId));
  if (!m) return undefined;
  if (!/^prod-\d{3}$/.test(str(productId)) && !/^\d+$/.test(str(productId))) return undefined;
  const n = Number(m[1]);
  return n >= 1 && n <= 20 ? SAMPLE_ITEM_NAMES[n - 1] : undefined;
}

export type Elapsed =
  | { kind: "unknown" | "invalid" | "justNow" | "error" }
  | { kind: "minutes"; m: number }
  | { kind: "hoursMinutes"; h: number; m: number }
  | { kind: "hours"; h: number }
  | { kind: "days"; d: number };

export function elapsedSince(createdAt: unknown, now: Date = new Date()): Elapsed {
  try {
    if (createdAt === undefined || createdAt === null || createdAt === "") return { kind: "unknown" };
    const t = new Date(createdAt as string).getTime();
    if (!Number.isFinite(t)) return { kind: "invalid" };
    const minutes = Math.floor((now.getTime() - t) / 60000);
    if (minutes < 1) return { kind: "justNow" };
    if (minutes < 60) return { kind: "minutes", m: minutes };
    const h = Math.floor(minutes / 60);
    const m = minutes % 60;
    if (h < 24) return m > 0 ? { kind: "hoursMinutes", h, m } : { kind: "hours", h };
    return { kind: "days", d: Math.floor(h / 24) };
  } catch {
    return { kind: "error" };
  }
}

/** The card head's number: the order number, else "#" and the end of a text id. */
export function ticketNumber(order: KitchenOrder): string {
  const n = order.order_number;
  if (n !== undefined && n !== null && n !== "") return str(n);
  if (typeof order.id === "number") return "#" + order.id;
  return "#" + str(order.id).slice(-8);
}

/** Whether an item modification removes something ("remove:" or Turkish "çıkar:"). */
export function isRemoval(modification: string): boolean {
  const lower = modification.toLocaleLowerCase("tr");
  return lower.includes("remove:") || lower.includes("çıkar:");
}

export const STATUS_SUCCESS_KEYS: Record<string, string> = {
  pending: "kitchen.toast.received",
  preparing: "kitchen.toast.preparing",
  ready: "kitchen.toast.ready",
  served: "kitchen.toast.served",
  cancelled: "kitchen.toast.cancelled",
};
