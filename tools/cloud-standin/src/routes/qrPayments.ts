// Paying an order by QR: the payment link the till shows as a code, and a
// test-only path that plays the payment site marking the order paid. A
// switch makes the link path answer 404, as a cloud without QR payments does.
import { HttpFailure } from "../http.js";
import type { JsonObject, StandinState } from "../state.js";
import { API, noContent, ok, type Route } from "./route.js";

export const PAYMENT_SITE = "https://pay.corvella.test/o/";

const unavailable = new WeakSet<StandinState>();
const linksIssued = new WeakMap<StandinState, number>();

function orderById(state: StandinState, id: string): JsonObject {
  const order = state.orders.find((o) => o.id === id);
  if (!order) throw new HttpFailure(404, "Order not found");
  return order;
}

export const qrPaymentRoutes: Route[] = [
  // Tests only: {available: false} makes the link path answer 404 until {available: true}.
  {
    method: "POST",
    access: "control",
    path: "/__standin/payment-link",
    handle: async ({ state, body }) => {
      const request = await body();
      if (request.available === false) unavailable.add(state);
      else unavailable.delete(state);
      return noContent();
    },
  },
  // Tests only: the payment site took the QR payment of this order.
  {
    method: "POST",
    access: "control",
    path: /^\/__standin\/orders\/([^/]+)\/qr-paid$/,
    handle: ({ state, hub, params, log }) => {
      const order = orderById(state, params[0]);
      const now = new Date().toISOString();
      order.paymentReceived = true;
      order.paymentMethod = "qr";
      order.paymentCompletedAt = now;
      order.updatedAt = now;
      hub.publish(state.tenant.id, "OrderStatusChanged", { orderId: order.id, status: order.status, order });
      log("order " + String(order.orderNumber) + " paid by QR");
      return ok(order);
    },
  },
  {
    method: "POST",
    access: "session",
    path: new RegExp("^" + API + "/orders/([^/]+)/payment-link$"),
    handle: ({ state, params }) => {
      if (unavailable.has(state)) throw new HttpFailure(404, "Not Found");
      const order = orderById(state, params[0]);
      if (order.paymentReceived === true) throw new HttpFailure(409, "Order is already paid");
      const issued = (linksIssued.get(state) ?? 0) + 1;
      linksIssued.set(state, issued);
      const amount = typeof order.total === "number" ? order.total : 0;
      return ok({
        url: PAYMENT_SITE + encodeURIComponent(String(order.id)) + "?link=" + issued,
        amount,
        currency: "GBP",
        orderId: order.id,
      });
    },
  },
];
