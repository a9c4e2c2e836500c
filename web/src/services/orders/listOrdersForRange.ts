// The order list behind the all-orders screen and the head-office views: the
// cloud's pages, newest first, cut to a date range and without the growth
// exclusion range.
import { isInDateRange, localDateOf, type DateRange } from "../../lib/dates/dateRange";
import type { AppOrder } from "./mapCloudOrder";
import { ordersService } from "./ordersService";

export const ORDERS_PAGE_SIZE = 50;
export const ORDERS_MAX_PAGES = 40;

export interface ListOrdersForRangeOptions {
  /** A cloud status; empty or "all" reads every status. */
  status?: string | null;
  /** First day, YYYY-MM-DD. */
  from?: string | null;
  /** Last day, YYYY-MM-DD. */
  to?: string | null;
  /** Orders created on these days are never listed. */
  exclude?: DateRange | null;
  signal?: AbortSignal;
}

export interface OrdersInRange {
  items: AppOrder[];
  /** True when the page limit was reached with older orders left unread. */
  truncated: boolean;
}

export function orderCreatedAt(order: AppOrder): unknown {
  return order.created_at ?? order.createdAt;
}

/**
 * Without a range: the newest 50 orders. With one: every order in it, read
 * page by page until a page ends before `from`, the pages run out, or 40 pages
 * have been read.
 */
export async function listOrdersForRange(
  tenantId: string,
  options: ListOrdersForRangeOptions = {},
): Promise<OrdersInRange> {
  const from = options.from || null;
  const to = options.to || null;
  const hasRange = from !== null || to !== null;
  const status = options.status && options.status !== "all" ? options.status : undefined;
  const collected: AppOrder[] = [];
  let cursor: string | undefined;
  let truncated = false;

  for (let page = 1; page <= ORDERS_MAX_PAGES; page++) {
    const answer = await ordersService.getOrdersPage(tenantId, {
      limit: ORDERS_PAGE_SIZE,
      status,
      cursor,
      signal: options.signal,
    });
    for (const order of answer.items) {
      const created = orderCreatedAt(order);
      if (options.exclude && isInDateRange(created, options.exclude)) continue;
      if (!hasRange || isInDateRange(created, { from, to })) collected.push(order);
    }
    if (!hasRange && collected.length >= ORDERS_PAGE_SIZE) break;
    const last = answer.items[answer.items.length - 1];
    if (from !== null && last) {
      const lastDay = localDateOf(orderCreatedAt(last));
      if (lastDay !== "" && lastDay < from) break;
    }
    if (!answer.nextCursor) break;
    cursor = answer.nextCursor;
    if (page === ORDERS_MAX_PAGES) truncated = true;
  }
  return { items: hasRange ? collected : collected.slice(0, ORDERS_PAGE_SIZE), truncated };
}
