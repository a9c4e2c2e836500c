// The page's only client of the cloud's order endpoints; every request goes
// through backendRequest and its errors reach the caller unchanged.
import { tenantQuery } from "../../clients/cloud/apiBase";
import { backendRequest } from "../../clients/cloud/backendRequest";
import { isObject, type JsonObject } from "../../lib/jsonValues";
import { mapCloudOrder, type AppOrder } from "./mapCloudOrder";

function pick(order: JsonObject, snake: string, camel: string): unknown {
  const v = order[snake];
  if (v !== undefined && v !== null) return v;
  const c = order[camel];
  return c !== undefined && c !== null ? c : undefined;
}

function lineBody(raw: unknown): JsonObject {
  const line = isObject(raw) ? raw : {};
  const product = isObject(line.product) ? line.product : {};
  const productId = line.product_id ?? line.productId ?? product.id ?? "";
  const quantity =
    typeof line.quantity === "number" && line.quantity !== 0 && !Number.isNaN(line.quantity)
      ? line.quantity
      : 1;
  const modifiers = line.modifiers ?? {
    added: line.customized_inventory_items ?? line.pizza_ingredients ?? line.added ?? [],
    removed: line.removed_inventory_items ?? line.removed ?? [],
    modifications: line.modifications ?? [],
  };
  return { productId: String(productId), quantity, notes: line.notes ?? null, modifiers };
}

/** The create body: no prices or totals, the cloud prices the order itself. */
export function cloudCreateBody(order: JsonObject): JsonObject {
  const body: JsonObject = {
    orderType: pick(order, "order_type", "orderType") ?? "online",
    paymentMethod: pick(order, "payment_method", "paymentMethod") ?? "cash",
    tableNumber: pick(order, "table_number", "tableNumber") ?? null,
    customerName: pick(order, "customer_name", "customerName") ?? null,
    customerPhone: pick(order, "customer_phone", "customerPhone") ?? null,
    customerEmail: pick(order, "customer_email", "customerEmail") ?? null,
    customerAddress: pick(order, "customer_address", "customerAddress") ?? null,
    notes: pick(order, "notes", "notes") ?? pick(order, "special_notes", "specialNotes") ?? null,
    source: pick(order, "source", "source") ?? "pos",
  };
  const staff = pick(order, "staff_member", "staffMember");
  if (staff !== undefined) body.staffMember = staff;
  const clientOrderId = pick(order, "client_order_id", "clientOrderId");
  if (clientOrderId !== undefined) body.clientOrderId = clientOrderId;
  body.items = Array.isArray(order.items) ? order.items.map(lineBody) : [];
  return body;
}

function randomKey(): string {
  const uuid = globalThis.crypto?.randomUUID?.();
  if (uuid) return uuid;
  let tail = "";
  for (let i = 0; i < 8; i++) tail += Math.floor(Math.random() * 36).toString(36);
  return "pos-" + Date.now() + "-" + tail;
}

export interface OrdersPage {
  items: AppOrder[];
  nextCursor: string | null;
}

