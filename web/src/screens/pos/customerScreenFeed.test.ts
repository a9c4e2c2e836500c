// @vitest-environment node
import { describe, expect, it } from "vitest";
import { addPlainProduct, type PosCartLine } from "./cartLines";
import { customerScreenBasket } from "./customerScreenFeed";

const totals = {
  subtotal: 12,
  campaignDiscount: 1,
  couponDiscount: 0,
  manualDiscount: 0,
  discount: 1,
  tax: 1.83,
  total: 11,
};

describe("the customer screen's basket", () => {
  const cart: PosCartLine[] = [
    ...addPlainProduct([], { id: "prd-cola", name: "Cola", price: 2.5 }, () => "a"),
    {
      ...addPlainProduct([], { id: "prd-pizza", name: "Pizza", price: 9.5 }, () => "b")[0],
      modifications: ["Extra: Olives", "Remove: Basil"],
    },
    {
      ...addPlainProduct([], { id: "prd-pizza", name: "Pizza", price: 9.5 }, () => "c")[0],
      notes: "well done",
      modifications: ["x"],
    },
  ];

  it.each([
    [true, 1.83],
    [false, 0],
  ])("with VAT shown %s carries tax %d, notes before modifications", (showVat, tax) => {
    const state = customerScreenBasket({
      tenantId: "t1",
      cart,
      totals,
      showVat,
      orderType: "dine_in",
      tableNumber: 4,
      now: 5,
    });
    expect(state.lines.map((l) => [l.id, l.lineTotal, l.note])).toEqual([
      ["prd-cola-0", 2.5, null],
      ["prd-pizza-1", 9.5, "Extra: Olives, Remove: Basil"],
      ["prd-pizza-2", 9.5, "well done"],
    ]);
    expect([state.tax, state.discount, state.total, state.payment, state.tableNumber]).toEqual([
      tax,
      1,
      11,
      null,
      4,
    ]);
  });
});
