// Order records as the cloud keeps them: priced from the menu's products,
// with the campaigns and the VAT mode of the screen that took them.
import type { Json, JsonObject } from "./json.js";
import { priceNamedCampaigns, priceOrder, type OrderPrice, type PricedLine } from "./pricing.js";
import type { FixtureOrder, StandinState } from "./state.js";

function text(value: Json | undefined): string | null {
  return typeof value === "string" && value !== "" ? value : null;
}

function round2(value: number): number {
  return Math.round((value + Number.EPSILON) * 100) / 100;
}

/** Prices order lines from the menu's products: the lines and their total. */
export function priceLines(state: StandinState, raw: Json | undefined): { items: JsonObject[]; total: number } {
  const lines = Array.isArray(raw) ? raw : [];
  let total = 0;
  const items: JsonObject[] = lines.map((raw, index) => {
    const line = (raw && typeof raw === "object" && !Array.isArray(raw) ? raw : {}) as JsonObject;
    const productId = String(line.productId ?? "");
    const product = state.products.find((p) => p.id === productId);
    const quantity = typeof line.quantity === "number" && line.quantity > 0 ? line.quantity : 1;
    // A create carries no prices; an edit of the items may set a line's unit price.
    const unitPrice =
      typeof line.unitPrice === "number" && Number.isFinite(line.unitPrice) && line.unitPrice >= 0
        ? line.unitPrice
        : typeof product?.price === "number"
          ? product.price
          : 0;
    const lineTotal = round2(unitPrice * quantity);
    total += lineTotal;
    return {
      id: "line-" + (index + 1),
      productId,
      productName: typeof product?.name === "string" ? product.name : "Unknown item",
      quantity,
      unitPrice,
      lineTotal,
      notes: line.notes ?? null,
      modifiers: line.modifiers ?? { added: [], removed: [], modifications: [] },
    };
  });
  return { items, total: round2(total) };
}

function pricedLine(item: JsonObject): PricedLine {
  return { productId: String(item.productId), price: Number(item.unitPrice), quantity: Number(item.quantity) };
}

/** Puts a price on the order: its lines' campaigns, the discount, VAT and total. */
function applyPrice(order: JsonObject, items: JsonObject[], price: OrderPrice): void {
  items.forEach((item, i) => {
    const line = price.lines[i];
    item.appliedCampaign = line?.campaignId ?? null;
    item.appliedDiscountAmount = line?.amount ?? 0;
  });
  Object.assign(order, {
    items,
    subtotal: price.subtotal,
    campaignDiscount: price.campaignDiscount,
    tax: price.tax,
    appliedCampaigns: price.appliedCampaigns,
    total: price.total,
    totalAmount: price.total,
  });
}

/** The sources whose screens price the cart (the others are summed from the menu). */
function pricedBySource(source: unknown): boolean {
  return source === "pos" || source === "tables" || source === "staff" || source === "kiosk";
}

/**
 * Replaces an order's lines. On an order a screen priced, every line keeps
 * the campaign it names (`campaignId`); other orders are summed as before.
 */
export function replaceOrderItems(state: StandinState, order: JsonObject, raw: Json[]): void {
  const priced = priceLines(state, raw);
  if (!pricedBySource(order.source)) {
    Object.assign(order, { items: priced.items, total: priced.total, totalAmount: priced.total });
    return;
  }
  const lines = priced.items.map((item, i) => {
    const line = raw[i] as JsonObject | null;
    const named = line && typeof line === "object" ? (line.campaignId ?? line.campaign_id) : null;
    return { ...pricedLine(item), campaignId: typeof named === "string" && named !== "" ? named : null };
  });
  applyPrice(order, priced.items, priceNamedCampaigns({ lines, campaigns: state.campaigns, settings: state.settings }));
}

/** Builds the stored order from a create body; the cloud prices it itself. */
export function buildOrder(
  state: StandinState,
  body: JsonObject,
  key: string | null,
  staffName: string,
  options: { menuPricesOnly?: boolean } = {},
): JsonObject {
  const now = new Date().toISOString();
  const { items, total } = priceLines(state, body.items);
  const order: JsonObject = {
    id: state.newId(),
    orderNumber: state.nextOrderNumber(),
    clientOrderId: text(body.clientOrderId) ?? key,
    status: "Pending",
    orderType: text(body.orderType) ?? "online",
    paymentMethod: text(body.paymentMethod) ?? "cash",
    paymentReceived: false,
    tableNumber: body.tableNumber ?? null,
    customerName: body.customerName ?? null,
    customerPhone: body.customerPhone ?? null,
    customerEmail: body.customerEmail ?? null,
    customerAddress: body.customerAddress ?? null,
    notes: body.notes ?? null,
    source: text(body.source) ?? "pos",
    staffMember: body.staffMember ?? staffName,
    items,
    total,
    totalAmount: total,
    tenantId: state.tenant.id,
    createdAt: now,
    updatedAt: now,
  };
  if (options.menuPricesOnly) return order;
  const price = priceOrder({
    source: order.source,
    orderType: String(order.orderType),
    lines: items.map(pricedLine),
    campaigns: state.campaigns,
    settings: state.settings,
  });
  if (price) applyPrice(order, items, price);
  return order;
}

/** Payment and refund fields a fixture order keeps as written (past orders were paid, some refunded). */
const FIXTURE_PAID_FIELDS = ["paymentReceived", "refundedAmount", "refundStatus", "refundReason"];

/** How many minutes before the start a fixture order was placed. */
export function fixtureMinutesAgo(raw: FixtureOrder): number {
  const { minutesAgo, daysAgo } = raw;
  return (typeof daysAgo === "number" ? daysAgo * 1440 : 0) + (typeof minutesAgo === "number" ? minutesAgo : 0);
}

