// Orders, the hub's negotiation and the host outbox's delivery paths.
import { HUB_PATH } from "../hub.js";
import { HttpFailure, readBody } from "../http.js";
import { applyRefund, applyStatus, buildOrder, listOrders, RefundRefused } from "../orders.js";
import type { JsonObject, StandinState } from "../state.js";
import { API, created, ok, type Route } from "./route.js";

// The host outbox's deliveries by idempotency key (type, tenant, restaurant
// and key), per state: a repeated post is the delivery it repeats.
const outboxKeys = new WeakMap<StandinState, Set<string>>();

function orderById(state: StandinState, id: string): JsonObject {
  const order = state.orders.find((o) => o.id === id);
  if (!order) throw new HttpFailure(404, "Order not found");
  return order;
}

export const orderRoutes: Route[] = [
  {
    method: "POST",
    access: "session",
    path: HUB_PATH + "/negotiate",
    handle: ({ hub, session }) => ok(hub.negotiate(session.tenantId)),
  },
  // The host's outbox: base + "/api/" + tenant + "/restaurants/" + restaurant + "/orders" or "/reservations".
  {
    method: "POST",
    access: "public",
    path: /^\/api\/([^/]+)\/restaurants\/([^/]+)\/(orders|reservations)$/,
    handle: async ({ state, request, params, log }) => {
      const [tenant, restaurant, type] = params;
      const header = request.headers["idempotency-key"];
      const key = typeof header === "string" && header !== "" ? [type, tenant, restaurant, header].join("\n") : null;
      const keys = outboxKeys.get(state) ?? new Set<string>();
      outboxKeys.set(state, keys);
      const body = await readBody(request);
      if (key && keys.has(key)) return ok({ stored: true });
      state.hostOutbox.push({ type, tenant, restaurant, body: body ?? null });
      if (key) keys.add(key);
      log("host outbox: " + type + " for " + tenant);
      return created({ stored: true });
    },
  },
  {
    method: "GET",
    access: "session",
    path: API + "/orders",
    handle: ({ state, url }) => {
      const { page, nextCursor } = listOrders(state.orders, url.searchParams);
      return ok(url.searchParams.get("paged") === "1" ? { items: page, nextCursor } : page);
    },
  },
  {
    method: "POST",
    access: "session",
    path: API + "/orders",
    handle: async ({ state, hub, request, body, staff, log }) => {
      const header = request.headers["idempotency-key"];
      const key = typeof header === "string" && header !== "" ? header : null;
      const existing = key ? state.ordersByKey.get(key) : undefined;
      if (existing) return ok(existing);
      const order = buildOrder(state, await body(), key, staff?.name ?? "");
      state.orders.push(order);
      if (key) state.ordersByKey.set(key, order);
      hub.publish(state.tenant.id, "OrderCreated", order);
      log("order " + String(order.orderNumber) + " created");
      return created(order);
    },
  },
  {
    method: "GET",
    access: "session",
    path: /^\/api\/orders\/([^/]+)$/,
    handle: ({ state, params }) => ok(orderById(state, params[0])),
  },
  {
    method: "PATCH",
    access: "session",
    path: /^\/api\/orders\/([^/]+)\/status$/,
    handle: async ({ state, hub, params, body }) => {
      const order = orderById(state, params[0]);
      const request = await body();
      if (typeof request.status !== "string" || request.status === "") throw new HttpFailure(400, "status is required");
      applyStatus(order, request);
      hub.publish(state.tenant.id, "OrderStatusChanged", { orderId: order.id, status: order.status, order });
      return ok(order);
    },
  },
  {
    method: "POST",
    access: "session",
    path: /^\/api\/orders\/([^/]+)\/refund$/,
    handle: async ({ state, hub, params, body, log }) => {
      const order = orderById(state, params[0]);
      let answer: JsonObject;
      try {
        answer = applyRefund(order, await body());
      } catch (e) {
        if (e instanceof RefundRefused) throw new HttpFailure(400, e.message);
        throw e;
      }
      hub.publish(state.tenant.id, "OrderStatusChanged", { orderId: order.id, status: order.status, order });
      log("order " + String(order.orderNumber) + " refunded " + String(answer.refundedAmount));
      return ok(answer);
    },
  },
];
