// @vitest-environment node
import { describe, expect, it } from "vitest";
import type { FinishedLine } from "../../ui/customization";
import {
  addPlainProduct,
  checkRestoredLines,
  customisedCartLine,
  lineAmount,
  lineUnitPrice,
  pruneOutdatedLines,
  readCheckedCart,
  repairHeldLines,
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

describe("a restored cart is checked", () => {
  const menu = [cola, pizza];
  const line = (over: Record<string, unknown>, product: Record<string, unknown> = cola) =>
    ({ lineId: "l", product, quantity: 1, modifications: [], ...over }) as unknown as PosCartLine;
  const customised = { modifications: ["Toppings: Ham"], customized_inventory_items: [{}] };
  it.each([
    ["a good line", line({ quantity: 2 }), "kept", 2.5],
    ["a customised line at its own price", line({ ...customised, total_price: 11 }, pizza), "kept", 11],
    ["a free line", line({}, { ...cola, price: 0 }), "kept", 0],
    ["quantity -2", line({ quantity: -2 }), "dropped", null],
    ["quantity 0", line({ quantity: 0 }), "dropped", null],
    ["quantity 2.5", line({ quantity: 2.5 }), "dropped", null],
    ['quantity "3"', line({ quantity: "3" }), "dropped", null],
    ["no product id", line({}, { name: "Mystery", price: 1 }), "dropped", null],
    ["unit price -11, product on the menu", line({ total_price: -11 }), "repaired", 2.5],
    ["product price -11, product on the menu", line({}, { ...cola, price: -11 }), "repaired", 2.5],
    ['product price "2.5"', line({}, { ...cola, price: "2.5" }), "repaired", 2.5],
    ["no price at all", line({}, { id: "prd-cola", name: "Cola" }), "repaired", 2.5],
    [
      "price -11, product gone from the menu",
      line({}, { id: "prd-gone", name: "Gone", price: -11 }),
      "dropped",
      null,
    ],
    [
      "a customised line with a bad own price",
      line({ ...customised, total_price: -1 }, pizza),
      "dropped",
      null,
    ],
  ])("%s is %s", (_name, stored, outcome, unitPrice) => {
    const checked = checkRestoredLines([stored]);
    const repaired = repairHeldLines(checked.held, menu);
    const lines = [...checked.cart, ...repaired.lines];
    const result = checked.cart.length ? "kept" : repaired.repaired ? "repaired" : "dropped";
    expect(result).toBe(outcome);
    expect(lines.length === 0 ? null : lineUnitPrice(lines[0])).toBe(unitPrice);
    expect(checked.dropped + repaired.dropped).toBe(outcome === "dropped" ? 1 : 0);
  });

  it("restores the rest of a corrupted cart and prices it from sound lines only", () => {
    const stored = JSON.stringify([
      line({ lineId: "a", quantity: -2 }),
      line({ lineId: "b", quantity: 2.5 }),
      line({ lineId: "c", quantity: "3" }),
      line({ lineId: "d", quantity: 1, total_price: -11 }, pizza),
      line({ lineId: "e", quantity: 2 }),
    ]);
    const checked = readCheckedCart(stored);
    expect([checked.cart.map((l) => l.lineId), checked.held.map((l) => l.lineId), checked.dropped]).toEqual([
      ["e"],
      ["d"],
      3,
    ]);
    const repaired = repairHeldLines(checked.held, menu);
    const lines = [...checked.cart, ...repaired.lines];
    expect(lines.reduce((sum, l) => sum + lineAmount(l), 0)).toBe(2 * 2.5 + 9.5);
  });
});
