import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { setTransportForTests } from "../../clients/cloud/backendRequest";
import type { TransportRequest } from "../../clients/cloud/transport";
import { cloudCreateBody, ordersService } from "./ordersService";

let requests: TransportRequest[];
let answer: unknown;

beforeEach(() => {
  requests = [];
  answer = [];
  setTransportForTests(async (request) => {
    requests.push(request);
    return { status: 200, statusText: "OK", text: answer === undefined ? "" : JSON.stringify(answer) };
  });
});
afterEach(() => setTransportForTests(null));

const last = () => {
  const r = requests[requests.length - 1];
  const url = new URL(r.url);
  return { method: r.method, path: url.pathname + url.search, body: r.body, headers: r.headers };
};

describe("ordersService", () => {
  it.each([
    [500, "limit=100&paged=1"],
    [0, "limit=1&paged=1"],
    [undefined, "limit=50&paged=1"],
  ])("asks a page of %j as %s", async (limit, query) => {
    await ordersService.getOrdersPage("t 1", { limit, status: "ready", cursor: "2026|o 1" });
    expect(last().path).toBe("/api/orders?tenantId=t%201&" + query + "&status=ready&cursor=2026%7Co%201");
  });

  it("makes a cursor from a full list answer, and reads a paged answer", async () => {
    answer = [
      { id: "a", createdAt: "t2" },
      { id: "b", createdAt: "t1" },
    ];
    expect((await ordersService.getOrdersPage("t", { limit: 2 })).nextCursor).toBe("t1|b");
    expect((await ordersService.getOrdersPage("t", { limit: 3 })).nextCursor).toBeNull();
    answer = { items: [{ id: "c" }], next_cursor: "x|c" };
    expect(await ordersService.getOrdersPage("t")).toMatchObject({ items: [{ id: "c" }], nextCursor: "x|c" });
  });

  it("lists with the tenant header and maps the answer", async () => {
    answer = [{ id: "o1", orderNumber: "7" }];
    expect(await ordersService.getOrders("t1", "pending")).toMatchObject([{ id: "o1", order_number: "7" }]);
    expect(last().path).toBe("/api/orders?tenantId=t1&status=pending&limit=200");
    expect(last().headers["X-Tenant-Id"]).toBe("t1");
    answer = undefined;
    expect(await ordersService.getOrder("t1", "a/b")).toBeNull();
    expect(last().path).toBe("/api/orders/a%2Fb?tenantId=t1");
  });

  it("builds the create body without prices, in its key order", () => {
    const body = cloudCreateBody({
      tableNumber: 3,
      special_notes: "window",
      staff_member: { name: "Ana" },
      total: 99,
      items: [
        { product: { id: "p1" }, quantity: 0, unit_price: 4, pizza_ingredients: ["Olives"] },
        { productId: 7, quantity: 2, modifiers: { added: [] } },
      ],
    });
    expect(Object.keys(body)).toEqual([
      "orderType",
      "paymentMethod",
      "tableNumber",
      "customerName",
      "customerPhone",
      "customerEmail",
      "customerAddress",
      "notes",
      "source",
      "staffMember",
      "items",
    ]);
    expect(body).toMatchObject({
      orderType: "online",
      paymentMethod: "cash",
      tableNumber: 3,
      notes: "window",
      source: "pos",
    });
    expect(body.items).toEqual([
      {
        productId: "p1",
        quantity: 1,
        notes: null,
        modifiers: { added: ["Olives"], removed: [], modifications: [] },
      },
      { productId: "7", quantity: 2, notes: null, modifiers: { added: [] } },
    ]);
  });

  it("posts with an idempotency key that is also the client order id", async () => {
    answer = { id: "c1" };
    await ordersService.createOrder("t", { client_order_id: "local-1", items: [] });
    expect(last().headers["Idempotency-Key"]).toBe("local-1");
    await ordersService.createOrder("t", { items: [] });
    const { headers, body } = last();
    expect(headers["Idempotency-Key"]).toMatch(/^[0-9a-f-]{36}$/);
    expect((body as { clientOrderId: string }).clientOrderId).toBe(headers["Idempotency-Key"]);
  });

  it("patches a status with only the given extras, coordinates as fallback", async () => {
    answer = undefined;
    await ordersService.updateStatus("t", "o1", "delivered", {
      driver_id: "d1",
      customer_coordinates: { lat: 1, lng: 2 },
      customer_lng: 5,
    });
    expect(last()).toMatchObject({
      method: "PATCH",
      path: "/api/orders/o1/status?tenantId=t",
      body: { status: "delivered", driverId: "d1", customerLat: 1, customerLng: 5 },
    });
    await ordersService.refundOrder("t", "o1", { amount: 3 });
    expect(last().body).toEqual({ amount: 3, reason: null, method: "cash", cancelOrder: true });
  });
});
