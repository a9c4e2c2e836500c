import { beforeEach, describe, expect, it, vi } from "vitest";
import { resetCloudPatience } from "../../../services/sale/bounded";
import type { PagePaymentResult } from "../../../services/payments/types";
import { newPaymentLeg, summarizeLegs } from "../../../services/pricing/splitTender";
import type { CartTotals } from "../../../services/pricing/totals";
import { addPlainProduct } from "../cartLines";
import { PosCheckout, type CheckoutInput, type CheckoutServices, type CheckoutUi } from "./checkoutRun";
import {
  flushPendingOrderUpdates,
  readPendingOrderUpdates,
  recordOrderUpdate,
  type OrderUpdateSender,
} from "../../../services/sale/pendingOrderUpdates";

const pizza = { id: "prd-pizza", name: "Pizza", price: 25.5 };
const cart = addPlainProduct([], pizza, () => "line-1");
const totals: CartTotals = {
  subtotal: 25.5,
  campaignDiscount: 0,
  couponDiscount: 0,
  manualDiscount: 0,
  discount: 0,
  tax: 4.25,
  total: 25.5,
};
const reward = { id: "rw-1", title: "Free drink", pointsCost: 50, eligible: true };
const terminal = {
  id: "0b00_0001",
  name: "Desk Reader",
  type: "generic",
  connection: "usb",
  status: "ready" as const,
  capabilities: [],
  offlineMode: false,
  offlineLimit: 0,
  vendorId: "0b00",
  productId: "0001",
  driverStatus: "Installed",
};

function input(extra: Partial<CheckoutInput> = {}): CheckoutInput {
  return {
    cart,
    menu: [{ id: "prd-pizza", name: "Pizza" }],
    customer: { name: "Ada", phone: "07700900123", address: "" },
    orderType: "takeaway",
    tableNumber: null,
    totals,
    coupon: "",
    methodId: "cash",
    split: null,
    reward: null,
    rewardConfirmed: false,
    selectedTerminal: terminal,
    settings: { currency: "GBP" },
    tenantId: "t1",
    staff: null,
    ...extra,
  };
}

const approved = (extra: Partial<PagePaymentResult> = {}): PagePaymentResult => ({
  success: true,
  transactionId: "tx-1",
  method: "terminal",
  timestamp: "now",
  ...extra,
});
const declined: PagePaymentResult = {
  success: false,
  error: "Card declined",
  method: "terminal",
  timestamp: "now",
};

/** Records every service call in `calls`, in order. */
function fakes(overrides: Partial<CheckoutServices> = {}) {
  const calls: string[] = [];
  let orders = 0;
  const log =
    <A extends unknown[], R>(name: string, answer: (...args: A) => R) =>
    (...args: A): R => {
      calls.push(name);
      return answer(...args);
    };
  const services: CheckoutServices = {
    currentMenu: vi.fn(async () => []),
    createOrder: vi.fn(
      log("createOrder", async () => ({ id: "ord-" + ++orders, order_number: "A" + orders })),
    ),
    recordOrderUpdate: vi.fn(log("recordOrderUpdate", async () => "sent" as const)),
    redeemReward: vi.fn(log("redeemReward", async () => ({ rewardTitle: "Free drink", pointsSpent: 50 }))),
    runTeya: vi.fn(
      log("runTeya", async () => ({
        success: true,
        paymentRequestId: "pr-1",
        status: "SUCCESSFUL",
        raw: null,
      })),
    ),
    chargeCard: vi.fn(log("chargeCard", async () => approved())),
    createStripeIntent: vi.fn(log("createStripeIntent", async () => ({ paymentIntentId: "pi_1" }))),
    processMethod: vi.fn(log("processMethod", async () => approved({ method: "paypal" }))),
    occupyTable: vi.fn(log("occupyTable", async () => undefined)),
    upsertCustomer: vi.fn(log("upsertCustomer", async () => undefined)),
    earnLoyalty: vi.fn(log("earnLoyalty", async () => ({ earned: 25, loyaltyPoints: 75 }))),
    autoPrint: vi.fn(log("autoPrint", async () => undefined)),
    openCashDrawer: vi.fn(log("openCashDrawer", async () => undefined)),
    text: (key, values) => (values ? key + " " + JSON.stringify(values) : key),
    ...overrides,
  };
  const ui = {
    notify: vi.fn(),
    closeDialog: vi.fn(),
    reopenDialog: vi.fn(),
    openTablePicker: vi.fn(),
    openQrPayment: vi.fn(),
    completed: vi.fn(),
    restore: vi.fn(),
  } satisfies CheckoutUi;
  return { services, ui, calls };
}

