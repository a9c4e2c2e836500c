// @vitest-environment node
import { describe, expect, it } from "vitest";
import type { Category } from "../../services/catalogue/category";
import type { Product } from "../../services/catalogue/product";
import type { AppOrder } from "../../services/orders/mapCloudOrder";
import { mapCloudOrder } from "../../services/orders/mapCloudOrder";
import {
  canRefund,
  categoryChoices,
  editLinesOf,
  itemModifiers,
  linesToSave,
  matchesSearch,
  orderAfterRefund,
  orderTitle,
  productChoices,
  receiptRecordOf,
  refundAmountOf,
  refundDefaults,
  statusTone,
  typeLabelOf,
  PRODUCT_CHOICES_SHOWN,
} from "./allOrdersRules";

const order = (fields: Record<string, unknown>): AppOrder => ({
  id: "o-1",
  order_number: null,
  items: [],
  status: "pending",
  ...fields,
});

describe("type label", () => {
  it.each([
    [
      { order_type: "dine_in", table_number: 4 },
      { kind: "table", table: "4" },
    ],
    [{ order_type: "DINE_IN" }, { kind: "dineIn" }],
    [
      { order_type: "takeaway", table_number: "12" },
      { kind: "table", table: "12" },
    ],
    [{ type: "Delivery" }, { kind: "delivery" }],
    [{ order_type: "take_away" }, { kind: "takeaway" }],
    [{ order_type: "collection" }, { kind: "takeaway" }],
    [{ order_type: "Kiosk" }, { kind: "own", text: "Kiosk" }],
    [{}, { kind: "pos" }],
  ])("%j", (fields, expected) => {
    expect(typeLabelOf(order(fields))).toEqual(expected);
  });
});

describe("list row", () => {
  it.each([
    [{ order_number: "W1001" }, "W1001"],
    [{ id: "4f2c9a1e-77b0-4c1d", order_number: "" }, "4f2c9a1e"],
    [{ id: "" }, "—"],
  ])("title of %j is %s", (fields, expected) => {
    expect(orderTitle(order(fields))).toBe(expected);
  });

  it.each([
    ["pending", "amber"],
    ["Preparing", "blue"],
    ["ready", "green"],
    ["served", "grey"],
    ["delivered", "grey"],
    ["cancelled", "red"],
  ])("%s is %s", (status, tone) => {
    expect(statusTone(status)).toBe(tone);
  });

  const o = order({
    order_number: "W1007",
    customer: { name: "Maya Brooks", phone: "07700 900123" },
    table_number: 7,
  });
  it.each([
    ["  maya ", true],
    ["W1007", true],
    ["900123", true],
    ["table 7", true],
    ["o-1", true],
    ["sam", false],
  ])("search %j matches: %s", (query, expected) => {
    expect(matchesSearch(o, "Table 7", query)).toBe(expected);
  });
});

describe("edit lines", () => {
  it("takes the item's modifiers object and fills its missing parts from the item's lists", () => {
    const item = {
      modifiers: { added: [{ name: "Extra cheese" }] },
      removed_inventory_items: [{ inventory_item_name: "Onion" }],
      modifications: ["Well done", "  "],
    };
    expect(itemModifiers(item)).toEqual({
      added: [{ name: "Extra cheese" }],
      removed: [{ inventory_item_name: "Onion" }],
      modifications: ["Well done"],
    });
    expect(
      itemModifiers({ pizza_ingredients: [{ name: "Ham" }], customized_inventory_items: [] }).added,
    ).toEqual([{ name: "Ham" }]);
  });

  it("edits a cloud order's lines and saves only those with a product and a quantity", () => {
    const cloud = mapCloudOrder({
      id: "o-9",
      items: [
        {
          productId: "prd-burger",
          productName: "Burger",
          quantity: 2,
          unitPrice: 11,
          notes: "No pickles",
          appliedCampaign: "cmp-burger",
        },
        { productId: "prd-cola", productName: "Cola", quantity: 1, lineTotal: 1.8 },
        { productName: "Free text", quantity: 1, unitPrice: 2 },
      ],
    });
    const lines = editLinesOf(cloud);
    expect(lines.map((l) => [l.name, l.quantity, l.unit])).toEqual([
      ["Burger", 2, 11],
      ["Cola", 1, 1.8],
      ["Free text", 1, 2],
    ]);
    lines[1].quantity = 0;
    expect(linesToSave(lines)).toEqual([
      {
        productId: "prd-burger",
        quantity: 2,
        unitPrice: 11,
        notes: "No pickles",
        modifiers: { added: [], removed: [], modifications: [] },
        campaignId: "cmp-burger",
      },
    ]);
    expect(linesToSave(lines.map((l) => ({ ...l, quantity: 0 })))).toEqual([]);
  });

  const product = (id: number, category: string, fields: Partial<Product> = {}) =>
    ({
      id: "p" + id,
      name: "Dish " + id,
      description: "",
      price: 1,
      category,
      category_name: category,
      available: true,
      ...fields,
    }) as Product;

  it("offers the categories sorted and at most 80 available products matching the search", () => {
    const products = [
      ...Array.from({ length: 120 }, (_, i) => product(i, "Mains")),
      product(200, "Drinks", { name: "Cola", description: "Cold can" }),
      product(201, "Drinks", { name: "Old lemonade", available: false }),
    ];
    const categories = [{ name: "Sides" }, { name: "Mains" }] as Category[];
    expect(categoryChoices(categories, products)).toEqual(["Drinks", "Mains", "Sides"]);
    expect(productChoices(products, null, "")).toHaveLength(PRODUCT_CHOICES_SHOWN);
    expect(productChoices(products, "Drinks", "").map((p) => p.name)).toEqual(["Cola"]);
    expect(productChoices(products, null, "cold").map((p) => p.name)).toEqual(["Cola"]);
    expect(productChoices(products, "Sides", "")).toEqual([]);
  });
});

