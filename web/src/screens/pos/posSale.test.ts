import { describe, expect, it } from "vitest";
import { NEW_SALE, posSaleReducer, type PosSale, type PosSaleAction } from "./posSale";

const atTable: PosSale = {
  ...NEW_SALE,
  orderType: "dine_in",
  tableNumber: 4,
  customer: { name: "Ada", phone: "07700 900123", address: "" },
  coupon: "SPRING",
  paymentMethod: "card",
};

describe("the till's sale fields", () => {
  it.each<[string, PosSale, PosSaleAction, Partial<PosSale>]>([
    [
      "takeaway lets go of the table",
      atTable,
      { type: "orderType", orderType: "takeaway" },
      { orderType: "takeaway", tableNumber: null },
    ],
    [
      "dine-in keeps the table",
      atTable,
      { type: "orderType", orderType: "dine_in" },
      { orderType: "dine_in", tableNumber: 4 },
    ],
    [
      "a chosen table makes it dine-in",
      NEW_SALE,
      { type: "table", tableNumber: 7 },
      { orderType: "dine_in", tableNumber: 7 },
    ],
    [
      "a customer field changes alone",
      atTable,
      { type: "customer", fields: { phone: "1" } },
      { customer: { name: "Ada", phone: "1", address: "" } },
    ],
    [
      "a restore puts back the customer, table and type, and keeps the payment fields",
      NEW_SALE,
      { type: "restore", customer: atTable.customer, tableNumber: 4, orderType: "dine_in" },
      { customer: atTable.customer, tableNumber: 4, orderType: "dine_in", paymentMethod: "cash", coupon: "" },
    ],
  ])("%s", (_, sale, action, expected) => {
    expect(posSaleReducer(sale, action)).toMatchObject(expected);
  });

  it("clearing starts a new sale: takeaway, cash, no table, customer, coupon, discount or reward", () => {
    expect(
      posSaleReducer({ ...atTable, customDiscount: { type: "percentage", value: "10" } }, { type: "clear" }),
    ).toEqual(NEW_SALE);
  });
});
