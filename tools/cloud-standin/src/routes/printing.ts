// What the print pipeline asks of the cloud: visit-verification tokens for
// the receipt's QR code, and the replacement of an order's lines (which the
// kitchen hears about as an edited order). Tests can make the token slow or
// refused through the control path.
import { HttpFailure } from "../http.js";
import { replaceOrderItems } from "../orders.js";
import type { Json, JsonObject, StandinState } from "../state.js";
import { API, noContent, ok, type Reply, type Route } from "./route.js";

interface VisitSwitches {
  /** Answer this many milliseconds late. */
  delayMs: number;
  /** Answer with this status and body instead of a token. */
  failWith: { status: number; body: Json } | null;
}

const switchesOf = new WeakMap<StandinState, VisitSwitches>();
const issuedOf = new WeakMap<StandinState, number>();

function orderById(state: StandinState, id: string): JsonObject {
  const order = state.orders.find((o) => o.id === id);
  if (!order) throw new HttpFailure(404, "Order not found");
  return order;
}

export const printingRoutes: Route[] = [
  // Tests only: {delayMs?, failWith?: {status, body}}; an empty body turns both off.
  {
    method: "POST",
    access: "control",
    path: "/__standin/visit-verification",
    handle: async ({ state, body }) => {
      const request = await body();
      const fail = request.failWith;
      switchesOf.set(state, {
        delayMs: typeof request.delayMs === "number" && request.delayMs > 0 ? request.delayMs : 0,
        failWith:
          fail && typeof fail === "object" && !Array.isArray(fail) && typeof fail.status === "number"
            ? { status: fail.status, body: fail.body ?? null }
            : null,
      });
      return noContent();
    },
  },
  {
    method: "POST",
    access: "session",
    path: /^\/api\/orders\/([^/]+)\/visit-verification\/issue$/,
    handle: async ({ state, params, url }): Promise<Reply> => {
      const { delayMs, failWith } = switchesOf.get(state) ?? { delayMs: 0, failWith: null };
      if (delayMs > 0) await new Promise((resolve) => setTimeout(resolve, delayMs));
      if (failWith) return { status: failWith.status, body: failWith.body };
      const order = orderById(state, params[0]);
      const issued = (issuedOf.get(state) ?? 0) + 1;
      issuedOf.set(state, issued);
      const tokenId = "visit-" + String(issued);
      return ok({
        available: true,
        tokenId,
        qrPayload: "https://verify.corvella.test/v/" + tokenId,
        expiresAt: new Date(Date.now() + 7 * 24 * 3600_000).toISOString(),
        visitChannel: typeof order.source === "string" ? order.source : "pos",
        rotated: url.searchParams.get("rotate") !== "false",
      });
    },
  },
  {
    method: "PUT",
    access: "session",
    path: new RegExp("^" + API + "/orders/([^/]+)/items$"),
    handle: async ({ state, hub, params, body }) => {
      const order = orderById(state, params[0]);
      const request = await body();
      if (!Array.isArray(request.items)) throw new HttpFailure(400, "items is required");
      replaceOrderItems(state, order, request.items);
      order.updatedAt = new Date().toISOString();
      hub.publish(state.tenant.id, "OrderStatusChanged", {
        orderId: order.id,
        id: order.id,
        status: order.status,
        edited: true,
        order,
      });
      return ok(order);
    },
  },
];
