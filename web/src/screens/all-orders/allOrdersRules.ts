// The all-orders screen's rules, apart from React: how an order is labelled
// and searched, the edit lines of an order, the reprint record and the refund.
import { MONEY, readAmount } from "../../lib/inputRules";
import type { Category } from "../../services/catalogue/category";
import type { Product } from "../../services/catalogue/product";
import type { AppOrder } from "../../services/orders/mapCloudOrder";
import { round2 } from "../../lib/round2";
import type { FinishedLine } from "../../ui/customization";

type Rec = Record<string, unknown>;

export const ORDER_STATUSES = ["pending", "preparing", "ready", "served", "cancelled", "delivered"] as const;
export type OrderStatus = (typeof ORDER_STATUSES)[number];

export const SEARCH_DELAY_MS = 250;
export const PRODUCT_CHOICES_SHOWN = 80;

const isRec = (v: unknown): v is Rec => v !== null && typeof v === "object" && !Array.isArray(v);
const present = (v: unknown) => v !== undefined && v !== null && v !== "";
const text = (v: unknown): string => (present(v) ? String(v) : "");
export function numberOf(v: unknown): number | undefined {
  const n = typeof v === "number" ? v : typeof v === "string" && v.trim() !== "" ? Number(v) : NaN;
  return Number.isFinite(n) ? n : undefined;
}

export function statusOf(order: AppOrder): string {
  return text(order.status).toLowerCase();
}

/** The badge colour of a status: pending amber, preparing blue, ready green, done grey, cancelled red. */
export function statusTone(status: string): "amber" | "blue" | "green" | "grey" | "red" {
  switch (status.toLowerCase()) {
    case "preparing":
      return "blue";
    case "ready":
      return "green";
    case "served":
    case "delivered":
      return "grey";
    case "cancelled":
    case "canceled":
      return "red";
    default:
      return "amber";
  }
}

export function customerNameOf(order: AppOrder): string {
  const customer = isRec(order.customer) ? order.customer : {};
  return text(order.customer_name) || text(customer.name) || text(order.guest_name);
}

export function customerPhoneOf(order: AppOrder): string {
  const customer = isRec(order.customer) ? order.customer : {};
  return text(order.customer_phone) || text(customer.phone);
}

export function orderTotalOf(order: AppOrder): number {
  return numberOf(order.total_amount) ?? numberOf(order.total) ?? 0;
}

export function createdAtOf(order: AppOrder): unknown {
  return order.created_at ?? order.createdAt;
}

/** "#" is put before it by the screen: the number, else the id's first 8 characters, else "—". */
export function orderTitle(order: AppOrder): string {
  return text(order.order_number) || text(order.id).slice(0, 8) || "—";
}

export type TypeLabel =
  | { kind: "table"; table: string }
  | { kind: "dineIn" | "delivery" | "takeaway" | "pos" }
  | { kind: "own"; text: string };

export function typeLabelOf(order: AppOrder): TypeLabel {
  const raw = text(order.order_type) || text(order.type);
  const type = raw.toLowerCase();
  const table = text(order.table_number);
  if (table !== "" && table !== "0") return { kind: "table", table };
  if (type.includes("dine")) return { kind: "dineIn" };
  if (type.includes("deliver")) return { kind: "delivery" };
  if (type.includes("take") || type.includes("collect")) return { kind: "takeaway" };
  if (raw !== "") return { kind: "own", text: raw };
  return { kind: "pos" };
}

/** Number, id, customer, phone, table and type label, compared case-insensitively. */
export function matchesSearch(order: AppOrder, typeLabel: string, query: string): boolean {
  const q = query.trim().toLowerCase();
  if (q === "") return true;
  const haystack = [
    text(order.order_number),
    text(order.id),
    customerNameOf(order),
    customerPhoneOf(order),
    text(order.table_number),
    typeLabel,
  ]
    .join(" ")
    .toLowerCase();
  return haystack.includes(q);
}

// ---- Edit lines ----

export interface LineModifiers {
  added: unknown[];
  removed: unknown[];
  modifications: string[];
}

export interface EditLine {
  /** Stable within the dialog, for React keys. */
  key: string;
  productId: string;
  name: string;
  quantity: number;
  unit: number;
  notes: string | null;
  modifications: string[];
  modifiers: LineModifiers;
  /** The campaign the line was priced with; an edit keeps it. */
  campaignId?: string;
}