/**
 * What today's fixture orders' minutes ago are shrunk by so that the oldest
 * still falls inside the business day begun at `dayStart`. A stand-in started
 * just after the daily reset would otherwise stamp them all at the reset, and
 * the lists sorted by time would show them in no set order.
 */
export function todaysAgoScale(startedAt: number, dayStart: number, minutesAgo: readonly number[]): number {
  const oldest = Math.max(0, ...minutesAgo) * 60000;
  const room = startedAt - dayStart;
  if (oldest === 0 || oldest < room) return 1;
  return Math.max(0, room) / (oldest + 60000);
}

/**
 * A fixture order, priced from the menu like a placed one and stamped relative
 * to the start: its minutes ago times `scale` (todaysAgoScale, for today's
 * orders, which keeps them inside the business day).
 */
export function fixtureOrder(state: StandinState, raw: FixtureOrder, startedAt: number, scale = 1): JsonObject {
  const { minutesAgo: _minutes, daysAgo: _days, status, ...body } = raw;
  // The fixture's orders are history: their totals are as the menu gives them.
  const order = buildOrder(state, body, null, text(body.staffMember) ?? "Demo Manager", { menuPricesOnly: true });
  const ago = fixtureMinutesAgo(raw) * scale;
  const at = new Date(Math.round(startedAt - ago * 60000)).toISOString();
  Object.assign(order, { status, createdAt: at, updatedAt: at });
  if (typeof body.id === "string") order.id = body.id;
  for (const field of FIXTURE_PAID_FIELDS) if (body[field] !== undefined) order[field] = body[field];
  if (typeof body.refundedAmount === "number" && body.refundedAmount > 0) order.refundedAt = at;
  return order;
}

function round2Amount(value: unknown): number | null {
  return typeof value === "number" && Number.isFinite(value) ? round2(value) : null;
}

/**
 * Records a refund as the cloud does: never more than is left to refund;
 * with `cancelOrder` the order is cancelled. Answers the refund's outcome.
 */
export function applyRefund(order: JsonObject, body: JsonObject): JsonObject {
  const amount = round2Amount(body.amount);
  const total = round2Amount(order.total ?? order.totalAmount) ?? 0;
  const before = round2Amount(order.refundedAmount) ?? 0;
  if (amount === null || amount <= 0) throw new RefundRefused("amount must be above 0");
  if (amount > round2(total - before)) throw new RefundRefused("amount is more than is left to refund");
  const refunded = round2(before + amount);
  const cancel = body.cancelOrder !== false;
  order.refundedAmount = refunded;
  order.refundStatus = refunded >= total ? "refunded" : "partially_refunded";
  order.refundReason = typeof body.reason === "string" && body.reason !== "" ? body.reason : null;
  order.refundMethod = typeof body.method === "string" ? body.method : "cash";
  order.refundedAt = new Date().toISOString();
  if (cancel) order.status = "Cancelled";
  order.updatedAt = order.refundedAt;
  return { orderCancelled: cancel, refundedAmount: refunded, refundStatus: order.refundStatus, order };
}

export class RefundRefused extends Error {}

// What a website or platform order carries beyond a counter order.
const ONLINE_FIELDS = [
  "orderNumber",
  "externalOrderId",
  "customerPostcode",
  "customerLat",
  "customerLng",
  "driverId",
  "driverName",
  "distance",
  "estimatedDeliveryTime",
];

export function onlineFixtureOrder(
  state: StandinState,
  raw: FixtureOrder,
  startedAt: number,
  scale = 1,
): JsonObject {
  const order = fixtureOrder(state, raw, startedAt, scale);
  for (const field of ONLINE_FIELDS) if (raw[field] !== undefined) order[field] = raw[field];
  // A platform's order is known by the platform's number.
  if (raw.orderNumber === undefined && typeof raw.externalOrderId === "string") order.orderNumber = raw.externalOrderId;
  return order;
}

const STATUS_FIELDS = [
  "paymentMethod",
  "paymentLegs",
  "paymentReceived",
  "paymentCompletedAt",
  "driverId",
  "driverName",
  "estimatedDeliveryTime",
  "customerLat",
  "customerLng",
];

export function applyStatus(order: JsonObject, body: JsonObject): void {
  order.status = body.status as Json;
  for (const field of STATUS_FIELDS) if (body[field] !== undefined) order[field] = body[field];
  order.updatedAt = new Date().toISOString();
}

/** Newest first; the paging cursor is "createdAt|id" of the last order of the page before. */
export function listOrders(
  orders: JsonObject[],
  query: URLSearchParams,
): { page: JsonObject[]; nextCursor: string | null } {
  const status = query.get("status");
  const limitValue = Number(query.get("limit") ?? "200");
  const limit = Number.isFinite(limitValue) && limitValue > 0 ? Math.floor(limitValue) : 200;
  let list = [...orders].sort((a, b) =>
    String(b.createdAt).localeCompare(String(a.createdAt)) || String(b.id).localeCompare(String(a.id)),
  );
  if (status) list = list.filter((o) => String(o.status).toLowerCase() === status.toLowerCase());
  const cursor = query.get("cursor");
  if (cursor) {
    // A position in the order, not an order to find: the page goes on after
    // it also when that order has changed status or gone since.
    const [createdAt = "", id = ""] = cursor.split("|");
    list = list.filter((o) => {
      const byTime = String(o.createdAt).localeCompare(createdAt);
      return byTime < 0 || (byTime === 0 && String(o.id).localeCompare(id) < 0);
    });
  }
  const page = list.slice(0, limit);
  const last = page[page.length - 1];
  const nextCursor = list.length > limit && last ? String(last.createdAt) + "|" + String(last.id) : null;
  return { page, nextCursor };
}
