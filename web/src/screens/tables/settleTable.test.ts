// Settling a table while the cloud takes, refuses or ignores the payments.
import { beforeEach, describe, expect, it, vi } from "vitest";
import { resetCloudPatience } from "../../services/sale/bounded";
import { mapCloudOrder } from "../../services/orders/mapCloudOrder";
import type { OrderUpdate, SaleServices } from "../../services/sale/saleService";
import { settleOrders, type SettleServices } from "./settleTable";

const orders = [
  mapCloudOrder({ id: "o1", orderNumber: "W1001", total: 20, items: [] }),
  mapCloudOrder({ id: "o2", orderNumber: "W1002", total: 10, items: [] }),
];

type Cloud = "takes" | "refuses" | "hangs";

/** `unkept`: orders whose payment this station cannot keep (a full storage); `cloud`: what the cloud does. */
function fakes(cloud: Cloud, unkept: string[] = []) {
  const receipts: string[] = [];
  let drawer = 0;
  const updates: OrderUpdate[] = [];
  const sale: SaleServices = {
    createOrder: vi.fn(),
    keepOrderUpdate: (u) => !unkept.includes(u.orderId),
    recordOrderUpdate: async (u) => {
      updates.push(u);
      if (cloud === "hangs") return new Promise<never>(() => undefined);
      return cloud === "takes" ? "sent" : "kept";
    },
    recordTableUpdate: vi.fn(),
    log: vi.fn(),
  };
  const services: SettleServices = {
    sale,
    earnLoyalty: async () => (cloud === "hangs" ? new Promise<never>(() => undefined) : null),
    printReceipt: async (receipt) => void receipts.push(String(receipt.id)),
    openCashDrawer: async () => void drawer++,
  };
  return { services, receipts, updates, drawer: () => drawer };
}

beforeEach(() => {
  resetCloudPatience();
  vi.useRealTimers();
});

describe("settling a table", () => {
  it.each<[string, Cloud, string[], string[], string[], number]>([
    ["the cloud takes both", "takes", [], [], ["o1", "o2"], 1],
    ["the cloud refuses, both kept here", "refuses", [], [], ["o1", "o2"], 1],
    ["the cloud refuses and the first cannot be kept", "refuses", ["o1"], ["W1001"], ["o2"], 1],
    ["the cloud refuses and neither can be kept", "refuses", ["o1", "o2"], ["W1001", "W1002"], [], 0],
    ["not kept, but the cloud takes them", "takes", ["o1", "o2"], [], ["o1", "o2"], 1],
  ])("in cash, %s", async (_, cloud, unkept, failed, receipts, drawer) => {
    const f = fakes(cloud, unkept);
    const recorded: string[] = [];
    const result = await settleOrders(
      "t1",
      orders,
      { method: "cash", legs: null },
      {
        services: f.services,
        onRecorded: (id) => recorded.push(id),
      },
    );
    expect(result.failed).toEqual(failed);
    expect(recorded).toEqual(receipts);
    expect(f.receipts).toEqual(receipts);
    expect(f.drawer()).toBe(drawer);
    expect(f.updates.map((u) => u.orderId)).toEqual(["o1", "o2"]);
  });

  it("prints and opens the drawer at once while the cloud hangs, the payments kept", async () => {
    vi.useFakeTimers();
    const f = fakes("hangs");
    let result: { failed: string[] } | null = null;
    void settleOrders("t1", orders, { method: "cash", legs: null }, { services: f.services }).then(
      (r) => (result = r),
    );
    // Loyalty's answer is waited for two seconds per receipt at most.
    await vi.advanceTimersByTimeAsync(4000);
    expect(result).toEqual({ failed: [] });
    expect(f.receipts).toEqual(["o1", "o2"]);
    expect(f.drawer()).toBe(1);
  });

  it("writes each order its share of a split and opens no drawer when the order with the cash was not recorded", async () => {
    const f = fakes("refuses", ["o1"]);
    const legs = [
      { method: "cash" as const, amount: 10 },
      { method: "card" as const, amount: 20 },
    ];
    await settleOrders("t1", orders, { method: "mixed", legs }, { services: f.services });
    expect(f.drawer()).toBe(0);
    // Each order is written its own share of the legs, never the whole bill's.
    expect(f.updates.map((u) => u.extra.payment_legs)).toEqual([
      [
        { method: "cash", amount: 10 },
        { method: "card", amount: 10 },
      ],
      [{ method: "card", amount: 10 }],
    ]);
  });
});