const listOf = (v: unknown): unknown[] | undefined => (Array.isArray(v) ? v : undefined);
const texts = (v: unknown): string[] =>
  (Array.isArray(v) ? v : []).map((m) => (typeof m === "string" ? m.trim() : "")).filter((m) => m !== "");

/** The item's `modifiers` object with its missing parts taken from the item's own lists. */
export function itemModifiers(item: Rec): LineModifiers {
  const own = isRec(item.modifiers) ? item.modifiers : {};
  const fromItem = listOf(item.customized_inventory_items)?.length
    ? item.customized_inventory_items
    : item.pizza_ingredients;
  return {
    added: listOf(own.added) ?? listOf(fromItem) ?? [],
    removed: listOf(own.removed) ?? listOf(item.removed_inventory_items) ?? [],
    modifications: listOf(own.modifications) ? texts(own.modifications) : texts(item.modifications),
  };
}

let lineCounter = 0;
const nextKey = () => "line-" + ++lineCounter;

export function editLinesOf(order: AppOrder): EditLine[] {
  return order.items.map((raw) => {
    const item = raw as unknown as Rec;
    const quantity = numberOf(item.quantity) ?? 1;
    const lineTotal = numberOf(item.line_total);
    const unit =
      numberOf(item.unit_price) ?? (lineTotal !== undefined && quantity > 0 ? lineTotal / quantity : 0);
    return {
      key: nextKey(),
      productId: text(item.product_id),
      name: text(item.product_name) || text(item.name) || "Item",
      quantity,
      unit: round2(unit),
      notes: present(item.notes) ? String(item.notes) : null,
      modifications: texts(item.modifications),
      modifiers: itemModifiers(item),
      ...(text(item.applied_campaign) !== "" ? { campaignId: text(item.applied_campaign) } : {}),
    };
  });
}

export function editLineFromProduct(product: Product): EditLine {
  return {
    key: nextKey(),
    productId: product.id,
    name: product.name,
    quantity: 1,
    unit: product.price,
    notes: null,
    modifications: [],
    modifiers: { added: [], removed: [], modifications: [] },
  };
}

/** A line finished in the customisation dialog, at the dialog's price. */
export function editLineFromFinished(line: FinishedLine): EditLine {
  const added =
    line.customized_inventory_items.length > 0 ? line.customized_inventory_items : line.pizza_ingredients;
  return {
    key: nextKey(),
    productId: line.product_id,
    name: line.name,
    quantity: 1,
    unit: line.price,
    notes: null,
    modifications: line.modifications,
    modifiers: { added, removed: line.removed_inventory_items, modifications: line.modifications },
  };
}

export function editTotal(lines: readonly EditLine[]): number {
  return round2(lines.reduce((sum, l) => sum + l.unit * l.quantity, 0));
}

export interface ReplaceLine {
  productId: string;
  quantity: number;
  unitPrice: number;
  notes: string | null;
  modifiers: LineModifiers;
  campaignId?: string;
}

/** The lines `replaceItems` sends: quantity above 0 and a product id; empty means nothing to save. */
export function linesToSave(lines: readonly EditLine[]): ReplaceLine[] {
  return lines
    .filter((l) => l.quantity > 0 && l.productId !== "")
    .map((l) => ({
      productId: l.productId,
      quantity: l.quantity,
      unitPrice: round2(l.unit),
      notes: l.notes,
      modifiers: l.modifiers,
      ...(l.campaignId ? { campaignId: l.campaignId } : {}),
    }));
}

/** "All categories" comes first, then every category's name and every product's category, sorted. */
export function categoryChoices(categories: readonly Category[], products: readonly Product[]): string[] {
  const names = new Set<string>();
  for (const c of categories) if (c.name.trim() !== "") names.add(c.name.trim());
  for (const p of products) {
    const name = (p.category_name ?? p.category ?? "").trim();
    if (name !== "") names.add(name);
  }
  return [...names].sort((a, b) => a.localeCompare(b));
}

