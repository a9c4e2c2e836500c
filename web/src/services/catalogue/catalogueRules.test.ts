import { beforeEach, describe, expect, it } from "vitest";
import {
  ALL,
  categoryTreeRows,
  childCategories,
  liftSelection,
  parentCandidates,
  productsForSelection,
  rootCategoryNames,
  type TreeCategory,
} from "./categoryTree";
import {
  customizableInventoryExtras,
  extrasGroupNames,
  extrasOptionsForGroup,
  loadHiddenGroups,
  normalizeExtrasGroup,
  saveHiddenGroups,
} from "./extrasGroups";

const cat = (id: string, name: string, parent: string | null = null, sort = 1): TreeCategory => ({
  id,
  name,
  parent_category_id: parent,
  sort_order: sort,
});

// Food > Pizza > Vegan; Drinks; Hot (a child named by its parent's name).
const menu = [
  cat("food", "Food", null, 1),
  cat("pizza", "Pizza", "food"),
  cat("vegan", "Vegan", "pizza"),
  cat("drinks", "Drinks", null, 2),
  cat("hot", "Hot", "Drinks"),
];
const names = (list: readonly TreeCategory[]) => list.map((c) => c.name);

describe("category tree", () => {
  it.each([
    ["an A↔B cycle gives two roots", [cat("a", "A", "b"), cat("b", "B", "a")], ["All", "A", "B"]],
    ["a self-parent is a root", [cat("s", "Self", "s")], ["All", "Self"]],
    ["an unknown parent is a root", [cat("x", "Lost", "nowhere")], ["All", "Lost"]],
    [
      "a longer loop hangs nothing",
      [cat("a", "A", "c"), cat("b", "B", "a"), cat("c", "C", "b"), cat("d", "D", "a")],
      ["All", "A", "B", "C"],
    ],
    [
      "sorted by order then name",
      [cat("z", "Zed", null, 1), cat("b", "Bee", null, 5), cat("a", "Ay", null, 1)],
      ["All", "Ay", "Zed", "Bee"],
    ],
  ])("%s", (_, categories, expected) => {
    expect(rootCategoryNames(categories)).toEqual(expected);
  });

  it("finds a parent named by name", () => {
    expect(names(childCategories(menu, menu[3]))).toEqual(["Hot"]);
  });

  it("tree rows go three levels deep", () => {
    expect(categoryTreeRows(menu).map((r) => String(r.category.name) + r.depth)).toEqual([
      "Food1",
      "Pizza2",
      "Vegan3",
      "Drinks1",
      "Hot2",
    ]);
  });

  it("parent candidates keep the menu at three levels", () => {
    const withChild = [...menu, cat("tea", "Tea", "hot"), cat("new", "New"), cat("newkid", "New kid", "new")];
    // "New" has a child: only a root can take it.
    expect(names(parentCandidates(withChild, withChild[6]).map((r) => r.category))).toEqual([
      "Food",
      "Drinks",
    ]);
    // A leaf may go under a second level, never under the third.
    expect(names(parentCandidates(withChild, withChild[7]).map((r) => r.category))).not.toContain("Vegan");
    // Never under itself or its own child; a two-level branch can only stay a root.
    expect(names(parentCandidates(menu, menu[3]).map((r) => r.category))).toEqual(["Food"]);
    expect(parentCandidates(menu, menu[0])).toEqual([]);
  });

  it.each([
    [
      { root: "Vegan", sub: ALL, third: ALL },
      { root: "Food", sub: "Pizza", third: "Vegan" },
    ],
    [
      { root: "Pizza", sub: "Vegan", third: ALL },
      { root: "Food", sub: "Pizza", third: "Vegan" },
    ],
    [
      { root: "Food", sub: "Pizza", third: ALL },
      { root: "Food", sub: "Pizza", third: ALL },
    ],
    [
      { root: "Unknown", sub: ALL, third: ALL },
      { root: "Unknown", sub: ALL, third: ALL },
    ],
  ])("selection %j lifts to %j", (selection, expected) => {
    expect(liftSelection(menu, selection)).toEqual(expected);
  });

  const products = [
    { name: "Vegan pizza", category_id: "vegan", category_name: "Vegan", sort_order: 2 },
    { name: "Margherita", category_name: "Pizza", sort_order: 1 },
    { name: "Tea", category: "Hot", sort_order: 1 },
    { name: "Cola", category_name: "Drinks", sort_order: 1 },
    { name: "Gone", category_name: "Drinks", available: false },
    { name: "Loose", sort_order: 1 },
  ];
  it.each([
    [{ root: ALL, sub: ALL, third: ALL }, ["Cola", "Loose", "Margherita", "Tea", "Vegan pizza"]],
    [{ root: "Food", sub: ALL, third: ALL }, ["Margherita", "Vegan pizza"]],
    [{ root: "Food", sub: "Pizza", third: "Vegan" }, ["Vegan pizza"]],
    [{ root: "Drinks", sub: ALL, third: ALL }, ["Cola", "Tea"]],
    [{ root: "Uncategorized", sub: ALL, third: ALL }, ["Loose"]],
  ])("products of %j", (selection, expected) => {
    expect(productsForSelection(menu, products, selection).map((p) => p.name)).toEqual(expected);
  });
});

