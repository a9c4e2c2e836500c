// @vitest-environment node
import { describe, expect, it, vi } from "vitest";
import { translate } from "../../i18n/translate";
import { createdOrderRef } from "../../services/orders/createdOrderRef";
import { en } from "../../i18n/dictionaries/en";
import type { FinishedLine } from "../../ui/customization";
import { waiterKioskTotals } from "../../services/pricing/totals";
import {
  addCustomisedLine,
  addPlainProduct,
  changeProductQuantity,
  customisedLine,
  pricedLines,
  type KioskCartLine,
} from "./kioskCart";
import {
  confirmationNumber,
  kioskOrderPayload,
  kioskTicket,
  placeOrderProblem,
  type PlaceOrderState,
} from "./kioskOrder";
import { receiptPaymentId, takeKioskPayment, type KioskPaymentServices } from "./kioskPayment";

const cola = { id: "p-cola", name: "Cola", price: 2.5 };

function finished(modifications: string[], ingredients: string[] = []): FinishedLine {
  return {
    name: "Build Your Pizza",
    product_id: "p-pizza",
    price: 11,
    quantity: 1,
    modifications,
    pizza_ingredients: ingredients.map((n) => ({
      id: n,
      name: n,
      price: 1,
      category: "meal-deal",
      quantity: 1,
    })),
    customized_inventory_items: [],
    removed_inventory_items: [],
    meal_deal_choices: [],
  };
}

describe("kiosk cart", () => {
  it("adds a plain product to its first plain line, not to a customised one", () => {
    let cart: KioskCartLine[] = addPlainProduct([], cola);
    cart = addPlainProduct(cart, cola);
    expect(cart).toHaveLength(1);
    expect(cart[0].quantity).toBe(2);
    const withExtra = { ...cart[0], modifications: ["Ice"], quantity: 1 };
    const mixed = addPlainProduct([withExtra], cola);
    expect(mixed.map((l) => l.quantity)).toEqual([1, 1]);
  });

  it.each([
    ["the same choices merge", ["Olives"], ["Olives"], [2]],
    ["different choices of equal count stay apart", ["Olives"], ["Peppers"], [1, 1]],
    ["a plain and a customised line stay apart", [], ["Olives"], [1, 1]],
  ])("customised lines: %s", (_name, first, second, quantities) => {
    let cart = addCustomisedLine([], customisedLine(finished(first, first)));
    cart = addCustomisedLine(cart, customisedLine(finished(second, second)));
    expect(cart.map((l) => l.quantity)).toEqual(quantities);
  });

  it("names a customised line after the finished line and keeps the dialog's product id", () => {
    const line = customisedLine(finished(["Olives"], ["Olives"]));
    expect(line.product).toMatchObject({
      id: "build_your_pizza",
      category: "Customized",
      is_pizza: true,
      price: 11,
    });
    expect(pricedLines([line])).toEqual([{ productId: "p-pizza", price: 11, quantity: 1 }]);
  });

  it("changes every line of a product and drops lines at 0", () => {
    const a = customisedLine(finished(["Olives"]));
    const b = customisedLine(finished(["Peppers"]));
    const cart = [a, { ...b, quantity: 2 }, ...addPlainProduct([], cola)];
    expect(changeProductQuantity(cart, a.product.id, 1).map((l) => l.quantity)).toEqual([2, 3, 1]);
    expect(changeProductQuantity(cart, a.product.id, -1).map((l) => l.name)).toEqual([
      "Build Your Pizza",
      "Cola",
    ]);
  });
});

