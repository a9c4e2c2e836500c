// @vitest-environment node
import { describe, expect, it } from "vitest";
import { en } from "../../../i18n/dictionaries/en";
import { translate } from "../../../i18n/translate";
import { inventoryItemBody, mapInventoryItem, mapMovement } from "./inventoryApi";
import {
  csvFileName,
  inventoryCsv,
  itemProblem,
  movementReady,
  savedItem,
  stockFigures,
  usageRows,
} from "./inventoryRules";

describe("inventory records", () => {
  it("reads camelCase and snake_case fields and sends the 14 body keys, null when not given", () => {
    const item = mapInventoryItem({
      id: "i",
      name: "Flour",
      reorderLevel: 5,
      cost_per_unit: "1.5",
      createdAt: "2026-01-02",
    });
    expect(item).toMatchObject({
      reorder_level: 5,
      cost_per_unit: 1.5,
      total_value: 0,
      last_restocked: "2026-01-02",
    });
    const body = inventoryItemBody({ name: "Flour", reorder_level: 5, supplier_name: "Mill" });
    expect(Object.keys(body)).toHaveLength(14);
    expect(body).toMatchObject({
      reorderLevel: 5,
      supplierName: "Mill",
      quantity: null,
      isCustomizable: false,
      sku: null,
    });
    expect(mapMovement({ itemId: "i", type: "out", quantity: 2, createdAt: "t" })).toMatchObject({
      item_id: "i",
      timestamp: "t",
      order_id: null,
    });
  });

  it.each([
    [5, 5, "low_stock"],
    [4, 5, "low_stock"],
    [6, 5, "in_stock"],
    ["x", 0, "low_stock"],
  ])("quantity %j at reorder level %j is saved as %s", (quantity, reorder_level, status) => {
    expect(savedItem({ quantity, reorder_level, cost_per_unit: "2" })).toMatchObject({ status });
  });

  it("counts low items and sums the value", () => {
    const items = [
      { total_value: 10.5, status: "low_stock" },
      { total_value: 2, status: "out_of_stock" },
      { total_value: 1, status: "in_stock" },
    ].map((i) => ({ ...mapInventoryItem({}), ...i }));
    expect(stockFigures(items)).toEqual({ count: 3, low: 2, totalValue: 13.5 });
  });
});

describe("the CSV export", () => {
  it("quotes every cell, doubles quotes, two decimals and LF line ends", () => {
    const item = mapInventoryItem({
      name: "Flour",
      category: "Ingredients",
      quantity: 12,
      unit: "kg",
      reorderLevel: 5,
      costPerUnit: 1.5,
      totalValue: 18,
      supplierName: 'Harbour "Best" Foods',
      sku: "FL-1",
      status: "in_stock",
    });
    expect(inventoryCsv([item])).toBe(
      '"Name","Category","Quantity","Unit","Reorder Level","Cost per Unit","Total Value","Supplier","Location","SKU","Status"\n' +
        '"Flour","Ingredients","12","kg","5","1.50","18.00","Harbour ""Best"" Foods","","FL-1","in_stock"\n',
    );
    expect(csvFileName(new Date(2026, 0, 7))).toBe("inventory_export_2026-01-07.csv");
  });
});

describe("movements and analytics", () => {
  it.each([
    [{ itemId: "i", type: "in" as const, quantity: "0", reason: "Delivery" }, false],
    [{ itemId: "i", type: "in" as const, quantity: "1", reason: " " }, false],
    [{ itemId: "", type: "in" as const, quantity: "3", reason: "Delivery" }, false],
    [{ itemId: "i", type: "out" as const, quantity: "1", reason: "Waste" }, true],
  ])("a movement %j is sent: %s", (form, ready) => {
    expect(movementReady(form)).toBe(ready);
  });

  it("totals each ingredient by id across products", () => {
    const line = (id: string, name: string, quantity: number) => ({
      inventory_item_id: id,
      inventory_item_name: name,
      quantity,
      unit: "kg",
    });
    const { rows, totals } = usageRows([
      { name: "Margherita", recipe: [line("flour", "Flour", 0.25), line("", "Basil", 0.01)] },
      { name: "Calzone", recipe: [line("flour", "Flour", 0.3)] },
    ]);
    expect(rows).toHaveLength(3);
    expect(totals).toEqual([
      { key: "flour", ingredient: "Flour", quantity: 0.55, unit: "kg", products: ["Margherita", "Calzone"] },
      { key: "Basil", ingredient: "Basil", quantity: 0.01, unit: "kg", products: ["Margherita"] },
    ]);
  });
});

describe("the item form's bounds", () => {
  const listed = [
    { id: "flour", name: "Flour", category: "Ingredients" },
    { id: "oil", name: "Olive oil", category: "Ingredients" },
  ];
  const form = {
    name: "Basil",
    category: "Ingredients",
    quantity: 5,
    unit: "pieces",
    reorder_level: 1,
    cost_per_unit: 0.5,
  };
  it.each([
    ["quantity -10", { quantity: "-10" }, "The quantity cannot be negative."],
    ["cost -2", { cost_per_unit: "-2" }, "The cost per unit cannot be negative."],
    ["reorder level -1", { reorder_level: -1 }, "The reorder level cannot be negative."],
    ["extra price -2", { customization_price: "-2" }, "The price cannot be negative."],
    ["2.5 pieces", { quantity: "2.5" }, "Stock counted in pieces must be a whole number."],
    ["2.5 kg", { quantity: "2.5", unit: "kg" }, null],
    ["0.75 liters", { quantity: 0.75, unit: "liters" }, null],
    ["nothing in stock", { quantity: 0, cost_per_unit: 0 }, null],
    ["a second Flour", { name: " flour " }, "“flour” already exists here. Choose another name."],
    ["Flour saved as itself", { id: "flour", name: "Flour" }, null],
    ["Flour among the supplies", { name: "Flour", category: "Supplies" }, null],
    ["a 121-character name", { name: "b".repeat(121) }, "The name can be at most 120 characters."],
  ])("%s", (_name, over, expected) => {
    const problem = itemProblem({ ...form, ...over }, listed);
    expect(problem === null ? null : translate(problem.key, en, en, problem.values)).toBe(expected);
  });
});
