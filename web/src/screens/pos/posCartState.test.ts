// @vitest-environment node
import { describe, expect, it } from "vitest";
import { checkRestoredLines, type CheckedCart, type PosCartLine } from "./cartLines";
import {
  menuIsNew,
  posCartReducer,
  restoredCart,
  type CartNotice,
  type PosCartAction,
  type PosCartState,
} from "./posCartState";

const cola = { id: "prd-cola", name: "Cola", price: 2.5 };
const pizza = { id: "prd-margherita", name: "Margherita", price: 9.5 };
const line = (lineId: string, product: PosCartLine["product"], over: Partial<PosCartLine> = {}) =>
  ({
    lineId,
    product,
    quantity: 1,
    total_price: product.price,
    modifications: [],
    pizza_ingredients: [],
    customized_inventory_items: [],
    removed_inventory_items: [],
    ...over,
  }) as PosCartLine;

const empty = restoredCart({ cart: [], held: [], dropped: 0 });
const withCart = (...cart: PosCartLine[]): PosCartState => ({ ...empty, cart });
const shape = (state: PosCartState) => state.cart.map((l) => [l.lineId, l.quantity]);

describe("the till's cart lines", () => {
  const customised = line("c1", pizza, { total_price: 11, modifications: ["Toppings: Olives"] });
  it.each<[string, PosCartState, PosCartAction, (string | number)[][]]>([
    ["a product starts a line", empty, { type: "add", product: cola, lineId: "n1" }, [["n1", 1]]],
    [
      "the same plain product again counts up its line",
      withCart(line("a", cola)),
      { type: "add", product: cola, lineId: "n2" },
      [["a", 2]],
    ],
    [
      "a plain product beside a customised one of it starts its own line",
      withCart(customised),
      { type: "add", product: pizza, lineId: "n3" },
      [
        ["c1", 1],
        ["n3", 1],
      ],
    ],
    [
      "a customised line is added as it is",
      withCart(line("a", cola)),
      { type: "addLine", line: customised },
      [
        ["a", 1],
        ["c1", 1],
      ],
    ],
    [
      "a quantity changes its line only",
      withCart(line("a", cola), line("b", pizza)),
      { type: "quantity", lineId: "b", quantity: 3 },
      [
        ["a", 1],
        ["b", 3],
      ],
    ],
    [
      "quantity 0 removes the line",
      withCart(line("a", cola), line("b", pizza)),
      { type: "quantity", lineId: "a", quantity: 0 },
      [["b", 1]],
    ],
    [
      "a checkout's cart put back replaces the lines",
      withCart(line("a", cola)),
      { type: "replace", cart: [line("x", pizza, { quantity: 2 })] },
      [["x", 2]],
    ],
    ["clearing after a sale empties the cart", withCart(line("a", cola)), { type: "clear" }, []],
  ])("%s", (_, state, action, expected) => {
    const next = posCartReducer(state, action);
    expect(shape(next)).toEqual(expected);
    expect(next.outdatedRemovals).toBe(0);
  });
});

describe("a stored cart and the menu check", () => {
  const menu = [cola, pizza];
  // One bad quantity (dropped at once), one bad price (held for the menu), one sound line.
  const stored = checkRestoredLines([
    line("bad-qty", cola, { quantity: -2 }),
    line("bad-price", { ...pizza, price: -11 }, { total_price: -11 }),
    line("good", cola, { quantity: 2 }),
  ]);

  it("holds the badly priced lines, keeping them out of a sale and a clear, until the menu repairs them", () => {
    const restored = restoredCart(stored);
    expect([shape(restored), restored.held.map((l) => l.lineId), restored.notice]).toEqual([
      [["good", 2]],
      ["bad-price"],
      null,
    ]);
    // An empty list is a menu not loaded yet: nothing is decided on.
    expect(menuIsNew(restored, [])).toBe(false);
    expect(posCartReducer(restored, { type: "menu", menu: [] })).toBe(restored);

    const cleared = posCartReducer(restored, { type: "clear" });
    expect([cleared.cart, cleared.held.length]).toEqual([[], 1]);

    const checked = posCartReducer(restored, { type: "menu", menu });
    expect(checked.held).toEqual([]);
    expect(shape(checked)).toEqual([
      ["good", 2],
      ["bad-price", 1],
    ]);
    expect(checked.cart[1].total_price).toBe(9.5);
    expect(checked.notice).toEqual({ removed: 1, repaired: 1 });
    expect(checked.outdatedRemovals).toBe(0);
  });

  it.each<[string, CheckedCart, CartNotice | null]>([
    [
      "a dropped line with nothing held is told at once",
      { cart: [], held: [], dropped: 2 },
      { removed: 2, repaired: 0 },
    ],
    ["a sound stored cart tells nothing", { cart: [line("a", cola)], held: [], dropped: 0 }, null],
  ])("%s", (_, checked, notice) => {
    expect(restoredCart(checked).notice).toEqual(notice);
  });

  it("counts each menu check that removes lines no longer on the menu, and looks at each menu once", () => {
    const start = withCart(line("a", cola), line("gone", { id: "prd-gone", name: "Old pie", price: 4 }));
    const first = posCartReducer(start, { type: "menu", menu });
    expect([shape(first), first.outdatedRemovals, first.notice]).toEqual([[["a", 1]], 1, null]);

    // The same list again is not looked at; a new list that removes nothing keeps the cart as it is.
    expect(menuIsNew(first, menu)).toBe(false);
    expect(posCartReducer(first, { type: "menu", menu })).toBe(first);
    const same = posCartReducer(first, { type: "menu", menu: [...menu] });
    expect([same.cart, same.outdatedRemovals]).toEqual([first.cart, 1]);
    expect(same.cart).toBe(first.cart);

    // A later menu without cola removes again and counts a second time.
    const added = posCartReducer(same, { type: "add", product: pizza, lineId: "p" });
    const second = posCartReducer(added, { type: "menu", menu: [pizza] });
    expect([shape(second), second.outdatedRemovals]).toEqual([[["p", 1]], 2]);
  });
});