describe("placing checks", () => {
  const base: PlaceOrderState = {
    cart: addPlainProduct([], cola),
    kitchenOpen: true,
    orderType: "dine_in",
    tableNumber: 3,
    tables: [
      { id: "t3", table_number: 3, status: "Available", capacity: 4 },
      { id: "t4", table_number: 4, status: "Cleaning", capacity: 2 },
    ],
    orders: [],
    customerName: "",
    customerPhone: "",
  };
  const text = (p: ReturnType<typeof placeOrderProblem>) =>
    p === null || p === "empty" ? p : translate(p.key, en, en, p.values);

  it.each<[string, Partial<PlaceOrderState>, string | null]>([
    ["empty cart", { cart: [] }, "empty"],
    ["kitchen closed", { kitchenOpen: false }, "Kitchen is currently closed. Please try again later."],
    ["no table", { tableNumber: null }, "Please select a table for dine-in orders"],
    ["unknown table", { tableNumber: 9 }, "Selected table not found"],
    ["busy table", { tableNumber: 4 }, "Table 4 is currently cleaning. Please select another table."],
    [
      "open order on the table",
      { orders: [{ id: "o1", table_number: "3", status: "preparing" }] },
      "Table 3 has active orders. Please select another table.",
    ],
    [
      "served and temporary orders do not count",
      {
        orders: [
          { id: "o1", table_number: 3, status: "served" },
          { id: "temp_1", table_number: 3, status: "pending" },
        ],
      },
      null,
    ],
    [
      "takeaway without phone",
      { orderType: "takeaway", customerName: "Ava" },
      "Please enter your name and phone number for takeaway orders",
    ],
    [
      "takeaway with name and phone",
      { orderType: "takeaway", customerName: "Ava", customerPhone: "0770" },
      null,
    ],
  ])("%s", (_name, change, expected) => {
    expect(text(placeOrderProblem({ ...base, ...change }))).toBe(expected);
  });
});

describe("kiosk order and tickets", () => {
  const cart = addCustomisedLine(addPlainProduct([], cola), customisedLine(finished(["Olives"], ["Olives"])));
  const totals = waiterKioskTotals({ lines: pricedLines(cart), campaigns: [], settings: { vatRate: 20 } });
  const now = new Date("2026-03-01T12:00:00Z");

  it("sends a takeaway cash order unpaid, with payment method cash", () => {
    const payload = kioskOrderPayload({
      cart,
      totals,
      orderType: "takeaway",
      tableNumber: null,
      customerName: "Ava",
      customerPhone: "07700 900123",
      paymentMethod: "cash",
      now,
    });
    expect(payload).toEqual({
      items: [
        {
          product_id: "p-cola",
          product_name: "Cola",
          quantity: 1,
          price: 2.5,
          modifications: [],
          pizza_ingredients: [],
          notes: "",
        },
        {
          product_id: "p-pizza",
          product_name: "Build Your Pizza",
          quantity: 1,
          price: 11,
          modifications: ["Olives"],
          pizza_ingredients: [{ id: "Olives", name: "Olives", price: 1, quantity: 1 }],
          notes: "",
        },
      ],
      total_amount: 13.5,
      order_type: "takeaway",
      table_number: null,
      customer_name: "Ava",
      customer_phone: "07700 900123",
      payment_method: "cash",
      status: "pending",
      source: "kiosk",
      created_at: "2026-03-01T12:00:00.000Z",
      estimated_time: 15,
    });
    expect(payload).not.toHaveProperty("payment_received");
  });

  it("prints a dine-in ticket with its table and no customer", () => {
    const ticket = kioskTicket({
      cart,
      totals,
      orderType: "dine_in",
      tableNumber: 5,
      customerName: "left over",
      customerPhone: "left over",
      paymentMethod: "card",
      now,
      id: "o-1",
      number: "1042",
    });
    expect(ticket).toMatchObject({
      id: "o-1",
      order_number: "1042",
      table_number: 5,
      customer_name: "",
      customer_phone: "",
      subtotal: 13.5,
      tax: 2.25,
      total: 13.5,
      source: "kiosk",
      template: "KIOSK",
    });
    expect(ticket.items).toEqual([
      { name: "Cola", quantity: 1, price: 2.5 },
      { name: "Build Your Pizza", quantity: 1, price: 11 },
    ]);
  });

  it.each([
    ["text id", "o-7", 0, "o-7"],
    ["record with a number", { id: "o-7", orderNumber: 1042 }, 0, "1042"],
    ["record without a number", { id: "o-7" }, 0, "o-7"],
    ["nothing", {}, 1765848123456, "K123456"],
  ])("confirmation number from a %s", (_name, answer, nowMs, expected) => {
    expect(confirmationNumber(createdOrderRef(answer), nowMs)).toBe(expected);
  });
});

