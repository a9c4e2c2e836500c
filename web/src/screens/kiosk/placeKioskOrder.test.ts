import { beforeEach, describe, expect, it, vi } from "vitest";
import { resetCloudPatience } from "../../services/sale/bounded";
import { waiterKioskTotals } from "../../services/pricing/totals";
import { addPlainProduct, pricedLines } from "./kioskCart";
import type { KioskOrderType } from "./kioskOrder";
import type { SaleServices } from "../../services/sale/saleService";
import { placeKioskOrder, type KioskPlacingServices } from "./placeKioskOrder";

beforeEach(() => resetCloudPatience());

const cart = addPlainProduct([], { id: "p-cola", name: "Cola", price: 2.5 });
const totals = waiterKioskTotals({ lines: pricedLines(cart), campaigns: [], settings: {} });
const table = { id: "tbl-3", table_number: 3, status: "Available", capacity: 4 };

function fakeSale(overrides: Partial<SaleServices> = {}): SaleServices {
  return {
    createOrder: vi.fn(async () => ({ id: "o-1", order_number: "1042" })),
    keepOrderUpdate: vi.fn(),
    recordOrderUpdate: vi.fn(async () => "sent" as const),
    recordTableUpdate: vi.fn(async () => "sent" as const),
    log: vi.fn(),
    ...overrides,
  };
}

function services(charge: { success: boolean; error?: string }, sale: Partial<SaleServices> = {}) {
  const s: KioskPlacingServices = {
    sale: fakeSale(sale),
    tenantId: "t1",
    earnLoyalty: vi.fn(async () => {
      throw new Error("loyalty is down");
    }),
    printTickets: vi.fn(async () => {
      throw new Error("printer is off");
    }),
    payments: {
      provider: null,
      hasDetectedTerminal: true,
      chargeDetected: vi.fn(async () => ({ ...charge, transactionId: "TXN_9" })),
      createCardIntent: vi.fn(async () => null),
    },
  };
  return s;
}

function place(method: "cash" | "card", orderType: KioskOrderType, s: KioskPlacingServices) {
  return placeKioskOrder(
    {
      cart,
      totals,
      orderType,
      tableNumber: orderType === "dine_in" ? 3 : null,
      table: orderType === "dine_in" ? table : undefined,
      customerName: orderType === "dine_in" ? "" : "Ava",
      customerPhone: orderType === "dine_in" ? "" : "07700 900123",
      paymentMethod: method,
      currency: "GBP",
      now: new Date("2026-03-01T12:00:00Z"),
    },
    s,
  );
}

const statusCalls = (s: KioskPlacingServices) =>
  vi.mocked(s.sale.recordOrderUpdate).mock.calls.map(([u]) => [u.status, u.extra.payment_received ?? null]);
const tableCalls = (s: KioskPlacingServices) =>
  vi.mocked(s.sale.recordTableUpdate).mock.calls.map(([u]) => u.status);

describe("placing a kiosk order", () => {
  it("leaves a cash order unpaid for the counter, and shrugs off loyalty and printer failures", async () => {
    const s = services({ success: true });
    const placed = await place("cash", "takeaway", s);
    expect(placed.number).toBe("1042");
    expect(placed.payment.method).toBe("cash");
    expect(statusCalls(s)).toEqual([]);
    expect(s.printTickets).toHaveBeenCalledTimes(1);
  });

  it("marks a card order paid once the terminal approved it", async () => {
    const s = services({ success: true });
    const placed = await place("card", "dine_in", s);
    expect(placed.payment.transactionId).toBe("TXN_9");
    expect(statusCalls(s)).toEqual([["pending", true]]);
    expect(tableCalls(s)).toEqual(["Occupied"]);
  });

  it("withdraws a declined card order and frees its table before the error shows", async () => {
    const s = services({ success: false, error: "Payment declined by terminal" });
    await expect(place("card", "dine_in", s)).rejects.toThrow("Payment declined by terminal");
    expect(statusCalls(s)).toEqual([["cancelled", null]]);
    expect(tableCalls(s)).toEqual(["Occupied", "Available"]);
    expect(vi.mocked(s.sale.recordTableUpdate).mock.calls[1][0].extra).toEqual({
      current_order_id: null,
      occupied_since: null,
    });
    expect(s.printTickets).not.toHaveBeenCalled();
  });

  it.each([
    ["refuses", () => Promise.reject(new TypeError("Failed to fetch"))],
    ["hangs", () => new Promise<never>(() => undefined)],
  ])("is placed and printed once stored locally while the cloud %s", async (_, cloud) => {
    vi.useFakeTimers();
    try {
      const s = services(
        { success: true },
        {
          createOrder: vi.fn(async () => ({ id: "local-7", order_number: "L7", syncPending: true })),
          recordOrderUpdate: vi.fn(cloud),
          recordTableUpdate: vi.fn(cloud),
        },
      );
      s.earnLoyalty = vi.fn(cloud);
      s.printTickets = vi.fn(async () => true);
      let placed: { number: string } | null = null;
      void place("card", "dine_in", s).then((p) => (placed = p));
      await vi.advanceTimersByTimeAsync(2000);
      expect(placed).toMatchObject({ number: "L7" });
      expect(s.printTickets).toHaveBeenCalledTimes(1);
      // The paid state is kept under the local id before the cloud is asked.
      expect(s.sale.keepOrderUpdate).toHaveBeenCalledWith(
        expect.objectContaining({ orderId: "local-7", local: true, status: "pending" }),
      );
      expect(tableCalls(s)).toEqual(["Occupied"]);
    } finally {
      vi.useRealTimers();
    }
  });

  it("leaves the sale's key for the retry when the order could not be stored", async () => {
    const failing = services(
      { success: true },
      { createOrder: vi.fn().mockRejectedValue(new Error("Network error — could not reach http://x")) },
    );
    await expect(place("cash", "takeaway", failing)).rejects.toThrow();
    const retry = services({ success: true });
    await place("cash", "takeaway", retry);
    const keyOf = (s: KioskPlacingServices) =>
      (vi.mocked(s.sale.createOrder).mock.calls[0][0] as { client_order_id: string }).client_order_id;
    expect(keyOf(retry)).toBe(keyOf(failing));
    // Placed: the next sale is a new order.
    const next = services({ success: true });
    await place("cash", "takeaway", next);
    expect(keyOf(next)).not.toBe(keyOf(retry));
  });
});
