// The record "Print kitchen + counter receipt" prints: the live order as the
// automatic printing reads it (item notes and modifiers included), with this
// screen's customer and type fields on top.
import { printableOrder } from "../../services/background/auto-print/autoPrinter";
import type { JsonObject } from "../../lib/jsonValues";
import { fulfilmentOf, type OnlineOrder } from "./onlineOrders";

// Added and removed ingredients print as their own ticket lines.
const INGREDIENT_LABEL = /^(add|remove)\s*:/i;

export function onlineTicketRecord(order: OnlineOrder): JsonObject {
  const printable = printableOrder(order.record as JsonObject);
  const lines = Array.isArray(printable.items) ? (printable.items as JsonObject[]) : [];
  const items = lines.map((line, i) => {
    const ownNotes = typeof line.notes === "string" ? line.notes.trim() : "";
    const free = (order.items[i]?.modifications ?? [])
      .map((m) => (typeof m === "string" ? m : m.name))
      .filter((m) => m !== "" && !INGREDIENT_LABEL.test(m) && m !== ownNotes);
    const source = order.record.items[i];
    return {
      ...line,
      // The live record's lines already hold the modifiers' ingredients; taken once.
      customized_inventory_items: source?.customized_inventory_items ?? [],
      removed_inventory_items: source?.removed_inventory_items ?? [],
      name: order.items[i]?.product_name ?? line.name,
      quantity: order.items[i]?.quantity ?? line.quantity,
      price: order.items[i]?.price ?? line.price,
      notes: [ownNotes, ...free].filter((n) => n !== "").join("; "),
    };
  });
  const address = order.customer.address !== "N/A" ? order.customer.address : "";
  return {
    ...printable,
    id: order.id,
    order_number: order.order_number,
    date: order.created_at || new Date().toISOString(),
    items,
    subtotal: order.subtotal,
    total: order.total_amount,
    customer_name: order.customer.name,
    customer_phone: order.customer.phone,
    order_type: fulfilmentOf(order) === "collection" ? "takeaway" : "delivery",
    source: order.source,
    notes: order.notes,
    customer_address: address,
    delivery_address: address,
  };
}
