// Cloud orders (camelCase keys, some snake_case from older servers) into the
// page's order records (snake_case keys).
import { isObject, numberOf, present, type JsonObject } from "../../lib/jsonValues";

export interface AppOrderItem {
  product_id: unknown;
  product_name: unknown;
  name: unknown;
  quantity: unknown;
  unit_price: unknown;
  base_price: unknown;
  line_total: unknown;
  notes: unknown;
  applied_campaign: unknown;
  applied_discount_amount: unknown;
  modifiers: JsonObject;
  modifications: string[];
  pizza_ingredients: { id: string; name: string; price: number }[];
  customized_inventory_items: {
    inventory_item_id: string;
    inventory_item_name: string;
    quantity: number;
    customization_price: number;
  }[];
  removed_inventory_items: { inventory_item_id: string; inventory_item_name: string }[];
}

export interface AppOrder {
  id: unknown;
  order_number: unknown;
  items: AppOrderItem[];
  status: unknown;
  [key: string]: unknown;
}

/** The first present value, else null. */
function first(...values: unknown[]): unknown {
  for (const v of values) if (present(v)) return v;
  return null;
}

function entryName(entry: unknown): string {
  if (entry === null || entry === undefined) return "";
  if (typeof entry === "string") return entry.trim();
  if (!isObject(entry)) return String(entry).trim();
  const name = first(
    entry.name,
    entry.inventory_item_name,
    entry.inventoryItemName,
    entry.label,
    entry.product_name,
  );
  return name === null ? "" : String(name).trim();
}

function listOrNone(...values: unknown[]): unknown[] {
  const value = values.find(present);
  return Array.isArray(value) ? value : [];
}

export function mapCloudOrderItem(line: unknown): AppOrderItem {
  const item = isObject(line) ? line : {};
  const modifiers = isObject(item.modifiers) ? item.modifiers : {};
  const addedSource = [
    modifiers.added,
    modifiers.customized_inventory_items,
    modifiers.customizedInventoryItems,
  ].find(present);
  const added = listOrNone(addedSource ?? item.pizza_ingredients);
  const removed = listOrNone(
    modifiers.removed,
    modifiers.removed_inventory_items,
    modifiers.removedInventoryItems,
  );

  const modifications: string[] = [];
  for (const source of [modifiers.modifications, item.modifications]) {
    if (!Array.isArray(source)) continue;
    for (const entry of source) {
      const text = typeof entry === "string" ? entry.trim() : entryName(entry);
      if (text !== "") modifications.push(text);
    }
  }
  const has = (label: string) => modifications.some((m) => m.toLowerCase() === label.toLowerCase());
  for (const entry of added) {
    const name = entryName(entry);
    if (name === "") continue;
    const label = /^add/i.test(name) || name.includes(":") ? name : "Add: " + name;
    if (!has(label) && !has(name)) modifications.push(label);
  }
  for (const entry of removed) {
    const name = entryName(entry);
    if (name === "") continue;
    const label = /^remove/i.test(name) || name.includes(":") ? name : "Remove: " + name;
    if (!has(label)) modifications.push(label);
  }

  const pizza: AppOrderItem["pizza_ingredients"] = [];
  added.forEach((entry, i) => {
    const name = entryName(entry);
    if (name === "") return;
    if (isObject(entry) && (present(entry.name) || present(entry.inventory_item_name))) {
      pizza.push({
        id: String(first(entry.id, entry.inventory_item_id, entry.inventoryItemId, i)),
        name,
        price: numberOf(first(entry.price, entry.customization_price, entry.customizationPrice)) ?? 0,
      });
    } else {
      pizza.push({ id: String(i), name, price: 0 });
    }
  });

  const itemId = (entry: unknown, i: number) => {
    const e = isObject(entry) ? entry : {};
    return String(first(e.inventory_item_id, e.inventoryItemId, e.id, i));
  };
  const customized = added.map((entry, i) => {
    const e = isObject(entry) ? entry : {};
    const quantity = numberOf(e.quantity);
    return {
      inventory_item_id: itemId(entry, i),
      inventory_item_name: entryName(entry) || "Item " + (i + 1),
      quantity: quantity === undefined || quantity === 0 ? 1 : quantity,
      customization_price: numberOf(first(e.customization_price, e.customizationPrice, e.price)) ?? 0,
    };
  });
  const removedItems = removed.map((entry, i) => ({
    inventory_item_id: itemId(entry, i),
    inventory_item_name: entryName(entry) || "Item " + (i + 1),
  }));

  const productName = first(item.productName, item.product_name);
  return {
    product_id: first(item.productId, item.product_id),
    product_name: productName,
    name: productName,
    quantity: item.quantity,
    unit_price: first(item.unitPrice, item.unit_price),
    base_price: first(item.basePrice, item.base_price),
    line_total: first(item.lineTotal, item.line_total),
    notes: first(item.notes),
    applied_campaign: first(item.appliedCampaign, item.applied_campaign),
    applied_discount_amount: first(item.appliedDiscountAmount, item.applied_discount_amount, 0),
    modifiers,
    modifications,
    pizza_ingredients: pizza,
    customized_inventory_items: customized,
    removed_inventory_items: removedItems,
  };
}