beforeEach(() => {
  localStorage.clear();
  resetCloudPatience();
});

describe("reward redemption", () => {
  it("redeems only after the card payment is approved, once, for the order the retry charged", async () => {
    const chargeCard = vi.fn().mockResolvedValueOnce(declined).mockResolvedValueOnce(approved());
    const { services, ui, calls } = fakes({ chargeCard });
    const checkout = new PosCheckout(services);
    const sale = input({ methodId: "card", reward, rewardConfirmed: true });

    await checkout.run(sale, ui);
    expect(services.redeemReward).not.toHaveBeenCalled();
    expect(ui.restore).toHaveBeenCalledTimes(1);
    expect(ui.reopenDialog).toHaveBeenCalledTimes(1);
    expect(ui.notify).toHaveBeenCalledWith("Card declined", "error");
    expect(checkout.state).toBe("idle");
    expect(checkout.keptOrder()?.id).toBe("ord-1");

    await checkout.run(sale, ui);
    expect(services.createOrder).toHaveBeenCalledTimes(1);
    expect(chargeCard.mock.calls.map(([r]) => r.orderId)).toEqual(["ord-1", "ord-1"]);
    expect(services.redeemReward).toHaveBeenCalledTimes(1);
    expect(services.redeemReward).toHaveBeenCalledWith("t1", {
      customerPhone: "07700900123",
      rewardId: "rw-1",
      orderId: "ord-1",
    });
    expect(calls.indexOf("redeemReward")).toBeGreaterThan(calls.indexOf("chargeCard"));
    expect(ui.completed).toHaveBeenCalledWith({ orderId: "ord-1", orderNumber: "A1", method: "card" });
    expect(checkout.keptOrder()).toBeNull();
    // The reward line comes before the earn lines on the receipt.
    expect(services.autoPrint).toHaveBeenCalledWith(expect.objectContaining({ id: "ord-1" }), "t1", {
      visitQr: false,
      loyaltyLines: ["Reward: Free drink (-50 pts)", "Loyalty points earned: +25", "Loyalty balance: 75 pts"],
    });
  });

  it.each([
    ["ticked, cash", true, "cash", 1],
    ["not ticked", false, "cash", 0],
  ])("%s: redeemed %#", async (_, confirmed, methodId, times) => {
    const { services, ui } = fakes();
    await new PosCheckout(services).run(input({ methodId, reward, rewardConfirmed: confirmed }), ui);
    expect(services.redeemReward).toHaveBeenCalledTimes(times);
  });

  it("a failed redemption warns and the sale goes on", async () => {
    const { services, ui } = fakes({ redeemReward: vi.fn().mockRejectedValue(new Error("down")) });
    await new PosCheckout(services).run(input({ reward, rewardConfirmed: true }), ui);
    expect(ui.notify).toHaveBeenCalledWith("posCheckout.rewardRedeemFailed", "warning");
    expect(ui.completed).toHaveBeenCalled();
  });
});

