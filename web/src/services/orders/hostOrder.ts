// The order as the host's create_order_local_first reads it. The host takes
// table numbers and quantities only as whole non-negative numbers and refuses
// the whole order otherwise, so the screens' values are coerced here.
import { isObject, type JsonObject } from "../../lib/jsonValues";

const MAX_WHOLE = 4294967295;

function numeric(value: unknown): number | undefined {
  if (typeof value === "number") return Number.isFinite(value) ? value : undefined;
  if (typeof value === "string" && value.trim() !== "") {
    const n = Number(value.trim());
    return Number.isFinite(n) ? n : undefined;
  }
  return undefined;
}

/** A table number the host accepts, or null (no table, 0, text that is not a number). */
export function hostTableNumber(value: unknown): number | null {
  const n = numeric(value);
  if (n === undefined) return null;
  const whole = Math.trunc(n);
  return whole >= 1 && whole <= MAX_WHOLE ? whole : null;
}

/** A quantity the host accepts: rounded to a whole number, at least 1. */
export function hostQuantity(value: unknown): number {
  const n = numeric(value);
  if (n === undefined || n <= 0) return 1;
  return Math.min(MAX_WHOLE, Math.max(1, Math.round(n)));
}

function textOrNull(value: unknown): string | null {
  if (value === undefined || value === null || value === "" || value === 0) return null;
  return String(value);
}

function optionalNumber(value: unknown): number | null {
  return numeric(value) ?? null;
}

function hostItem(raw: unknown): JsonObject {
  const line = isObject(raw) ? raw : {};
  const modifications = Array.isArray(line.modifications)
    ? line.modifications
        .filter((m) => m !== null && m !== undefined)
        .map((m) => (typeof m === "string" ? m : String(m)))
    : [];
  const name = line.product_name ?? line.name;
  const notes = line.notes;
  return {
    product_id: String(line.product_id ?? line.productId ?? ""),
    quantity: hostQuantity(line.quantity),
    notes: notes === undefined || notes === null ? null : String(notes),
    modifications,
    product_name: name === undefined || name === null ? null : String(name),
    unit_price: optionalNumber(line.unit_price ?? line.unitPrice),
    line_total: optionalNumber(line.line_total ?? line.lineTotal),
    pizza_ingredients: line.pizza_ingredients ?? null,
    customized_inventory_items: line.customized_inventory_items ?? null,
    removed_inventory_items: line.removed_inventory_items ?? null,
  };
}

function staffText(value: unknown): string | null {
  if (value === undefined || value === null) return null;
  return typeof value === "string" ? value : JSON.stringify(value);
}

export function buildHostOrder(order: JsonObject, now: Date = new Date()): JsonObject {
  const paymentMethod = order.payment_method ?? order.paymentMethod ?? null;
  const paymentStatus =
    order.payment_status ?? (order.payment_received === true || paymentMethod === "cash" ? "paid" : "unpaid");
  const at = now.toISOString();
  return {
    id: String(order.client_order_id ?? order.clientOrderId ?? order.id ?? ""),
    order_number: textOrNull(order.order_number),
    table_number: hostTableNumber(order.table_number),
    customer_name: textOrNull(order.customer_name),
    customer_phone: textOrNull(order.customer_phone),
    customer_address: textOrNull(order.customer_address),
    // Not stored in the host's row; its outbox payload carries them as the online post does.
    customer_email: textOrNull(order.customer_email ?? order.customerEmail),
    notes: textOrNull(order.notes ?? order.special_notes),
    items: Array.isArray(order.items) ? order.items.map(hostItem) : [],
    total: numeric(order.total_amount ?? order.total) ?? 0,
    status: "Pending",
    source: textOrNull(order.source) ?? "pos",
    order_type: textOrNull(order.order_type ?? order.orderType),
    payment_method: textOrNull(paymentMethod),
    payment_status: String(paymentStatus),
    staff_member: staffText(order.staff_member),
    created_at: at,
    updated_at: at,
  };
}
