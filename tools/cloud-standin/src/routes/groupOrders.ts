// Group orders: shared baskets a host opens, which staff close or check out to the kitchen.
import { HttpFailure } from "../http.js";
import { buildOrder } from "../orders.js";
import type { JsonObject, StandinState } from "../state.js";
import { API, created, ok, type Route } from "./route.js";

function byCode(state: StandinState, code: string): JsonObject {
  const group = state.groupOrders.find((g) => g.code === code);
  if (!group) throw new HttpFailure(404, "Group order not found");
  return group;
}

function newCode(state: StandinState): string {
  const letters = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
  for (;;) {
    let code = "";
    for (let i = 0; i < 6; i++) code += letters[Math.floor(Math.random() * letters.length)];
    if (!state.groupOrders.some((g) => g.code === code)) return code;
  }
}

const CODE_PATH = /^\/api\/group-orders\/([^/]+)$/;
const CLOSE_PATH = /^\/api\/group-orders\/([^/]+)\/close$/;
const CHECKOUT_PATH = /^\/api\/group-orders\/([^/]+)\/checkout$/;

export const groupOrderRoutes: Route[] = [
  {
    method: "GET",
    access: "session",
    path: API + "/group-orders",
    handle: ({ state, url }) => {
      const status = url.searchParams.get("status");
      return ok(status ? state.groupOrders.filter((g) => g.status === status) : state.groupOrders);
    },
  },
  {
    method: "GET",
    access: "session",
    path: CODE_PATH,
    handle: ({ state, params }) => ok(byCode(state, params[0])),
  },
  {
    method: "POST",
    access: "session",
    path: API + "/group-orders",
    handle: async ({ state, body }) => {
      const input = await body();
      const hostName = typeof input.hostName === "string" ? input.hostName.trim() : "";
      const hostPhone = typeof input.hostPhone === "string" ? input.hostPhone.trim() : "";
      if (hostName === "" || hostPhone === "") throw new HttpFailure(400, "hostName and hostPhone are required");
      const minutes = typeof input.timeLimitMinutes === "number" && input.timeLimitMinutes > 0 ? input.timeLimitMinutes : 30;
      const now = Date.now();
      const group: JsonObject = {
        id: state.newId(),
        code: newCode(state),
        hostName,
        hostPhone,
        status: "open",
        items: [],
        members: [{ name: hostName, phone: hostPhone, joinedAt: new Date(now).toISOString() }],
        minimumMembers: 2,
        expiresAt: new Date(now + minutes * 60000).toISOString(),
        createdAt: new Date(now).toISOString(),
        updatedAt: new Date(now).toISOString(),
      };
      state.groupOrders.push(group);
      return created(group);
    },
  },
  {
    method: "POST",
    access: "session",
    path: CLOSE_PATH,
    handle: ({ state, params }) => {
      const group = byCode(state, params[0]);
      group.status = "closed";
      group.updatedAt = new Date().toISOString();
      return ok({ success: true });
    },
  },
  // The basket becomes an order for the kitchen, priced from the menu as any placed order.
  {
    method: "POST",
    access: "session",
    path: CHECKOUT_PATH,
    handle: async ({ state, hub, params, body, staff }) => {
      const group = byCode(state, params[0]);
      if (group.status !== "open") throw new HttpFailure(409, "Group order is not open");
      const input = await body();
      const items = (Array.isArray(group.items) ? group.items : []).map((raw) => {
        const item = (raw && typeof raw === "object" && !Array.isArray(raw) ? raw : {}) as JsonObject;
        return { productId: item.productId ?? item.product_id ?? "", quantity: item.quantity ?? 1, notes: item.notes ?? null };
      });
      const order = buildOrder(
        state,
        { ...input, items, customerName: group.hostName ?? null, customerPhone: group.hostPhone ?? null, source: "group" },
        null,
        staff?.name ?? "",
      );
      state.orders.push(order);
      hub.publish(state.tenant.id, "OrderCreated", order);
      group.status = "completed";
      group.orderId = order.id;
      group.updatedAt = new Date().toISOString();
      return ok({ orderNumber: order.orderNumber, id: order.id, groupCode: group.code });
    },
  },
];
