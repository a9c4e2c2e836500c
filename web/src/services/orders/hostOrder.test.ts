// @vitest-environment node
import { describe, expect, it } from "vitest";
import { buildHostOrder, hostQuantity, hostTableNumber } from "./hostOrder";

describe("host order coercion", () => {
  it.each([
    [12, 12],
    ["12", 12],
    [" 7 ", 7],
    [3.7, 3],
    ["A5", null],
    ["", null],
    [0, null],
    [-2, null],
    [null, null],
    [undefined, null],
    [1e12, null],
  ])("table %j → %j", (input, expected) => {
    expect(hostTableNumber(input)).toBe(expected);
  });

  it.each([
    [2, 2],
    ["3", 3],
    [1.5, 2],
    [0.2, 1],
    [0, 1],
    [-1, 1],
    ["two", 1],
    [undefined, 1],
  ])("quantity %j → %j", (input, expected) => {
    expect(hostQuantity(input)).toBe(expected);
  });

  it("builds the record the host reads", () => {
    const order = buildHostOrder(
      {
        clientOrderId: "c1",
        id: "x",
        order_number: "",
        table_number: "4",
        customer_name: 0,
        total: "18.5",
        payment_method: "cash",
        staff_member: { id: 1, name: "Ana" },
        items: [{ productId: 9, name: "Tea", quantity: "2", unitPrice: "3.5", modifications: ["hot", 1] }],
      },
      new Date("2026-12-15T10:00:00Z"),
    );
    expect(order).toEqual({
      id: "c1",
      order_number: null,
      table_number: 4,
      customer_name: null,
      customer_phone: null,
      customer_address: null,
      customer_email: null,
      notes: null,
      items: [
        {
          product_id: "9",
          quantity: 2,
          notes: null,
          modifications: ["hot", "1"],
          product_name: "Tea",
          unit_price: 3.5,
          line_total: null,
          pizza_ingredients: null,
          customized_inventory_items: null,
          removed_inventory_items: null,
        },
      ],
      total: 18.5,
      status: "Pending",
      source: "pos",
      order_type: null,
      payment_method: "cash",
      payment_status: "paid",
      staff_member: '{"id":1,"name":"Ana"}',
      created_at: "2026-12-15T10:00:00.000Z",
      updated_at: "2026-12-15T10:00:00.000Z",
    });
    expect(buildHostOrder({ payment_method: "card" }).payment_status).toBe("unpaid");
  });

  it.each([
    [
      "the note, the e-mail and the screen",
      { notes: "ring the back door", customer_email: "ann@example.test", source: "kiosk" },
      ["ring the back door", "ann@example.test", "kiosk"],
    ],
    [
      "the delivery screens' note",
      { special_notes: "no onions", source: "online" },
      ["no onions", null, "online"],
    ],
    ["the note before the special note", { notes: "first", special_notes: "second" }, ["first", null, "pos"]],
    [
      "a camelCase e-mail",
      { customerEmail: "bo@example.test", source: "staff" },
      [null, "bo@example.test", "staff"],
    ],
    ["empty values", { notes: "", customer_email: "", source: "" }, [null, null, "pos"]],
  ])("carries %s", (_, extra, [notes, email, source]) => {
    const order = buildHostOrder({ items: [], ...extra });
    expect([order.notes, order.customer_email, order.source]).toEqual([notes, email, source]);
    expect(buildHostOrder({ payment_method: "card", payment_received: true }).payment_status).toBe("paid");
  });
});