describe("an order whose payment failed", () => {
  it("is cancelled when the sale is abandoned", async () => {
    const { services, ui } = fakes({ chargeCard: vi.fn().mockResolvedValue(declined) });
    const checkout = new PosCheckout(services);
    await checkout.run(input({ methodId: "card" }), ui);
    await checkout.abandon();
    expect(services.recordOrderUpdate).toHaveBeenCalledWith({
      tenantId: "t1",
      orderId: "ord-1",
      local: false,
      status: "cancelled",
      extra: {},
    });
    expect(checkout.keptOrder()).toBeNull();
    await checkout.abandon();
    expect(services.recordOrderUpdate).toHaveBeenCalledTimes(1);
  });

  it("is cancelled and replaced when the cart changed before the retry", async () => {
    const chargeCard = vi.fn().mockResolvedValueOnce(declined).mockResolvedValue(approved());
    const { services, ui } = fakes({ chargeCard });
    const checkout = new PosCheckout(services);
    await checkout.run(input({ methodId: "card" }), ui);
    const bigger = addPlainProduct(cart, pizza);
    await checkout.run(input({ methodId: "card", cart: bigger, totals: { ...totals, total: 51 } }), ui);
    expect(services.createOrder).toHaveBeenCalledTimes(2);
    expect(services.recordOrderUpdate).toHaveBeenCalledWith(
      expect.objectContaining({ orderId: "ord-1", status: "cancelled" }),
    );
    expect(chargeCard.mock.calls[1][0]).toMatchObject({ orderId: "ord-2", amount: 51 });
  });

  it("keeps the Teya dialog open and the retry runs Teya for the same order", async () => {
    const runTeya = vi
      .fn()
      .mockResolvedValueOnce({
        success: false,
        paymentRequestId: "pr-1",
        status: "PENDING",
        raw: null,
        error: "Teya payment timed out waiting for terminal result",
        mayStillBePending: true,
        warningKey: "payments.teyaMayStillBePending",
      })
      .mockResolvedValue({ success: true, paymentRequestId: "pr-2", status: "SUCCESSFUL", raw: null });
    const { services, ui } = fakes({ runTeya });
    const checkout = new PosCheckout(services);
    const sale = input({
      methodId: "teya",
      settings: { teyaStoreId: "s", teyaTerminalId: "tm", teyaAccessToken: "x" },
    });
    await checkout.run(sale, ui);
    expect(ui.closeDialog).not.toHaveBeenCalled();
    expect(ui.notify).toHaveBeenCalledWith("payments.teyaMayStillBePending", "warning");
    await checkout.run(sale, ui);
    expect(services.createOrder).toHaveBeenCalledTimes(1);
    expect(runTeya.mock.calls.map(([o]) => o.merchantReference)).toEqual(["ORDER-A1", "ORDER-A1"]);
    expect(services.recordOrderUpdate).toHaveBeenCalledWith(
      expect.objectContaining({
        orderId: "ord-1",
        extra: expect.objectContaining({ payment_received: true }),
      }),
    );
  });
});

describe("what a finished sale does", () => {
  it.each([
    // method, marked paid, printed, drawer, QR dialog
    ["cash", true, true, true, false],
    ["pay_at_exit", false, false, false, false],
    ["qr", false, false, false, true],
    ["card", true, true, false, false],
  ])("%s: paid %s, printed %s, drawer %s, QR %s", async (methodId, paid, printed, drawer, qr) => {
    const { services, ui } = fakes();
    await new PosCheckout(services).run(input({ methodId }), ui);
    expect(services.recordOrderUpdate).toHaveBeenCalledTimes(paid ? 1 : 0);
    expect(services.autoPrint).toHaveBeenCalledTimes(printed ? 1 : 0);
    expect(services.openCashDrawer).toHaveBeenCalledTimes(drawer ? 1 : 0);
    expect(ui.openQrPayment).toHaveBeenCalledTimes(qr ? 1 : 0);
    expect(ui.completed).toHaveBeenCalledTimes(1);
    expect(services.upsertCustomer).toHaveBeenCalledWith("t1", { name: "Ada", phone: "07700900123" });
  });

  it("charges the card part of a split bill and records both legs", async () => {
    const { services, ui } = fakes();
    const split = summarizeLegs([newPaymentLeg("card", "20"), newPaymentLeg("cash", "5.50")], 25.5);
    await new PosCheckout(services).run(input({ split, methodId: "cash", tableNumber: 4 }), ui);
    expect(services.chargeCard).toHaveBeenCalledWith(
      expect.objectContaining({ amount: 20, orderId: "ord-1", description: "Order #ord-1" }),
    );
    expect(services.createOrder).toHaveBeenCalledWith(
      expect.objectContaining({ payment_method: "mixed", order_type: "dine_in", table_number: 4 }),
      { cloudWaitMs: 2000 },
    );
    expect(services.occupyTable).toHaveBeenCalledWith("t1", 4, "ord-1");
    expect(services.recordOrderUpdate).toHaveBeenCalledWith(
      expect.objectContaining({
        extra: expect.objectContaining({
          payment_received: true,
          payment_legs: [
            { method: "card", amount: 20 },
            { method: "cash", amount: 5.5 },
          ],
        }),
      }),
    );
    const [receipt] = vi.mocked(services.autoPrint).mock.calls[0];
    expect(receipt.payment_method).toBe("card £20.00 / cash £5.50");
    expect(services.openCashDrawer).toHaveBeenCalled();
  });

  // A split bill is decided by its parts, never by the tile left behind "Split Bill".
  it.each([
    // tile behind, parts, charged on the terminal, printed, drawer
    [
      "cash",
      [
        ["card", "20"],
        ["cash", "5.50"],
      ],
      20,
      true,
      true,
    ],
    [
      "qr",
      [
        ["card", "20"],
        ["cash", "5.50"],
      ],
      20,
      true,
      true,
    ],
    ["cash", [["digital", "25.50"]], null, true, false],
    ["qr", [["digital", "25.50"]], null, true, false],
    [
      "card",
      [
        ["digital", "10"],
        ["cash", "15.50"],
      ],
      null,
      true,
      true,
    ],
    ["qr", [["card", "25.50"]], 25.5, true, false],
  ] as const)(
    "%s tile, split %j: charged %s, printed %s, drawer %s",
    async (methodId, parts, charged, printed, drawer) => {
      const { services, ui } = fakes();
      const split = summarizeLegs(
        parts.map(([method, amount]) => newPaymentLeg(method, amount)),
        25.5,
      );
      await new PosCheckout(services).run(input({ split, methodId }), ui);
      expect(ui.completed).toHaveBeenCalledTimes(1);
      expect(vi.mocked(services.chargeCard).mock.calls.map(([r]) => r.amount)).toEqual(
        charged === null ? [] : [charged],
      );
      expect(services.autoPrint).toHaveBeenCalledTimes(printed ? 1 : 0);
      expect(services.openCashDrawer).toHaveBeenCalledTimes(drawer ? 1 : 0);
      expect(ui.openQrPayment).not.toHaveBeenCalled();
      expect(services.recordOrderUpdate).toHaveBeenCalledWith(
        expect.objectContaining({ extra: expect.objectContaining({ payment_received: true }) }),
      );
    },
  );

  it("warns when the drawer does not open, and the sale stays done", async () => {
    const { services, ui } = fakes({ openCashDrawer: vi.fn().mockRejectedValue(new Error("no port")) });
    const checkout = new PosCheckout(services);
    await checkout.run(input(), ui);
    expect(ui.notify).toHaveBeenCalledWith("posCheckout.drawerFailed", "warning");
    expect(checkout.state).toBe("idle");
  });
});

