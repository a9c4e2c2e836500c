// The waiter's order: the catalogue it offers, the table choice, the lines
// (never merged), the order it creates and the ticket it prints.
import type { Product } from "../../services/catalogue/product";
import { openOrdersOfTable, type TableOrderLike } from "../../services/orders/openTableOrders";
import { round2 } from "../../lib/round2";
import type { CartTotals } from "../../services/pricing/totals";
import type { FinishedLine } from "../../ui/customization";

export type WaiterProduct = Product & { is_pizza: boolean; default_ingredients: unknown[] };

/** A menu product as the waiter's catalogue holds it. */
export function waiterProduct(product: Product): WaiterProduct {
  const raw = product as Product & { is_pizza?: unknown; default_ingredients?: unknown };
  return {
    ...product,
    description: product.description || "",
    category: product.category || product.category_name || "Uncategorized",
    modifiers: product.modifiers ?? [],
    is_pizza: raw.is_pizza === true,
    default_ingredients: Array.isArray(raw.default_ingredients) ? raw.default_ingredients : [],
    image_url: product.image_url || "",
  };
}

export interface TableChoice {
  id: string;
  number: number;
  free: boolean;
  openOrders: number;
}

/**
 * The tables with a positive number, by number. A table is free only when its
 * status is Available and it holds no open order.
 */
export function tableChoices(
  tables: readonly { id: string; table_number: number; status: string }[],
  orders: readonly TableOrderLike[],
): TableChoice[] {
  return tables
    .filter((t) => t.table_number > 0)
    .sort((a, b) => a.table_number - b.table_number)
    .map((t) => {
      const openOrders = openOrdersOfTable(orders, t.table_number).length;
      return {
        id: t.id,
        number: t.table_number,
        free: t.status === "Available" && openOrders === 0,
        openOrders,
      };
    });
}

export function tableChoiceLabel(choice: TableChoice): string {
  return choice.free ? choice.number + " 🟢" : choice.number + " 🔴 (" + choice.openOrders + ")";
}

export interface WaiterModifier {
  modifier_id: "custom";
  modifier_name: "Customization";
  selected_options: { id: "custom"; name: string; price: 0 }[];
}

export interface WaiterLine {
  product_id: string;
  product_name: string;
  price: number;
  quantity: number;
  special_instructions: string;
  modifiers: WaiterModifier[];
  pizza_ingredients: unknown[];
}

export function plainLine(product: { id: string; name: string; price: number }): WaiterLine {
  return {
    product_id: product.id,
    product_name: product.name,
    price: product.price,
    quantity: 1,
    special_instructions: "",
    modifiers: [],
    pizza_ingredients: [],
  };
}

/** The line of a finished customisation, at the dialog's price, one modifier per modification. */
export function customisedWaiterLine(product: { id: string }, finished: FinishedLine): WaiterLine {
  return {
    product_id: finished.product_id || product.id,
    product_name: finished.name,
    price: finished.price,
    quantity: 1,
    special_instructions: "",
    modifiers: finished.modifications.map((name) => ({
      modifier_id: "custom",
      modifier_name: "Customization",
      selected_options: [{ id: "custom", name, price: 0 }],
    })),
    pizza_ingredients: finished.pizza_ingredients,
  };
}

export function modifierNames(line: WaiterLine): string {
  return line.modifiers.flatMap((m) => m.selected_options.map((o) => o.name)).join(", ");
}

export interface WaiterStaff {
  id: string;
  name: string;
  role?: string | null;
}

export function waiterOrderPayload(input: {
  tenantId: string;
  tableNumber: number;
  staff: WaiterStaff;
  lines: readonly WaiterLine[];
  totals: CartTotals;
  now: Date;
}): Record<string, unknown> {
  return {
    restaurant_id: input.tenantId,
    tenant_id: input.tenantId,
    table_number: input.tableNumber,
    order_type: "dine_in",
    staff_member: { id: input.staff.id, name: input.staff.name, role: input.staff.role || "Waiter" },
    items: input.lines.map((l) => ({
      product_id: l.product_id,
      product_name: l.product_name,
      quantity: l.quantity,
      unit_price: l.price,
      line_total: round2(l.price * l.quantity),
      notes: l.special_instructions || "",
      modifications: l.modifiers,
      pizza_ingredients: l.pizza_ingredients,
      modifiers: { added: l.pizza_ingredients, removed: [] },
    })),
    total_amount: input.totals.total,
    payment_method: "cash",
    status: "pending",
    source: "staff",
    created_at: input.now.toISOString(),
  };
}

export function waiterTicket(input: {
  id: string;
  number: string;
  tableNumber: number;
  staff: WaiterStaff;
  lines: readonly WaiterLine[];
  totals: CartTotals;
  now: Date;
}): Record<string, unknown> {
  return {
    id: input.id,
    order_number: input.number,
    date: input.now.toISOString(),
    table_number: input.tableNumber,
    items: input.lines.map((l) => ({
      name: l.product_name,
      quantity: l.quantity,
      price: l.price,
      notes: l.special_instructions,
    })),
    subtotal: input.totals.total,
    tax: input.totals.tax,
    total: input.totals.total,
    payment_method: "cash",
    customer_name: input.staff.name,
    order_type: "dine_in",
    staff_member: { id: input.staff.id, name: input.staff.name, role: input.staff.role || "Waiter" },
    source: "staff",
  };
}