describe("kiosk payment", () => {
  const order = { id: "o-1", number: "1042", orderType: "takeaway" };
  const at = () => new Date(1765848000000);

  function services(over: Partial<KioskPaymentServices> & { connects?: boolean; charge?: boolean }) {
    const provider = {
      connect: vi.fn(async () => over.connects ?? true),
      processPayment: vi.fn(async () =>
        over.charge === false
          ? { success: false, error: "Payment declined by terminal" }
          : { success: true, transactionId: "TXN_1" },
      ),
    };
    const s: KioskPaymentServices = {
      provider,
      hasDetectedTerminal: true,
      chargeDetected: vi.fn(async () => ({ success: true, transactionId: "TXN_DETECTED" })),
      createCardIntent: vi.fn(async () => ({})),
      ...over,
    };
    return { s, provider };
  }

  it("records cash at once without charging anything", async () => {
    const { s, provider } = services({});
    const payment = await takeKioskPayment({
      method: "cash",
      amount: 9,
      currency: "GBP",
      order,
      services: s,
      now: at,
    });
    expect(payment).toEqual({
      paymentId: "cash_1765848000000",
      method: "cash",
      amount: 9,
      time: at().toISOString(),
    });
    expect(provider.connect).not.toHaveBeenCalled();
    expect(receiptPaymentId(payment, 0)).toBe("cash_1765848000000");
  });

  it("charges the provider with the kiosk's description and metadata", async () => {
    const { s, provider } = services({});
    const payment = await takeKioskPayment({
      method: "card",
      amount: 9,
      currency: "EUR",
      order,
      services: s,
      now: at,
    });
    expect(payment.transactionId).toBe("TXN_1");
    expect(provider.processPayment).toHaveBeenCalledWith({
      amount: 9,
      currency: "EUR",
      orderId: "o-1",
      description: "Kiosk order #1042",
      metadata: { order_id: "o-1", source: "kiosk", order_type: "takeaway" },
    });
  });

  it.each([
    ["an unreachable provider moves to the detected terminal", { connects: false }, "TXN_DETECTED", 1],
    ["a declined charge is not retried", { charge: false }, "Payment declined by terminal", 0],
    [
      "an unreachable provider without a terminal fails",
      { connects: false, hasDetectedTerminal: false },
      "Terminal connection failed",
      0,
    ],
    ["no provider charges the detected terminal", { provider: null }, "TXN_DETECTED", 1],
    [
      "a provider still being set up is waited for",
      {
        provider: null,
        settingUp: () =>
          Promise.resolve({
            connect: async () => true,
            processPayment: async () => ({ success: true, transactionId: "TXN_LATE" }),
          }),
      },
      "TXN_LATE",
      0,
    ],
    [
      "a set-up that finds no provider charges the detected terminal",
      { provider: null, settingUp: () => Promise.resolve(null) },
      "TXN_DETECTED",
      1,
    ],
    [
      "no provider and no terminal fails",
      { provider: null, hasDetectedTerminal: false },
      "Card payment failed. Please try cash payment.",
      0,
    ],
  ])("%s", async (_name, over, outcome, detectedCharges) => {
    const { s } = services(over as Partial<KioskPaymentServices>);
    const result = await takeKioskPayment({
      method: "card",
      amount: 9,
      currency: "GBP",
      order,
      services: s,
      now: at,
    }).then(
      (p) => p.transactionId,
      (e: Error) => e.message,
    );
    expect(result).toBe(outcome);
    expect(s.chargeDetected).toHaveBeenCalledTimes(detectedCharges);
  });
});
