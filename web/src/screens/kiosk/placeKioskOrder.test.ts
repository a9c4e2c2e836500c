// @vitest-environment node
import { describe, expect, it, vi } from "vitest";
import { waiterKioskTotals } from "../../pricing/totals";
import { addPlainProduct, pricedLines } from "./kioskCart";
import type { KioskOrderType } from "./kioskOrder";
import { placeKioskOrder, type KioskPlacingServices } from "./placeKioskOrder";

const cart = addPlainProduct([], { id: "p-cola", name: "Cola", price: 2.5 });
const totals = waiterKioskTotals({ lines: pricedLines(cart), campaigns: [], settings: {} });
const table = { id: "tbl-3", table_number: 3, status: "Available", capacity: 4 };

function services(charge: { success: boolean; error?: string }) {
  const s: KioskPlacingServices = {
    createOrder: vi.fn(async () => ({ id: "o-1", order_number: "1042" })),
    setTableStatus: vi.fn(async () => null),
    updateOrderStatus: vi.fn(async () => true),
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
  vi.mocked(s.updateOrderStatus).mock.calls.map((c) => [c[1], c[2]?.payment_received ?? null]);
const tableCalls = (s: KioskPlacingServices) => vi.mocked(s.setTableStatus).mock.calls.map((c) => c[1]);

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
    expect(vi.mocked(s.setTableStatus).mock.calls[1][2]).toEqual({
      current_order_id: null,
      occupied_since: null,
    });
    expect(s.printTickets).not.toHaveBeenCalled();
  });
});
