// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { AppOrder } from "../orders/mapCloudOrder";
import { couriersFromStaff } from "./couriers";
import { mergeOrderList } from "./orderListMerge";

const order = (id: string, change: Partial<AppOrder> = {}): AppOrder => ({
  id,
  order_number: id,
  items: [],
  status: "pending",
  created_at: new Date(Date.now()).toISOString(),
  ...change,
});

describe("orders merge", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date("2026-12-15T12:00:00Z"));
  });
  afterEach(() => vi.useRealTimers());

  it("keeps a just-paid order at the head until it is 90 seconds old", () => {
    const paid = order("paid", { payment_received: true });
    vi.advanceTimersByTime(30_000);
    const first = mergeOrderList([order("a"), paid], [order("a")], Date.now());
    expect(first.map((o) => o.id)).toEqual(["paid", "a"]);
    vi.advanceTimersByTime(60_000);
    expect(mergeOrderList(first, [order("a")], Date.now()).map((o) => o.id)).toEqual(["a"]);
  });

  it.each([
    ["an unpaid order", { payment_received: false }],
    ["a cancelled paid order", { payment_received: true, status: "Cancelled" }],
    ["a paid order without a creation time", { payment_completed_at: "x", created_at: null }],
  ])("drops %s the answer lacks", (_, change) => {
    vi.advanceTimersByTime(10_000);
    const gone = order("gone", {
      ...change,
      created_at: "created_at" in change ? change.created_at : "2026-12-15T12:00:00Z",
    });
    expect(mergeOrderList([gone], [], Date.now())).toEqual([]);
  });

  it("keeps the table number the new copy lacks", () => {
    const merged = mergeOrderList(
      [order("a", { table_number: 4 })],
      [order("a", { table_number: null, status: "ready" })],
      Date.now(),
    );
    expect(merged).toMatchObject([{ id: "a", table_number: 4, status: "ready" }]);
  });
});

describe("couriers", () => {
  it("keeps active delivery and driver staff and fills their defaults", () => {
    const couriers = couriersFromStaff([
      { id: "d1", name: "Sam", role: "Delivery" },
      { id: "d2", role: "DRIVER", current_order_id: "o9", vehicle_type: "car" },
      { id: "d3", name: "Kai", role: "driver", driver_status: "offline" },
      { id: "d4", name: "Off", role: "Delivery", status: "inactive" },
      { id: "w1", name: "Wes", role: "Waiter" },
    ]);
    expect(couriers.map((c) => [c.id, c.uid, c.name, c.vehicle_type, c.status])).toEqual([
      ["d1", "d1", "Sam", "bike", "available"],
      ["d2", "d2", "Unknown Driver", "car", "busy"],
      ["d3", "d3", "Kai", "bike", "offline"],
    ]);
  });
});
