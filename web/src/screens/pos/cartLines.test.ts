// @vitest-environment node
import { describe, expect, it } from "vitest";
import type { FinishedLine } from "../../shared/customization";
import {
  addPlainProduct,
  customisedCartLine,
  lineAmount,
  pruneOutdatedLines,
  restoreCart,
  setLineQuantity,
  type PosCartLine,
} from "./cartLines";

const cola = { id: "prd-cola", name: "Cola", price: 2.5 };
const pizza = { id: "prd-margherita", name: "Margherita", price: 9.5 };
let n = 0;
const ids = () => "line-" + ++n;

const finished = (extra: string): FinishedLine => ({
  name: "Margherita",
  product_id: "prd-margherita",
  price: 11,
  quantity: 1,
  modifications: ["Toppings: " + extra],
  pizza_ingredients: [{ id: "x", name: extra, price: 1.5, category: "meal-deal", quantity: 1 }] as never,
  customized_inventory_items: [
    { inventory_item_id: "x", inventory_item_name: extra, quantity: 1, customization_price: 1.5 },
  ],
  removed_inventory_items: [],
  meal_deal_choices: [],
});

describe("adding products", () => {
  it("gives one line of quantity 2 for the same plain product twice", () => {
    const cart = addPlainProduct(addPlainProduct([], cola, ids), cola, ids);
    expect(cart).toHaveLength(1);
    expect(cart[0].quantity).toBe(2);
    expect(lineAmount(cart[0])).toBe(5);
  });

  it("gives two lines for a customised product twice, and a plain one beside them stays apart", () => {
    const one = customisedCartLine(pizza, finished("Olives"), ids)!;
    const two = customisedCartLine(pizza, finished("Olives"), ids)!;
    const cart = addPlainProduct([one, two], pizza, ids);
    expect(cart.map((l) => [l.quantity, lineAmount(l)])).toEqual([
      [1, 11],
      [1, 11],
      [1, 9.5],
    ]);
    expect(addPlainProduct(cart, pizza, ids)[2].quantity).toBe(2);
  });

  it("refuses a customised line when nothing carries an id", () => {
    const line = { ...finished("Olives"), product_id: "" };
    expect(customisedCartLine({ ...pizza, id: "" }, line, ids)).toBeNull();
  });
});

describe("changing, keeping and pruning the cart", () => {
  const cart = addPlainProduct(addPlainProduct([], cola, ids), pizza, ids);

  it.each([
    [3, [3, 1]],
    [0, [1]],
    [-1, [1]],
  ])("quantity %i on the first line leaves %j", (quantity, left) => {
    expect(setLineQuantity(cart, cart[0].lineId, quantity).map((l) => l.quantity)).toEqual(left);
  });

  it("restores a stored cart, giving lines saved without ids legacy ones", () => {
    const stored = JSON.stringify([
      { product: cola, quantity: 2, modifications: [] },
      { product: { name: "Mystery" }, quantity: 1 },
      { lineId: "kept", product: pizza, quantity: 1 },
    ]);
    expect(restoreCart(stored).map((l) => l.lineId)).toEqual(["legacy-prd-cola-0", "legacy-x-1", "kept"]);
    expect(restoreCart("{broken")).toEqual([]);
  });

  it("drops lines whose product left the menu, but not while the menu is empty", () => {
    const menu = [{ id: "prd-cola" }];
    const pruned = pruneOutdatedLines(cart, menu);
    expect(pruned.removed).toBe(true);
    expect(pruned.cart.map((l: PosCartLine) => l.product.id)).toEqual(["prd-cola"]);
    expect(pruneOutdatedLines(cart, []).removed).toBe(false);
  });
});
