// The stock: inventory items and their movements. As on the cloud, an item's
// status and total value are worked out here from what the station sends.
import { HttpFailure } from "../http.js";
import type { JsonObject, StandinState } from "../state.js";
import { checkInventoryItem } from "../validation.js";
import { API, created, ok, type Route } from "./route.js";

const ITEM = /^\/api\/inventory\/([^/]+)$/;
const ADJUST = /^\/api\/inventory\/([^/]+)\/adjust$/;

function indexOf(state: StandinState, id: string): number {
  const at = state.inventory.findIndex((item) => item.id === id);
  if (at < 0) throw new HttpFailure(404, "Inventory item not found");
  return at;
}

const numberOr = (value: unknown, fallback: number) => (typeof value === "number" && Number.isFinite(value) ? value : fallback);

function withFigures(item: JsonObject): JsonObject {
  const quantity = numberOr(item.quantity, 0);
  const reorder = numberOr(item.reorderLevel, 0);
  const status = quantity <= 0 ? "out_of_stock" : quantity <= reorder ? "low_stock" : "in_stock";
  return { ...item, status, totalValue: Math.round(quantity * numberOr(item.costPerUnit, 0) * 100) / 100 };
}

/** Only the item body's keys are taken from the request; nulls leave the stored value. */
function itemFields(request: JsonObject): JsonObject {
  const keys = ["name", "category", "quantity", "unit", "reorderLevel", "costPerUnit", "supplierName", "supplierContact", "location", "sku", "isCustomizable", "customizationPrice", "isRemovable", "expiryDate"];
  const fields: JsonObject = {};
  for (const key of keys) if (request[key] !== undefined && request[key] !== null) fields[key] = request[key];
  return fields;
}

export const inventoryRoutes: Route[] = [
  { method: "GET", access: "session", path: API + "/inventory", handle: ({ state }) => ok(state.inventory.map(withFigures)) },
  {
    method: "GET",
    access: "session",
    path: API + "/inventory/movements",
    handle: ({ state, url }) => {
      const itemId = url.searchParams.get("itemId");
      const list = itemId ? state.inventoryMovements.filter((m) => m.itemId === itemId) : state.inventoryMovements;
      return ok([...list].sort((a, b) => String(b.createdAt).localeCompare(String(a.createdAt))));
    },
  },
  {
    method: "POST",
    access: "session",
    path: API + "/inventory",
    handle: async ({ state, body }) => {
      const fields = itemFields(await body());
      if (typeof fields.name !== "string" || fields.name.trim() === "") throw new HttpFailure(400, "name is required");
      checkInventoryItem(fields, state.inventory, null);
      const record: JsonObject = { ...fields, id: "inv-" + state.newId(), createdAt: new Date().toISOString() };
      state.inventory.push(record);
      return created(withFigures(record));
    },
  },
  {
    method: "PUT",
    access: "session",
    path: ITEM,
    handle: async ({ state, body, params }) => {
      const at = indexOf(state, params[0]);
      const item: JsonObject = { ...state.inventory[at], ...itemFields(await body()), id: params[0] };
      checkInventoryItem(item, state.inventory, params[0]);
      state.inventory[at] = item;
      return ok(withFigures(state.inventory[at]));
    },
  },
  {
    method: "DELETE",
    access: "session",
    path: ITEM,
    handle: ({ state, params }) => {
      state.inventory.splice(indexOf(state, params[0]), 1);
      return ok({ deleted: true });
    },
  },
  {
    method: "POST",
    access: "session",
    path: ADJUST,
    handle: async ({ state, body, params, staff }) => {
      const at = indexOf(state, params[0]);
      const request = await body();
      const type = request.type === "out" || request.type === "adjustment" ? request.type : "in";
      const quantity = numberOr(request.quantity, NaN);
      if (!(quantity > 0)) throw new HttpFailure(400, "quantity must be above 0");
      if (typeof request.reason !== "string" || request.reason.trim() === "") throw new HttpFailure(400, "reason is required");
      const item = state.inventory[at];
      const before = numberOr(item.quantity, 0);
      const after = type === "in" ? before + quantity : type === "out" ? Math.max(0, before - quantity) : quantity;
      state.inventory[at] = { ...item, quantity: after, ...(type === "in" ? { lastRestocked: new Date().toISOString() } : {}) };
      state.inventoryMovements.push({
        id: "mov-" + state.newId(),
        itemId: item.id,
        itemName: item.name,
        type,
        quantity,
        unit: item.unit ?? "",
        reason: request.reason,
        performedBy: staff?.name ?? "",
        orderId: null,
        notes: typeof request.notes === "string" ? request.notes : "",
        createdAt: new Date().toISOString(),
      });
      return ok(withFigures(state.inventory[at]));
    },
  },
];
