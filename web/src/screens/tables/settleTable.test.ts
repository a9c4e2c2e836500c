// @vitest-environment node
// Settling a table when the cloud refuses one order's payment.
import { beforeEach, describe, expect, it, vi } from "vitest";
import { mapCloudOrder } from "../../orders/mapCloudOrder";

const calls = vi.hoisted(() => ({
  status: [] as string[],
  legs: [] as unknown[],
  receipts: [] as string[],
  drawer: 0,
  refuse: new Set<string>(),
}));
vi.mock("../../orders/updateOrderStatus", () => ({
  updateOrderStatus: async (
    _tenant: string,
    id: string,
    _status: string,
    extra: { payment_legs?: unknown },
  ) => {
    calls.status.push(id);
    calls.legs.push(extra.payment_legs);
    return !calls.refuse.has(id);
  },
}));
vi.mock("../../printing/printReceipt", () => ({
  printReceipt: async (order: { id: string }) => {
    calls.receipts.push(order.id);
    return true;
  },
}));
vi.mock("../../host/commands", () => ({
  openCashDrawer: async () => {
    calls.drawer++;
    return null;
  },
}));
vi.mock("../../loyalty/loyaltyService", () => ({
  earnLoyaltyForOrder: async () => null,
  loyaltyReceiptLines: () => [],
}));

import { settleOrders } from "./settleTable";

const orders = [
  mapCloudOrder({ id: "o1", orderNumber: "W1001", total: 20, items: [] }),
  mapCloudOrder({ id: "o2", orderNumber: "W1002", total: 10, items: [] }),
];

beforeEach(() => {
  calls.status = [];
  calls.legs = [];
  calls.receipts = [];
  calls.drawer = 0;
  calls.refuse = new Set();
});

describe("settling a table", () => {
  it.each([
    ["every payment recorded", [], [], ["o1", "o2"], 1],
    ["the first refused", ["o1"], ["W1001"], ["o2"], 1],
    ["both refused", ["o1", "o2"], ["W1001", "W1002"], [], 0],
  ])("in cash, %s", async (_, refused, failed, receipts, drawer) => {
    calls.refuse = new Set(refused);
    const result = await settleOrders("t1", orders, { method: "cash", legs: null });
    expect(result.failed).toEqual(failed);
    expect(calls.status).toEqual(["o1", "o2"]);
    expect(calls.receipts).toEqual(receipts);
    expect(calls.drawer).toBe(drawer);
  });

  it("writes each order its share of a split and opens no drawer when the order with the cash was refused", async () => {
    calls.refuse = new Set(["o1"]);
    const legs = [
      { method: "cash" as const, amount: 10 },
      { method: "card" as const, amount: 20 },
    ];
    await settleOrders("t1", orders, { method: "mixed", legs });
    expect(calls.drawer).toBe(0);
    // Each order is written its own share of the legs, never the whole bill's.
    expect(calls.legs).toEqual([
      [
        { method: "cash", amount: 10 },
        { method: "card", amount: 10 },
      ],
      [{ method: "card", amount: 10 }],
    ]);
  });
});
