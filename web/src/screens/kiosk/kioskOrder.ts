// What the kiosk checks before it places an order, the order it sends, the
// tickets it prints and the numbers it shows.
import { openOrdersOfTable, type TableOrderLike } from "../../services/orders/openTableOrders";
import type { CartTotals } from "../../services/pricing/totals";
import type { KioskCartLine } from "./kioskCart";

export const ESTIMATED_MINUTES = 15;
export const RETURN_TO_MENU_MS = 5000;
export const TERMINAL_SCAN_MS = 10_000;

export type KioskOrderType = "takeaway" | "dine_in";
export type KioskPaymentMethod = "cash" | "card";

export interface KioskTable {
  id: string;
  table_number: number;
  status: string;
  capacity: number;
}

/** A text of the `kiosk` dictionary with its values. */
export interface KioskText {
  key: string;
  values?: Record<string, string | number>;
}

export function isFreeTableStatus(status: string): boolean {
  return status === "Available" || status === "Empty";
}

/** The tables the picker offers: Available or Empty. */
export function pickableTables<T extends KioskTable>(tables: readonly T[]): T[] {
  return tables.filter((t) => isFreeTableStatus(t.status)).sort((a, b) => a.table_number - b.table_number);
}

export interface PlaceOrderState {
  cart: readonly KioskCartLine[];
  kitchenOpen: boolean;
  orderType: KioskOrderType;
  tableNumber: number | null;
  tables: readonly KioskTable[];
  orders: readonly TableOrderLike[];
  customerName: string;
  customerPhone: string;
}

/** Why the order cannot be placed: "empty" does nothing, a text is shown; null lets it go. */
export function placeOrderProblem(s: PlaceOrderState): "empty" | KioskText | null {
  if (s.cart.length === 0) return "empty";
  if (!s.kitchenOpen) return { key: "kiosk.errors.kitchenClosed" };
  if (s.orderType === "dine_in") {
    if (s.tableNumber === null) return { key: "kiosk.errors.selectTable" };
    const table = s.tables.find((t) => t.table_number === s.tableNumber);
    if (!table) return { key: "kiosk.errors.tableNotFound" };
    if (!isFreeTableStatus(table.status)) {
      return {
        key: "kiosk.errors.tableBusy",
        values: { n: table.table_number, status: table.status.toLowerCase() },
      };
    }
    if (openOrdersOfTable(s.orders, table.table_number).length > 0) {
      return { key: "kiosk.errors.tableHasOrders", values: { n: table.table_number } };
    }
  } else if (s.customerName.trim() === "" || s.customerPhone.trim() === "") {
    return { key: "kiosk.errors.nameAndPhone" };
  }
  return null;
}

export interface KioskOrderInput {
  cart: readonly KioskCartLine[];
  totals: CartTotals;
  orderType: KioskOrderType;
  tableNumber: number | null;
  customerName: string;
  customerPhone: string;
  paymentMethod: KioskPaymentMethod;
  now: Date;
}

/** The order as the kiosk creates it: pending and unpaid until a card payment goes through. */
export function kioskOrderPayload(o: KioskOrderInput): Record<string, unknown> {
  const dineIn = o.orderType === "dine_in";
  return {
    items: o.cart.map((l) => ({
      product_id: l.product_id,
      product_name: l.name,
      quantity: l.quantity,
      price: l.price,
      modifications: l.modifications,
      pizza_ingredients: l.pizza_ingredients,
      notes: l.notes,
    })),
    total_amount: o.totals.total,
    order_type: o.orderType,
    table_number: dineIn ? o.tableNumber : null,
    customer_name: dineIn ? "" : o.customerName,
    customer_phone: dineIn ? "" : o.customerPhone,
    payment_method: o.paymentMethod,
    status: "pending",
    source: "kiosk",
    created_at: o.now.toISOString(),
    estimated_time: ESTIMATED_MINUTES,
  };
}

/** The number the confirmation shows: the order number, else its id, else "K" and six digits of the clock. */
export function confirmationNumber(ref: { id: string; number: string }, nowMs: number): string {
  if (ref.number !== "") return ref.number;
  if (ref.id !== "") return ref.id;
  return "K" + String(nowMs).slice(-6);
}

export function kioskTicket(o: KioskOrderInput & { id: string; number: string }): Record<string, unknown> {
  const dineIn = o.orderType === "dine_in";
  return {
    id: o.id,
    order_number: o.number,
    date: o.now.toISOString(),
    ...(dineIn ? { table_number: o.tableNumber } : {}),
    items: o.cart.map((l) => ({ name: l.name, quantity: l.quantity, price: l.price })),
    subtotal: o.totals.subtotal,
    tax: o.totals.tax,
    total: o.totals.total,
    payment_method: o.paymentMethod,
    customer_name: dineIn ? "" : o.customerName,
    customer_phone: dineIn ? "" : o.customerPhone,
    order_type: o.orderType,
    source: "kiosk",
    template: "KIOSK",
  };
}