describe("reprint record", () => {
  it("lists campaign discounts above 0 and leaves out a missing customer", () => {
    const record = receiptRecordOf(
      order({
        order_number: "",
        created_at: "2026-03-02T12:00:00Z",
        total_amount: 18,
        subtotal: 20,
        campaign_discount: 2,
        applied_campaigns: [
          { name: "Lunch deal", discountAmount: 2 },
          { discountAmount: 0 },
          { label: "Loyal", discountAmount: 1 },
        ],
        customer_name: "—",
        items: [
          {
            product_name: "Burger",
            quantity: 2,
            unit_price: 9,
            notes: "No onions",
            modifications: ["Remove: Onion"],
          },
        ],
      } as Record<string, unknown>),
    );
    expect(record).toMatchObject({
      id: "o-1",
      order_number: "o-1",
      date: "2026-03-02T12:00:00Z",
      subtotal: 20,
      campaignDiscount: 2,
      discountLines: [
        { label: "Lunch deal", amount: 2 },
        { label: "Loyal", amount: 1 },
      ],
      total: 18,
      payment_method: "Cash",
      items: [
        { name: "Burger", quantity: 2, price: 9, notes: "No onions", modifications: ["Remove: Onion"] },
      ],
    });
    expect(record).not.toHaveProperty("customer_name");
  });
});

describe("refund", () => {
  it.each([
    ["card", "card_manual"],
    ["Card (Teya)", "card_manual"],
    ["cash", "cash"],
    ["CASH", "cash"],
    ["", "cash"],
    [null, "cash"],
  ])("paid by %j defaults to %s", (method, expected) => {
    expect(refundDefaults(order({ payment_method: method, total_amount: 12.5 }))).toEqual({
      amount: "12.50",
      method: expected,
    });
  });

  const paid = order({ total_amount: 20, refunded_amount: 5, payment_received: true, status: "served" });
  it.each([
    ["15", 15],
    ["15.00", 15],
    ["7,5", 7.5],
    ["15.01", null], // more than is left to refund
    ["20", null],
    ["0", null],
    ["-3", null],
    ["abc", null],
    ["1.234,50", null], // grouped: refused, not read as another amount
    ["7.505", null],
  ])("amount %s → %j", (input, expected) => {
    expect(refundAmountOf(input, paid)).toBe(expected);
  });

  it("defaults to what is left after an earlier refund, and only paid orders that stand are refundable", () => {
    expect(refundDefaults(paid).amount).toBe("15.00");
    expect(canRefund(paid)).toBe(true);
    expect(canRefund({ ...paid, status: "Cancelled" })).toBe(false);
    expect(canRefund({ ...paid, payment_received: false })).toBe(false);
  });

  it("takes the answer's amounts and cancels only when the answer says so", () => {
    const now = new Date("2026-03-02T12:00:00Z");
    const after = orderAfterRefund(
      paid,
      { orderCancelled: true, refundedAmount: 20, refundStatus: "refunded" },
      "Cold",
      now,
    );
    expect(after).toMatchObject({
      status: "cancelled",
      payment_received: true,
      refunded_amount: 20,
      refund_status: "refunded",
      refund_reason: "Cold",
      refunded_at: "2026-03-02T12:00:00.000Z",
    });
    expect(orderAfterRefund(paid, { orderCancelled: false, refundedAmount: 8 }, "", now)).toMatchObject({
      status: "served",
      refunded_amount: 8,
      refund_reason: null,
    });
  });
});