export const ordersService = {
  async getOrders(tenantId: string, status?: string, limit = 200, signal?: AbortSignal): Promise<AppOrder[]> {
    let path = "/orders" + tenantQuery(tenantId);
    if (status) path += "&status=" + encodeURIComponent(status);
    path += "&limit=" + limit;
    const answer = await backendRequest<unknown>(path, { tenantId, signal });
    return Array.isArray(answer) ? answer.map(mapCloudOrder) : [];
  },

  async getOrdersPage(
    tenantId: string,
    options: { limit?: number; status?: string; cursor?: string; signal?: AbortSignal } = {},
  ): Promise<OrdersPage> {
    const n = Math.min(100, Math.max(1, Math.floor(options.limit ?? 50)));
    const params = ["limit=" + n, "paged=1"];
    if (options.status) params.push("status=" + encodeURIComponent(options.status));
    if (options.cursor) params.push("cursor=" + encodeURIComponent(options.cursor));
    const answer = await backendRequest<unknown>("/orders" + tenantQuery(tenantId) + "&" + params.join("&"), {
      tenantId,
      signal: options.signal,
    });
    if (Array.isArray(answer)) {
      const items = answer.map(mapCloudOrder);
      const last = items[items.length - 1];
      const nextCursor =
        items.length >= n && last ? String(last.created_at ?? last.createdAt) + "|" + String(last.id) : null;
      return { items, nextCursor };
    }
    const page = isObject(answer) ? answer : {};
    const cursor = page.nextCursor ?? page.next_cursor ?? null;
    return {
      items: Array.isArray(page.items) ? page.items.map(mapCloudOrder) : [],
      nextCursor: cursor === null ? null : String(cursor),
    };
  },

  async getOrder(tenantId: string, id: string, signal?: AbortSignal): Promise<AppOrder | null> {
    const answer = await backendRequest<unknown>(
      "/orders/" + encodeURIComponent(id) + tenantQuery(tenantId),
      { tenantId, signal },
    );
    return answer === undefined || answer === null || answer === "" ? null : mapCloudOrder(answer);
  },

  async createOrder(tenantId: string, order: JsonObject): Promise<AppOrder> {
    const body = cloudCreateBody(order);
    const key = String(body.clientOrderId ?? order.client_order_id ?? order.clientOrderId ?? randomKey());
    if (body.clientOrderId === undefined) body.clientOrderId = key;
    const answer = await backendRequest<unknown>("/orders" + tenantQuery(tenantId), {
      method: "POST",
      body,
      headers: { "Idempotency-Key": key },
    });
    return mapCloudOrder(answer);
  },

  async updateStatus(tenantId: string, id: string, status: string, extra: JsonObject = {}): Promise<true> {
    const coordinates = isObject(extra.customer_coordinates) ? extra.customer_coordinates : {};
    const fields: [string, unknown][] = [
      ["status", status],
      ["paymentMethod", extra.payment_method],
      ["paymentLegs", extra.payment_legs],
      ["paymentReceived", extra.payment_received],
      ["paymentCompletedAt", extra.payment_completed_at],
      ["driverId", extra.driver_id],
      ["driverName", extra.driver_name],
      ["estimatedDeliveryTime", extra.estimated_delivery_time],
      ["customerLat", extra.customer_lat ?? coordinates.lat],
      ["customerLng", extra.customer_lng ?? coordinates.lng],
    ];
    const body: JsonObject = {};
    for (const [key, value] of fields) if (value !== undefined && value !== null) body[key] = value;
    await backendRequest("/orders/" + encodeURIComponent(id) + "/status" + tenantQuery(tenantId), {
      method: "PATCH",
      body,
    });
    return true;
  },

  async replaceItems(tenantId: string, id: string, items: unknown[]): Promise<AppOrder | null> {
    const lines = items.map((raw) => {
      const line = isObject(raw) ? raw : {};
      const out: JsonObject = {
        productId: String(line.productId ?? line.product_id ?? ""),
        quantity: typeof line.quantity === "number" && Number.isFinite(line.quantity) ? line.quantity : 1,
        notes: line.notes ?? null,
      };
      if (line.modifiers !== undefined) out.modifiers = line.modifiers;
      const unitPrice = line.unitPrice ?? line.unit_price;
      if (typeof unitPrice === "number" && Number.isFinite(unitPrice)) out.unitPrice = unitPrice;
      // The line keeps the campaign it was priced with; the cloud prices it by that.
      const campaignId = line.campaignId ?? line.campaign_id;
      if (typeof campaignId === "string" && campaignId !== "") out.campaignId = campaignId;
      return out;
    });
    const answer = await backendRequest<unknown>(
      "/orders/" + encodeURIComponent(id) + "/items" + tenantQuery(tenantId),
      {
        method: "PUT",
        body: { items: lines },
      },
    );
    return answer === undefined || answer === null || answer === "" ? null : mapCloudOrder(answer);
  },

  async refundOrder(
    tenantId: string,
    id: string,
    refund: { amount: number; reason?: string | null; method?: string | null; cancelOrder?: boolean },
  ): Promise<unknown> {
    return backendRequest("/orders/" + encodeURIComponent(id) + "/refund" + tenantQuery(tenantId), {
      method: "POST",
      body: {
        amount: refund.amount,
        reason: refund.reason ?? null,
        method: refund.method ?? "cash",
        cancelOrder: refund.cancelOrder !== false,
      },
    });
  },
};
