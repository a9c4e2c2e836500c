// @vitest-environment node
import { describe, expect, it } from "vitest";
import { mapCloudOrder, mapCloudOrderItem } from "./mapCloudOrder";

describe("mapCloudOrder", () => {
  it.each([
    ["order_number", { orderNumber: "A1", order_number: "B2" }, "A1"],
    ["order_number", { order_number: "B2" }, "B2"],
    ["order_number", {}, null],
    ["table_number", { table_number: 7 }, 7],
    ["payment_completed_at", { payment_completed_at: "t" }, "t"],
    ["refunded_amount", { refunded_amount: 3 }, 3],
    ["refunded_amount", {}, 0],
    ["refund_status", { refund_status: "partial" }, "partial"],
    ["driver_name", { driverName: "Ana", driver_name: "Bo" }, "Ana"],
    ["payment_received", { payment_received: true }, true],
    ["payment_received", { paymentReceived: "true" }, false],
    ["updated_at", { createdAt: "c", updatedAt: "u" }, "c"],
    ["applied_campaigns", {}, []],
  ])("%s from %j", (key, cloud, expected) => {
    expect(mapCloudOrder({ id: "o1", ...cloud })[key]).toEqual(expected);
  });

  it("fills coordinates only from a complete pair, camelCase first", () => {
    expect(
      mapCloudOrder({ customerLat: "1.5", customerLng: 2, customer_lat: 9, customer_lng: 9 })
        .customer_coordinates,
    ).toEqual({
      lat: 1.5,
      lng: 2,
    });
    expect(mapCloudOrder({ customerLat: 1, customer_lat: 3, customer_lng: 4 }).customer_coordinates).toEqual({
      lat: 3,
      lng: 4,
    });
    expect("customer_coordinates" in mapCloudOrder({ customerLat: 1 })).toBe(false);
    expect("order_type" in mapCloudOrder({})).toBe(false);
    expect(mapCloudOrder({ total: 12 })).toMatchObject({ total: 12, total_amount: 12, items: [] });
  });
});

describe("mapCloudOrderItem", () => {
  it("merges added and removed entries into labelled modifications", () => {
    const line = mapCloudOrderItem({
      productName: "Pizza",
      product_id: "p1",
      modifiers: {
        added: [{ name: "Cheese", price: "0.5" }, "Add extra sauce", { id: 3 }],
        removed: ["Onion"],
      },
      modifications: [" no ice ", "", { label: "add: cheese" }],
    });
    expect(line).toMatchObject({
      product_id: "p1",
      product_name: "Pizza",
      name: "Pizza",
      applied_discount_amount: 0,
    });
    // "add: cheese" already present (ignoring case) suppresses "Add: Cheese".
    expect(line.modifications).toEqual(["no ice", "add: cheese", "Add extra sauce", "Remove: Onion"]);
    expect(line.pizza_ingredients).toEqual([
      { id: "0", name: "Cheese", price: 0.5 },
      { id: "1", name: "Add extra sauce", price: 0 },
    ]);
    expect(line.customized_inventory_items[2]).toEqual({
      inventory_item_id: "3",
      inventory_item_name: "Item 3",
      quantity: 1,
      customization_price: 0,
    });
    expect(line.removed_inventory_items).toEqual([{ inventory_item_id: "0", inventory_item_name: "Onion" }]);
  });

  it("labels plain names and falls back to the line's pizza ingredients", () => {
    const line = mapCloudOrderItem({ pizza_ingredients: [{ inventory_item_name: "Olives" }], modifiers: [] });
    expect(line.modifiers).toEqual({});
    expect(line.modifications).toEqual(["Add: Olives"]);
  });
});
