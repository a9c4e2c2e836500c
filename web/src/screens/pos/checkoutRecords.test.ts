// @vitest-environment node
import { describe, expect, it } from "vitest";
import type { CartTotals } from "../../services/pricing/totals";
import { addPlainProduct, customisedCartLine } from "./cartLines";
import {
  buildOrderItems,
  buildOrderPayload,
  buildPosReceipt,
  receiptDiscountLines,
  unknownItemsMessage,
  validateOrderPayload,
  type PayloadInput,
} from "./checkoutRecords";

const cola = { id: "prd-cola", name: "Cola", price: 2.5 };
const pizza = { id: "prd-margherita", name: "Margherita", price: 9.5 };
const menu = [
  { id: "prd-cola", name: "Cola Zero" },
  { id: "prd-margherita", name: "Margherita" },
];
let n = 0;
const ids = () => "l" + ++n;

const totals = (extra: Partial<CartTotals> = {}): CartTotals => ({
  subtotal: 25.5,
  campaignDiscount: 0,
  couponDiscount: 0,
  manualDiscount: 0,
  discount: 0,
  tax: 4.25,
  total: 25.5,
  ...extra,
});

const input = (extra: Partial<PayloadInput> = {}): PayloadInput => ({
  items: buildOrderItems(addPlainProduct([], cola, ids), menu).items,
  tableNumber: null,
  customerName: " Ada ",
  customerPhone: "",
  customerAddress: "",
  orderType: "takeaway",
  total: 2.5,
  paymentMethod: "cash",
  staff: { id: "st-cashier", name: "Casey Brooks", role: "Cashier" },
  now: new Date("2026-12-16T12:00:00Z"),
  ...extra,
});

describe("order items", () => {
  it("takes the menu's id and name, and the customised price for a customised line", () => {
    const custom = customisedCartLine(pizza, {
      name: "Margherita",
      product_id: "prd-margherita",
      price: 11,
      quantity: 1,
      modifications: ["Extra: Olives"],
      pizza_ingredients: [],
      customized_inventory_items: [],
      removed_inventory_items: [],
      meal_deal_choices: [],
    })!;
    const cart = addPlainProduct(addPlainProduct([custom], cola, ids), cola, ids);
    const { items, unknown } = buildOrderItems(cart, menu);
    expect(unknown).toEqual([]);
    expect(items.map((i) => [i.product_id, i.product_name, i.quantity, i.unit_price, i.line_total])).toEqual([
      ["prd-margherita", "Margherita", 1, 11, 11],
      ["prd-cola", "Cola Zero", 2, 2.5, 5],
    ]);
  });

  it("names the lines that left the menu", () => {
    const cart = addPlainProduct([], { id: "prd-gone", name: "Calzone", price: 8 }, ids);
    const { unknown } = buildOrderItems(cart, menu);
    expect(unknownItemsMessage(unknown)).toBe(
      "Unknown menu item(s): Calzone. Remove them from the cart and try again.",
    );
  });
});

describe("the order payload", () => {
  it("keeps customer fields only when filled, and the staff member", () => {
    expect(buildOrderPayload(input())).toEqual({
      table_number: null,
      customer_name: "Ada",
      order_type: "takeaway",
      items: input().items,
      total_amount: 2.5,
      payment_method: "cash",
      status: "pending",
      source: "pos",
      staff_member: { id: "st-cashier", name: "Casey Brooks", role: "Cashier" },
      created_at: "2026-12-16T12:00:00.000Z",
    });
    expect(buildOrderPayload(input({ staff: null }))).not.toHaveProperty("staff_member");
  });

  it.each([
    [1, 2.5, null],
    [1, 0, "Toplam tutar geçersiz"],
    [1, Number.NaN, "Toplam tutar geçersiz"],
    [0, 2.5, "En az bir ürün seçilmelidir"],
    [0, 0, "En az bir ürün seçilmelidir, Toplam tutar geçersiz"],
  ])("%i items and a total of %d: %j", (count, total, error) => {
    const payload = buildOrderPayload(input({ total, items: count ? input().items : [] }));
    expect(validateOrderPayload(payload)).toBe(error);
  });
});

describe("the receipt record", () => {
  it.each([
    [{}, "", []],
    [
      { campaignDiscount: 2, couponDiscount: 1.5, manualDiscount: 0.5 },
      " SPRING ",
      [
        { label: "Campaign", amount: 2 },
        { label: "Coupon (SPRING)", amount: 1.5 },
        { label: "Manual discount", amount: 0.5 },
      ],
    ],
    [{ couponDiscount: 3 }, "", [{ label: "Coupon", amount: 3 }]],
  ])("discount lines of %j with coupon %j", (extra, code, lines) => {
    expect(receiptDiscountLines(totals(extra), code)).toEqual(lines);
  });

  it("writes a split bill's method as its legs and fills the defaults", () => {
    const payload = buildOrderPayload(
      input({ customerName: "", tableNumber: 4, orderType: "dine_in", total: 25.5, paymentMethod: "card" }),
    );
    const receipt = buildPosReceipt({
      orderId: "ord-1",
      orderNumber: null,
      payload,
      totals: totals({ campaignDiscount: 1, discount: 1 }),
      couponCode: "",
      splitLegs: [
        { method: "card", amount: 20 },
        { method: "cash", amount: 5.5 },
      ],
    });
    expect(receipt).toMatchObject({
      id: "ord-1",
      order_number: "ord-1",
      table_number: "4",
      payment_method: "card £20.00 / cash £5.50",
      customer_name: "Customer",
      customer_phone: "",
      campaignDiscount: 1,
      discountLines: [{ label: "Campaign", amount: 1 }],
      template: "POS",
    });
    const plain = buildPosReceipt({
      orderId: "ord-2",
      orderNumber: "17",
      payload: { ...payload, payment_method: "" },
      totals: totals(),
      couponCode: "",
      splitLegs: null,
    });
    expect([plain.order_number, plain.payment_method, plain.campaignDiscount]).toEqual([
      "17",
      "cash",
      undefined,
    ]);
  });
});
