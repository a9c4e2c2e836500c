// @vitest-environment node
process.env.TZ = "Europe/London";

import { afterEach, describe, expect, it, vi } from "vitest";
import { listOrdersForRange, type ListOrdersForRangeOptions } from "./listOrdersForRange";
import type { AppOrder } from "./mapCloudOrder";
import { ordersService } from "./ordersService";

/** `perDay` orders a day at noon UTC, newest first, from `newest` back `days` days. */
function ordersBack(newest: string, days: number, perDay: number): AppOrder[] {
  const out: AppOrder[] = [];
  const start = Date.parse(newest + "T12:00:00Z");
  for (let d = 0; d < days; d++)
    for (let i = 0; i < perDay; i++) {
      const at = new Date(start - d * 86_400_000 - i * 60_000).toISOString();
      out.push({ id: "o" + out.length, order_number: out.length, items: [], status: "paid", created_at: at });
    }
  return out;
}

/** Serves `all` as the cloud's pages of 50 and counts the pages read. */
function servePages(all: AppOrder[]) {
  return vi.spyOn(ordersService, "getOrdersPage").mockImplementation(async (_tenant, options = {}) => {
    const start = options.cursor ? Number(options.cursor) : 0;
    const items = all.slice(start, start + (options.limit ?? 50));
    const next = start + items.length;
    return { items, nextCursor: next < all.length ? String(next) : null };
  });
}

afterEach(() => vi.restoreAllMocks());

describe("listOrdersForRange", () => {
  const march = ordersBack("2026-03-31", 62, 4); // 31 Mar back to 29 Jan, 4 a day

  it.each<[string, ListOrdersForRangeOptions, number, number, boolean]>([
    // [case, options, orders listed, pages read, truncated]
    ["no dates: the newest 50 only", {}, 50, 1, false],
    [
      "a range from the 1st stops once a page ends before it",
      { from: "2026-03-01", to: "2026-03-31" },
      124,
      3,
      false,
    ],
    ["an open-ended range reads back to its first day", { from: "2026-03-30" }, 8, 1, false],
    ["only an end date reads every page", { to: "2026-02-28" }, 124, 5, false],
    [
      "the exclusion range is never listed",
      { from: "2026-03-01", to: "2026-03-31", exclude: { from: "2026-03-10", to: "2026-03-19" } },
      84,
      3,
      false,
    ],
  ])("%s", async (_name, options, listed, pages, truncated) => {
    const spy = servePages(march);
    const answer = await listOrdersForRange("t1", options);
    expect(answer.items).toHaveLength(listed);
    expect(answer.truncated).toBe(truncated);
    expect(spy).toHaveBeenCalledTimes(pages);
  });

  it("without dates still gives 50 when exclusions thin the first page", async () => {
    const spy = servePages(march);
    const answer = await listOrdersForRange("t1", { exclude: { from: "2026-03-25", to: "2026-03-31" } });
    expect(answer.items).toHaveLength(50);
    expect(answer.items.every((o) => String(o.created_at) < "2026-03-25")).toBe(true);
    expect(spy).toHaveBeenCalledTimes(2);
  });

  it("stops after 40 pages and says the range was cut", async () => {
    const spy = servePages(ordersBack("2026-03-31", 11, 200)); // 2,200 orders, 44 pages
    const answer = await listOrdersForRange("t1", { from: "2026-03-01", to: "2026-03-31" });
    expect(spy).toHaveBeenCalledTimes(40);
    expect(answer).toMatchObject({ truncated: true });
    expect(answer.items).toHaveLength(2000);
  });

  it("passes the status and the signal, and treats 'all' as every status", async () => {
    const spy = servePages(march);
    const signal = new AbortController().signal;
    await listOrdersForRange("t1", { status: "ready", signal });
    expect(spy.mock.calls[0]).toEqual(["t1", { limit: 50, status: "ready", cursor: undefined, signal }]);
    await listOrdersForRange("t1", { status: "all" });
    expect(spy.mock.calls[1][1]?.status).toBeUndefined();
  });
});