describe("extras groups", () => {
  beforeEach(() => localStorage.clear());

  it.each([
    ["drinks", ["Drinks"], "Other"],
    ["  ", [], "Other"],
    ["Other", ["other"], "Other"],
    ["Sauces", ["Drinks"], "Sauces"],
  ])("%j with hidden %j is %s", (name, hidden, expected) => {
    expect(normalizeExtrasGroup(name, hidden)).toBe(expected);
  });

  it("hidden groups are stored per tenant and corrupt values read as none", () => {
    saveHiddenGroups("t1", ["Drinks", " ", 3] as string[]);
    expect(loadHiddenGroups("t1")).toEqual(["Drinks"]);
    expect(loadHiddenGroups("t2")).toEqual([]);
    localStorage.setItem("cvl.extras.hiddenGroups.t1", "{not json");
    expect(loadHiddenGroups("t1")).toEqual([]);
    expect(loadHiddenGroups("")).toEqual([]);
  });

  const extras = customizableInventoryExtras([
    { id: "i1", name: " Cola ", category: "drinks", customizationPrice: 1.2, isCustomizable: true },
    { id: "i2", name: "Mayo", category: "Sauces", customization_price: 0.3 },
    { id: "i3", name: "Onion", category: "Toppings", is_customizable: false },
    { id: "", name: "No id", is_customizable: true },
    { id: "i4", name: "Émincé", category: "", is_customizable: true, quantity: 3 },
  ]);

  it("reads customisable items as extras sorted by group and name", () => {
    expect(extras.map((e) => [e.id, e.name, e.group, e.price])).toEqual([
      ["i1", "Cola", "drinks", 1.2],
      ["i4", "Émincé", "Other", 0],
      ["i2", "Mayo", "Sauces", 0.3],
    ]);
  });

  it('a hidden "Drinks" shows "drinks" under "Other"; a hidden "Other" changes nothing', () => {
    expect(extrasOptionsForGroup(extras, "Other", ["Drinks"]).map((o) => o.name)).toEqual(["Cola", "Émincé"]);
    expect(extrasOptionsForGroup(extras, "Drinks", ["Drinks"]).map((o) => o.name)).toEqual([
      "Cola",
      "Émincé",
    ]);
    expect(extrasGroupNames(extras, ["Wraps", "sauces"], ["Drinks", "Other"])).toEqual([
      "Other",
      "Salads",
      "Sauces",
      "Sides",
      "Toppings",
      "Wraps",
    ]);
  });
});