const PAIRED_FIELDS: [string, string, string][] = [
  ["refund_status", "refundStatus", "refund_status"],
  ["refund_reason", "refundReason", "refund_reason"],
  ["refunded_at", "refundedAt", "refunded_at"],
  ["external_order_id", "externalOrderId", "external_order_id"],
  ["external_platform", "externalPlatform", "external_platform"],
  ["driver_id", "driverId", "driver_id"],
  ["driver_name", "driverName", "driver_name"],
  ["estimated_delivery_time", "estimatedDeliveryTime", "estimated_delivery_time"],
  ["customer_lat", "customerLat", "customer_lat"],
  ["customer_lng", "customerLng", "customer_lng"],
  ["customer_postcode", "customerPostcode", "customer_postcode"],
  ["distance", "distance", "distance"],
];

export function mapCloudOrder(cloud: unknown): AppOrder {
  const o = isObject(cloud) ? cloud : {};
  const createdAt = first(o.createdAt);
  const order: AppOrder = {
    id: o.id,
    order_number: first(o.orderNumber, o.order_number),
    customer_name: first(o.customerName),
    customer_phone: first(o.customerPhone),
    customer_email: first(o.customerEmail),
    customer_address: first(o.customerAddress),
    table_number: first(o.tableNumber, o.table_number),
    items: Array.isArray(o.items) ? o.items.map(mapCloudOrderItem) : [],
    subtotal: o.subtotal,
    tax: o.tax,
    campaign_discount: o.campaignDiscount,
    total: o.total,
    total_amount: o.total,
    payment_method: first(o.paymentMethod),
    payment_received: o.paymentReceived === true || o.payment_received === true,
    payment_completed_at: first(o.paymentCompletedAt, o.payment_completed_at),
    refunded_amount: first(o.refundedAmount, o.refunded_amount, 0),
    status: o.status,
    source: o.source,
    notes: first(o.notes),
    applied_campaigns: first(o.appliedCampaigns) ?? [],
    created_at: createdAt,
    createdAt: createdAt,
    updated_at: createdAt,
  };
  if (o.orderType !== undefined) order.order_type = o.orderType;
  for (const [key, camel, snake] of PAIRED_FIELDS) order[key] = first(o[camel], o[snake]);
  if (present(o.customerLat) && present(o.customerLng)) {
    order.customer_coordinates = { lat: Number(o.customerLat), lng: Number(o.customerLng) };
  } else if (present(o.customer_lat) && present(o.customer_lng)) {
    order.customer_coordinates = { lat: Number(o.customer_lat), lng: Number(o.customer_lng) };
  }
  return order;
}
