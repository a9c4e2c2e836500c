// @vitest-environment node
import { afterEach, describe, expect, it, vi } from "vitest";
import { listOrdersByStatus, STATUS_MAX_PAGES } from "./listOrdersByStatus";
import type { AppOrder } from "./mapCloudOrder";
import { ordersService } from "./ordersService";

const NOW = Date.parse("2026-03-31T18:00:00Z");
const at = (minutesAgo: number) => new Date(NOW - minutesAgo * 60000).toISOString();
const o = (id: string, status: string, minutesAgo: number): AppOrder => ({
  id,
  order_number: id,
  items: [],
  status,
  created_at: at(minutesAgo),
});

/** Serves `all` newest first as the cloud does: per status, in pages, and counts the pages read. */
function serve(all: AppOrder[]) {
  return vi.spyOn(ordersService, "getOrdersPage").mockImplementation(async (_tenant, options = {}) => {
    const list = all.filter((x) => !options.status || String(x.status).toLowerCase() === options.status);
    const start = options.cursor ? Number(options.cursor) : 0;
    const items = list.slice(start, start + (options.limit ?? 50));
    const next = start + items.length;
    return { items, nextCursor: next < list.length ? String(next) : null };
  });
}

afterEach(() => vi.restoreAllMocks());

describe("listOrdersByStatus", () => {
  it("finds an open order older than 250 closed ones, with one page per status", async () => {
    const closed = Array.from({ length: 250 }, (_, i) => o("s" + i, "Served", i));
    const pages = serve([...closed, o("w1002", "Preparing", 300), o("w1001", "Pending", 301)]);
    const list = await listOrdersByStatus("t1", ["pending", "preparing", "ready"]);
    expect(list.map((x) => x.id)).toEqual(["w1002", "w1001"]);
    expect(pages).toHaveBeenCalledTimes(3);
  });

  it("pages a status back to `since`, and no further than its page limit", async () => {
    const pending = Array.from({ length: 350 }, (_, i) => o("p" + i, "pending", i));
    const pages = serve(pending);
    const since = new Date(Date.parse(at(150)));
    const today = await listOrdersByStatus("t1", ["pending"], { since });
    // Pages of 100: the second ends 199 minutes back, past `since`.
    expect(today).toHaveLength(200);
    expect(pages).toHaveBeenCalledTimes(2);
    pages.mockClear();
    const many = Array.from({ length: 1200 }, (_, i) => o("q" + i, "pending", i));
    serve(many);
    expect(await listOrdersByStatus("t1", ["pending"])).toHaveLength(STATUS_MAX_PAGES * 100);
  });

  it("lists an order that moved between the status reads once", async () => {
    vi.spyOn(ordersService, "getOrdersPage").mockImplementation(async (_t, options = {}) => ({
      items: [o("a1", options.status ?? "", 5), o(options.status + "-only", options.status ?? "", 9)],
      nextCursor: null,
    }));
    const list = await listOrdersByStatus("t1", ["pending", "ready"]);
    expect(list.map((x) => x.id)).toEqual(["a1", "pending-only", "ready-only"]);
  });
});
