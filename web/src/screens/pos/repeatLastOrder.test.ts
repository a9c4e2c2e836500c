// @vitest-environment node
import { describe, expect, it, vi } from "vitest";
import { en } from "../../i18n/dictionaries/en";
import { translate } from "../../i18n/translate";
import type { AppOrder } from "../../services/orders/mapCloudOrder";
import { repeatLastOrder, type Message, type RepeatSources } from "./repeatLastOrder";

const menu = [
  { id: "prd-cola", name: "Cola", price: 1.8 },
  { id: "prd-burger", name: "Harbour Burger", price: 11 },
  { id: "prd-salad", name: "Side salad", price: 3, available: false },
];

function order(fields: Record<string, unknown>): AppOrder {
  return { id: "o", order_number: "1", status: "completed", items: [], ...fields } as AppOrder;
}

const caller = {
  tenantId: "t",
  customerId: "cust-ava",
  customerName: "Ava (caller)",
  phoneNumber: "07700 900123",
  lastOrderId: "",
};

const texts = (messages: Message[]) => messages.map((m) => translate(m.key, en, en, m.values));

let n = 0;
const ids = () => "line-" + ++n;

function sources(named: AppOrder | null | Error, recent: AppOrder[] | Error = []): RepeatSources {
  return {
    getOrder: vi.fn(async () => {
      if (named instanceof Error) throw named;
      return named;
    }),
    getOrders: vi.fn(async () => {
      if (recent instanceof Error) throw recent;
      return recent;
    }),
  };
}

describe("repeating a caller's last order", () => {
  it("finds the newest recent order whose phone matches in another form, and prices it from today's menu", async () => {
    const recent = [
      order({
        id: "old",
        customer_phone: "+447700900123",
        created_at: "2026-01-01T10:00:00Z",
        items: [{ product_id: "prd-cola", quantity: 5 }],
      }),
      order({
        id: "other",
        customer_phone: "07700 900456",
        created_at: "2026-03-01T10:00:00Z",
        items: [{ product_id: "prd-cola", quantity: 9 }],
      }),
      order({
        id: "new",
        customer_name: "Ava Thompson",
        customer_phone: "+447700900123",
        created_at: "2026-02-01T10:00:00Z",
        items: [
          {
            product_id: "prd-burger",
            product_name: "Burger (old name)",
            quantity: 2,
            unit_price: 8,
            notes: "no onion",
            modifiers: { modifications: ["Extra cheese"] },
          },
          { product_id: "prd-cola", quantity: 0 },
        ],
      }),
    ];
    // The named order has no items, so the phone search takes over.
    const from = sources(order({ id: "x", items: [] }), recent);
    const outcome = await repeatLastOrder({ ...caller, lastOrderId: "x" }, from, menu, ids);
    expect(from.getOrders).toHaveBeenCalledWith(200);
    expect(outcome.kind).toBe("loaded");
    if (outcome.kind !== "loaded") return;
    expect(
      outcome.lines.map((l) => [l.product.name, l.quantity, l.total_price, l.notes, l.modifications]),
    ).toEqual([
      ["Harbour Burger", 2, 11, "no onion", ["Extra cheese"]],
      ["Cola", 1, 1.8, undefined, []],
    ]);
    expect([outcome.customerName, outcome.customerPhone]).toEqual(["Ava Thompson", "+447700900123"]);
    expect(texts(outcome.messages)).toEqual(["Last order loaded (2 items). Edit before checkout."]);
  });

  it("takes the named order when it has items, and the caller's name and phone when it has none", async () => {
    const from = sources(order({ items: [{ product_id: "prd-cola", quantity: 1 }] }));
    const outcome = await repeatLastOrder({ ...caller, lastOrderId: "o-1" }, from, menu, ids);
    expect(from.getOrders).not.toHaveBeenCalled();
    expect(outcome).toMatchObject({
      kind: "loaded",
      customerName: "Ava (caller)",
      customerPhone: "07700 900123",
    });
    expect(texts(outcome.messages)).toEqual(["Last order loaded (1 item). Edit before checkout."]);
  });

  it("warns for each skipped item, naming it, and still loads the rest", async () => {
    const from = sources(
      order({
        items: [
          { product_name: "Mystery", quantity: 1 },
          { product_id: "prd-gone", name: "Old pie", quantity: 1 },
          { product_id: "prd-gone-too", quantity: 1 },
          { product_id: "prd-salad", product_name: "Side salad", quantity: 1 },
          { quantity: 1 },
          { product_id: "prd-cola", quantity: 3 },
        ],
      }),
    );
    const outcome = await repeatLastOrder({ ...caller, lastOrderId: "o-1" }, from, menu, ids);
    expect(texts(outcome.messages)).toEqual([
      'Skipped "Mystery": missing product id (deleted or incomplete).',
      '"Old pie" is no longer on the menu (deleted) and was skipped.',
      '"prd-gone-too" is no longer on the menu (deleted) and was skipped.',
      '"Side salad" is inactive and was skipped.',
      'Skipped "Unknown product": missing product id (deleted or incomplete).',
      "Last order loaded (1 item). Edit before checkout.",
    ]);
  });

  it.each([
    ["no order anywhere", sources(null, []), "none", ["No previous order found for this customer."]],
    [
      "an order with nothing addable",
      sources(order({ items: [{ product_id: "prd-gone", product_name: "Pie", quantity: 1 }] })),
      "nothing",
      ['"Pie" is no longer on the menu (deleted) and was skipped.'],
    ],
    [
      "an order whose items all vanish silently",
      sources(order({ items: [] }), [order({ customer_phone: "07700900123", items: [] })]),
      "nothing",
      ["Previous order had no items that can be added to the basket."],
    ],
    [
      "a failing order search",
      sources(new Error("offline"), new Error("offline")),
      "failed",
      ["Failed to load previous order into the basket."],
    ],
  ])("tells the cashier about %s", async (_, from, kind, expected) => {
    const outcome = await repeatLastOrder({ ...caller, lastOrderId: "o-1" }, from, menu, ids);
    expect(outcome.kind).toBe(kind);
    expect(texts(outcome.messages)).toEqual(expected);
  });
});
