// @vitest-environment node
import { describe, expect, it } from "vitest";
import { mapProduct } from "../../services/catalogue/product";
import { waiterKioskTotals } from "../../services/pricing/totals";
import {
  customisedWaiterLine,
  modifierNames,
  plainLine,
  tableChoiceLabel,
  tableChoices,
  waiterOrderPayload,
  waiterProduct,
  waiterTicket,
} from "./waiterOrder";

describe("table choice", () => {
  const tables = [
    { id: "t3", table_number: 3, status: "Available" },
    { id: "t1", table_number: 1, status: "Available" },
    { id: "t2", table_number: 2, status: "Cleaning" },
    { id: "t0", table_number: 0, status: "Available" },
    { id: "t4", table_number: 4, status: "Reserved" },
  ];
  const orders = [
    { id: "o1", table_number: 1, status: "served" },
    { id: "o2", table_number: "3", status: "preparing" },
    { id: "o3", table_number: 3, status: "pending" },
    { id: "temp_9", table_number: 1, status: "pending" },
    { id: "o4", table_number: 1, status: "cancelled" },
  ];

  it("lists positive numbers in order, free only when Available without open orders", () => {
    expect(tableChoices(tables, orders).map(tableChoiceLabel)).toEqual([
      "1 🟢",
      "2 🔴 (0)",
      "3 🔴 (2)",
      "4 🔴 (0)",
    ]);
  });
});

describe("waiter order", () => {
  const staff = { id: "st-waiter", name: "Wren Patel", role: "" };
  const cola = plainLine({ id: "p-cola", name: "Cola", price: 2.5 });
  const pizza = customisedWaiterLine(
    { id: "p-pizza" },
    {
      name: "Margherita",
      product_id: "p-pizza",
      price: 12.5,
      quantity: 1,
      modifications: ["Extra cheese", "Remove: Basil"],
      pizza_ingredients: [{ id: "x1", name: "Extra cheese", price: 1.5, category: "meal-deal", quantity: 1 }],
      customized_inventory_items: [],
      removed_inventory_items: [],
      meal_deal_choices: [],
    },
  );
  const lines = [cola, { ...cola }, { ...pizza, quantity: 2 }];
  const totals = waiterKioskTotals({
    lines: lines.map((l) => ({ productId: l.product_id, price: l.price, quantity: l.quantity })),
    campaigns: [],
    settings: { vatRate: 20 },
  });
  const now = new Date("2026-03-01T19:30:00Z");

  it("carries one modifier per modification, named for the kitchen", () => {
    expect(pizza.modifiers[1]).toEqual({
      modifier_id: "custom",
      modifier_name: "Customization",
      selected_options: [{ id: "custom", name: "Remove: Basil", price: 0 }],
    });
    expect(modifierNames(pizza)).toBe("Extra cheese, Remove: Basil");
  });

  it("creates an unpaid dine-in staff order with line totals", () => {
    const payload = waiterOrderPayload({ tenantId: "ten-1", tableNumber: 3, staff, lines, totals, now });
    expect(Object.keys(payload)).toEqual([
      "restaurant_id",
      "tenant_id",
      "table_number",
      "order_type",
      "staff_member",
      "items",
      "total_amount",
      "payment_method",
      "status",
      "source",
      "created_at",
    ]);
    expect(payload).toMatchObject({
      restaurant_id: "ten-1",
      table_number: 3,
      order_type: "dine_in",
      staff_member: { id: "st-waiter", name: "Wren Patel", role: "Waiter" },
      total_amount: 30,
      payment_method: "cash",
      status: "pending",
      source: "staff",
      created_at: "2026-03-01T19:30:00.000Z",
    });
    const items = payload.items as Record<string, unknown>[];
    expect(items).toHaveLength(3);
    expect(items[2]).toEqual({
      product_id: "p-pizza",
      product_name: "Margherita",
      quantity: 2,
      unit_price: 12.5,
      line_total: 25,
      notes: "",
      modifications: pizza.modifiers,
      pizza_ingredients: pizza.pizza_ingredients,
      modifiers: { added: pizza.pizza_ingredients, removed: [] },
    });
  });

  it("prints the kitchen ticket under the staff member's name", () => {
    const ticket = waiterTicket({ id: "o-1", number: "1051", tableNumber: 3, staff, lines, totals, now });
    expect(ticket).toMatchObject({
      id: "o-1",
      order_number: "1051",
      table_number: 3,
      subtotal: 30,
      tax: 5,
      total: 30,
      customer_name: "Wren Patel",
      order_type: "dine_in",
      source: "staff",
    });
    expect((ticket.items as unknown[])[0]).toEqual({ name: "Cola", quantity: 1, price: 2.5, notes: "" });
  });

  it("fills the catalogue's missing fields", () => {
    const p = waiterProduct(mapProduct({ id: "p1", name: "Soup", price: 4, categoryName: "" }));
    expect(p).toMatchObject({
      description: "",
      category: "Uncategorized",
      is_pizza: false,
      default_ingredients: [],
    });
  });
});
