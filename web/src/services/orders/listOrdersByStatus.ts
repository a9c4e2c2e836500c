// The orders of some statuses, however many orders of other statuses are
// newer: the cloud's pages of each status, newest first. The kitchen, the
// automatic printing and others that act on open orders read them this way,
// so a busy day's closed orders never push an open one out of their list.
import type { AppOrder } from "./mapCloudOrder";
import { orderCreatedAt } from "./listOrdersForRange";
import { ordersService } from "./ordersService";

export const STATUS_PAGE_SIZE = 100;
/** Pages read per status and pass: 1000 orders of one status at most. */
export const STATUS_MAX_PAGES = 10;

export interface OrdersByStatusOptions {
  /** Orders created before this are not wanted: a status is read no further than the first page that reaches back past it. */
  since?: Date | null;
  signal?: AbortSignal;
}

function createdMs(order: AppOrder): number {
  const value = orderCreatedAt(order);
  const ms = typeof value === "string" || typeof value === "number" ? new Date(value).getTime() : NaN;
  return Number.isFinite(ms) ? ms : NaN;
}

async function pagesOf(
  tenantId: string,
  status: string,
  options: OrdersByStatusOptions,
): Promise<AppOrder[]> {
  const since = options.since?.getTime();
  const collected: AppOrder[] = [];
  let cursor: string | undefined;
  for (let page = 0; page < STATUS_MAX_PAGES; page++) {
    const answer = await ordersService.getOrdersPage(tenantId, {
      limit: STATUS_PAGE_SIZE,
      status,
      cursor,
      signal: options.signal,
    });
    collected.push(...answer.items);
    if (!answer.nextCursor || answer.items.length === 0) break;
    const last = createdMs(answer.items[answer.items.length - 1]);
    if (since !== undefined && last < since) break;
    cursor = answer.nextCursor;
  }
  return collected;
}

/**
 * Every order whose status is one of `statuses` (each asked for on its own,
 * side by side), newest first, each id once. A failed request fails the
 * whole read, so a polled list keeps its last good answer.
 */
export async function listOrdersByStatus(
  tenantId: string,
  statuses: readonly string[],
  options: OrdersByStatusOptions = {},
): Promise<AppOrder[]> {
  const lists = await Promise.all(statuses.map((status) => pagesOf(tenantId, status, options)));
  const byId = new Map<string, AppOrder>();
  for (const order of lists.flat()) {
    const id = String(order.id ?? "");
    if (id === "" || !byId.has(id)) byId.set(id === "" ? "#" + byId.size : id, order);
  }
  return [...byId.values()].sort((a, b) => (createdMs(b) || 0) - (createdMs(a) || 0));
}