describe("a checkout that stops", () => {
  it.each([
    ["the page's menu", { menu: [{ id: "prd-other" }] }, []],
    ["the cloud's current menu", {}, [{ id: "prd-other" }]],
  ])("stops on an item no longer in %s and the next checkout runs at once", async (_, sale, fresh) => {
    const currentMenu = vi.fn().mockResolvedValueOnce(fresh).mockResolvedValue([]);
    const { services, ui } = fakes({ currentMenu });
    const checkout = new PosCheckout(services);
    await checkout.run(input(sale), ui);
    expect(ui.notify).toHaveBeenCalledWith('posCheckout.unknownItems {"names":"Pizza"}', "error");
    expect(services.createOrder).not.toHaveBeenCalled();
    expect(checkout.state).toBe("idle");
    await checkout.run(input(), ui);
    expect(ui.completed).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["an error without a message", Object.assign(new Error(""), {}), "Bilinmeyen hata"],
    ["the service's own message", new Error("Unknown product"), "Unknown product"],
  ])("order creation failing with %s shows %s", async (_, error, text) => {
    const { services, ui } = fakes({ createOrder: vi.fn().mockRejectedValue(error) });
    const checkout = new PosCheckout(services);
    await checkout.run(input(), ui);
    expect(ui.notify).toHaveBeenCalledWith(text, "error");
    expect(ui.restore).not.toHaveBeenCalled();
    expect(checkout.state).toBe("idle");
  });

  it("refuses a total of 0 before creating anything", async () => {
    const { services, ui } = fakes();
    await new PosCheckout(services).run(input({ totals: { ...totals, total: 0 } }), ui);
    expect(ui.notify).toHaveBeenCalledWith("Toplam tutar geçersiz", "error");
    expect(services.createOrder).not.toHaveBeenCalled();
  });

  it("opens the table picker for dine-in without a table", async () => {
    const { services, ui } = fakes();
    await new PosCheckout(services).run(input({ orderType: "dine_in" }), ui);
    expect(ui.openTablePicker).toHaveBeenCalled();
    expect(ui.closeDialog).not.toHaveBeenCalled();
  });

  it("mirrors busy into the page global while the payment runs", async () => {
    let release: (r: PagePaymentResult) => void = () => undefined;
    const chargeCard = vi.fn(() => new Promise<PagePaymentResult>((resolve) => (release = resolve)));
    const { services, ui } = fakes({ chargeCard });
    const checkout = new PosCheckout(services);
    const busy = () => (window as { __CVL_CHECKOUT_BUSY__?: boolean }).__CVL_CHECKOUT_BUSY__;
    const running = checkout.run(input({ methodId: "card" }), ui);
    await vi.waitFor(() => expect(chargeCard).toHaveBeenCalled());
    expect(checkout.state).toBe("payment_pending");
    expect(busy()).toBe(true);
    release(approved());
    await running;
    expect(busy()).toBe(false);
  });
});