/** The available products in the category (null: all) matching the search, at most 80. */
export function productChoices(
  products: readonly Product[],
  category: string | null,
  search: string,
): Product[] {
  const q = search.trim().toLowerCase();
  const out: Product[] = [];
  for (const p of products) {
    if (p.available === false) continue;
    const cat = (p.category_name ?? p.category ?? "").trim();
    if (category !== null && cat !== category) continue;
    if (q !== "" && ![p.name, p.description, cat].some((f) => (f ?? "").toLowerCase().includes(q))) continue;
    out.push(p);
    if (out.length >= PRODUCT_CHOICES_SHOWN) break;
  }
  return out;
}

// ---- Reprint ----

/** The receipt record of a reprint. */
export function receiptRecordOf(order: AppOrder): Rec {
  const id = text(order.id);
  const items = order.items.map((raw) => {
    const line = raw as unknown as Rec;
    return {
      name: text(line.product_name) || text(line.name) || "Item",
      quantity: numberOf(line.quantity) ?? 1,
      price: numberOf(line.unit_price) ?? numberOf(line.price) ?? 0,
      notes: line.notes ?? null,
      modifications: line.modifications ?? [],
      customized_inventory_items: line.customized_inventory_items ?? [],
      removed_inventory_items: line.removed_inventory_items ?? [],
    };
  });
  const total = orderTotalOf(order);
  const record: Rec = {
    id,
    order_number: text(order.order_number) || id,
    date: createdAtOf(order),
    table_number: order.table_number ?? null,
    items,
    subtotal: numberOf(order.subtotal) ?? total,
  };
  const discount = numberOf(order.campaign_discount) ?? 0;
  if (discount > 0) record.campaignDiscount = discount;
  const campaigns = Array.isArray(order.applied_campaigns) ? order.applied_campaigns : [];
  const discountLines = campaigns
    .filter(isRec)
    .filter((c) => (numberOf(c.discountAmount ?? c.discount_amount) ?? 0) > 0)
    .map((c) => ({
      label: text(c.name) || text(c.label) || "Campaign",
      amount: numberOf(c.discountAmount ?? c.discount_amount) ?? 0,
    }));
  if (discountLines.length > 0) record.discountLines = discountLines;
  record.total = total;
  record.payment_method = text(order.payment_method) || "Cash";
  const customer = customerNameOf(order);
  if (customer !== "" && customer !== "—") record.customer_name = customer;
  record.customer_phone = customerPhoneOf(order) || null;
  record.order_type = text(order.order_type) || text(order.type) || null;
  return record;
}

// ---- Refund ----

export type RefundMethod = "cash" | "card_manual";

/** What is still refundable: the total less what was refunded before. */
export function refundableOf(order: AppOrder): number {
  return Math.max(0, round2(orderTotalOf(order) - (numberOf(order.refunded_amount) ?? 0)));
}

export function refundDefaults(order: AppOrder): { amount: string; method: RefundMethod } {
  const method = text(order.payment_method).toLowerCase();
  return {
    amount: refundableOf(order).toFixed(2),
    method: method === "" || method.includes("cash") ? "cash" : "card_manual",
  };
}

export function canRefund(order: AppOrder): boolean {
  const status = statusOf(order);
  return order.payment_received === true && status !== "cancelled" && status !== "canceled";
}

/** The amount to refund, or null when it is not above 0 or more than is left to refund. */
export function refundAmountOf(input: string, order: AppOrder): number | null {
  const reading = readAmount(input, MONEY);
  const amount = "value" in reading ? reading.value : null;
  if (amount === null || amount <= 0) return null;
  const rounded = round2(amount);
  return rounded > refundableOf(order) ? null : rounded;
}

/** The order as the refund's answer leaves it. */
export function orderAfterRefund(order: AppOrder, answer: unknown, reason: string, now: Date): AppOrder {
  const a = isRec(answer) ? answer : {};
  const next: AppOrder = {
    ...order,
    payment_received: true,
    refunded_amount: numberOf(a.refundedAmount ?? a.refunded_amount) ?? order.refunded_amount,
    refund_status: a.refundStatus ?? a.refund_status ?? order.refund_status ?? null,
    refund_reason: reason || null,
    refunded_at: now.toISOString(),
  };
  if ((a.orderCancelled ?? a.order_cancelled) === true) next.status = "cancelled";
  return next;
}
