// @vitest-environment node
import { describe, expect, it } from "vitest";
import { mapCloudOrder } from "../../services/orders/mapCloudOrder";
import { mapOnlineOrder } from "./onlineOrders";
import { onlineTicketRecord } from "./onlineTickets";

describe("the printed online ticket", () => {
  it("carries the item notes and modifications, the order notes and the address", () => {
    const order = mapOnlineOrder(
      mapCloudOrder({
        id: "ord-web-1",
        orderNumber: "WEB-1001",
        source: "website",
        orderType: "delivery",
        customerName: "Ada",
        customerAddress: "8 Park Row, Bristol BS1 5LJ",
        notes: "Gate code 1234",
        total: 12,
        items: [
          {
            productName: "Margherita",
            quantity: 1,
            unitPrice: 9.5,
            notes: "Nut allergy",
            modifiers: {
              added: [{ name: "Olives", price: 1 }],
              removed: [{ name: "Basil" }],
              modifications: ["No onions"],
            },
          },
        ],
      }),
    );
    const record = onlineTicketRecord(order!);
    expect(record).toMatchObject({
      order_number: "WEB-1001",
      order_type: "delivery",
      customer_name: "Ada",
      notes: "Gate code 1234",
      customer_address: "8 Park Row, Bristol BS1 5LJ",
      total: 12,
    });
    const [line] = record.items as Record<string, unknown>[];
    expect(line).toMatchObject({
      name: "Margherita",
      quantity: 1,
      price: 9.5,
      notes: "Nut allergy; No onions",
    });
    expect(line.customized_inventory_items).toEqual([
      expect.objectContaining({ inventory_item_name: "Olives" }),
    ]);
    expect(line.removed_inventory_items).toEqual([expect.objectContaining({ inventory_item_name: "Basil" })]);
  });
});