describe("a paid state the cloud could not take", () => {
  function sender(known: Record<string, string>, ok = true) {
    const sent: [string, string, Record<string, unknown>][] = [];
    const s: OrderUpdateSender = {
      cloudIdFor: (id) => known[id],
      send: async (_tenant, id, status, extra) => {
        if (ok) sent.push([id, status, extra]);
        return ok;
      },
    };
    return { s, sent };
  }

  it("is kept under the local id and sent once the outbox drain knows the cloud id", async () => {
    const known: Record<string, string> = {};
    const { s, sent } = sender(known);
    const { services, ui } = fakes({
      createOrder: vi.fn(async () => ({ id: "local-1", order_number: "L1", syncPending: true })),
      recordOrderUpdate: (update) => recordOrderUpdate(update, s),
    });
    await new PosCheckout(services).run(input(), ui);
    expect(sent).toEqual([]);
    expect(ui.notify).toHaveBeenCalledWith("posCheckout.paymentKept", "warning");
    expect(readPendingOrderUpdates()).toMatchObject([{ orderId: "local-1", local: true }]);

    expect(await flushPendingOrderUpdates(s)).toBe(0);
    known["local-1"] = "cloud-9";
    expect(await flushPendingOrderUpdates(s)).toBe(1);
    expect(sent).toEqual([
      ["cloud-9", "pending", expect.objectContaining({ payment_received: true, payment_method: "cash" })],
    ]);
    expect(readPendingOrderUpdates()).toEqual([]);
    expect(await flushPendingOrderUpdates(s)).toBe(0);
  });

  it("is kept when marking a cloud order paid fails, and sent on the next flush", async () => {
    const failing = sender({}, false);
    expect(
      await recordOrderUpdate(
        {
          tenantId: "t1",
          orderId: "ord-1",
          local: false,
          status: "pending",
          extra: { payment_received: true },
        },
        failing.s,
      ),
    ).toBe("kept");
    const working = sender({});
    expect(await flushPendingOrderUpdates(working.s)).toBe(1);
    expect(working.sent).toEqual([["ord-1", "pending", { payment_received: true }]]);
  });
});

describe("a cloud that hangs after the local store", () => {
  it("resets the till, prints the receipt and opens the drawer without waiting for it", async () => {
    vi.useFakeTimers();
    try {
      const hang = () => new Promise<never>(() => undefined);
      const { services, ui, calls } = fakes({
        currentMenu: vi.fn(hang),
        occupyTable: vi.fn(hang),
        recordOrderUpdate: vi.fn(hang),
        upsertCustomer: vi.fn(hang),
        earnLoyalty: vi.fn(hang),
      });
      const checkout = new PosCheckout(services);
      let done = false;
      void checkout.run(input({ tableNumber: 4, orderType: "dine_in" }), ui).then(() => (done = true));
      // The menu check gives up after a second, the loyalty step after two.
      await vi.advanceTimersByTimeAsync(1000);
      expect(ui.completed).toHaveBeenCalledTimes(1);
      await vi.advanceTimersByTimeAsync(2000);
      expect(services.autoPrint).toHaveBeenCalledTimes(1);
      expect(vi.mocked(services.autoPrint).mock.calls[0][2].loyaltyLines).toEqual([]);
      expect(services.openCashDrawer).toHaveBeenCalledTimes(1);
      expect(calls.indexOf("autoPrint")).toBeLessThan(calls.indexOf("openCashDrawer"));
      await vi.advanceTimersByTimeAsync(2000);
      expect(done).toBe(true);
      expect(ui.notify).toHaveBeenCalledWith("posCheckout.paymentKept", "warning");
      expect(services.createOrder).toHaveBeenCalledTimes(1);
    } finally {
      vi.useRealTimers();
    }
  });
});
