// The orders that keep a table busy for the waiter's and the kiosk's table
// choice: still with the kitchen (not served), not cancelled, and not a
// temporary local order that was never created.

export interface TableOrderLike {
  id?: unknown;
  status?: unknown;
  table_number?: unknown;
  tableNumber?: unknown;
}

function tableNumberOf(order: TableOrderLike): number | null {
  const raw = order.table_number ?? order.tableNumber;
  if (raw === null || raw === undefined || raw === "") return null;
  const n = Number(raw);
  return Number.isFinite(n) ? n : null;
}

export function isOpenTableOrder(order: TableOrderLike): boolean {
  const status = String(order.status ?? "").toLowerCase();
  if (status === "served" || status === "cancelled" || status === "canceled") return false;
  return !String(order.id ?? "").startsWith("temp_");
}

/** The open orders of the table with this number. */
export function openOrdersOfTable<O extends TableOrderLike>(orders: readonly O[], tableNumber: number): O[] {
  return orders.filter((o) => tableNumberOf(o) === tableNumber && isOpenTableOrder(o));
}
