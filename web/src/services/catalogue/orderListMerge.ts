// The orders source's merge: the cloud's list replaces the old one, but a
// just-paid order stays visible until the cloud list catches up.
import type { AppOrder } from "../orders/mapCloudOrder";

export const RECENTLY_PAID_MS = 90_000;

function blank(value: unknown): boolean {
  return value === undefined || value === null || value === "";
}

function recentlyPaid(order: AppOrder, now: number): boolean {
  const paid = !blank(order.payment_completed_at) || order.payment_received === true;
  const cancelled = /^cancel+ed$/i.test(String(order.status ?? ""));
  const created = Date.parse(String(order.created_at ?? order.createdAt ?? ""));
  return paid && !cancelled && Number.isFinite(created) && now - created < RECENTLY_PAID_MS;
}

export function mergeOrderList(
  previous: readonly AppOrder[],
  next: readonly AppOrder[],
  now: number,
): AppOrder[] {
  const before = new Map(previous.map((order) => [String(order.id), order]));
  const merged = next.map((order) => {
    const old = before.get(String(order.id));
    return old && blank(order.table_number) && !blank(old.table_number)
      ? { ...order, table_number: old.table_number }
      : order;
  });
  const answered = new Set(next.map((order) => String(order.id)));
  const kept = previous.filter((order) => !answered.has(String(order.id)) && recentlyPaid(order, now));
  return [...kept, ...merged];
}
