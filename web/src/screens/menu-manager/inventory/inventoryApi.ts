// The stock service: inventory items and their movements on the cloud, the
// polled item list and the three item writes the menu manager shares.
import { useCallback, useState } from "react";
import { tenantQuery } from "../../../clients/cloud/apiBase";
import { backendRequest } from "../../../clients/cloud/backendRequest";
import {
  firstOf,
  isObject,
  listOf,
  numberOf,
  present,
  textOf,
  type JsonObject,
} from "../../../lib/jsonValues";
import { mapInventoryItem as mapCatalogueItem } from "../../../services/catalogue/inventoryItem";
import { INVENTORY_POLL_MS } from "../../../services/catalogue/liveSources";
import { usePolling } from "../../../services/catalogue/usePolling";

export type StockStatus = "in_stock" | "low_stock" | "out_of_stock" | "expired";

export interface InventoryItem {
  id: string;
  name: string;
  category: string;
  quantity: unknown;
  unit: unknown;
  reorder_level: number;
  cost_per_unit: number;
  total_value: number;
  supplier_name: string;
  supplier_contact: string;
  location: string;
  sku: string;
  status: StockStatus | string;
  is_customizable: boolean;
  customization_price: unknown;
  is_removable: boolean;
  last_restocked: string | null;
  expiry_date: string | null;
  created_at: string | null;
}

export interface InventoryMovement {
  id: string;
  item_id: string;
  item_name: string;
  type: "in" | "out" | "adjustment" | string;
  quantity: number;
  unit: string;
  reason: string;
  performed_by: string;
  order_id: string | null;
  notes: string;
  timestamp: string | null;
  created_at: string | null;
}

export const ITEM_CATEGORIES = ["Ingredients", "Supplies", "Packaging", "Equipment"] as const;
export const ITEM_UNITS = ["kg", "g", "liters", "pieces", "packs", "boxes"] as const;
export const CUSTOMIZATION_CATEGORIES = [
  "base",
  "meat",
  "vegetable",
  "cheese",
  "herb",
  "sauce",
  "other",
] as const;

function textOrNull(value: unknown): string | null {
  return present(value) && value !== "" ? String(value) : null;
}

/** Reads the cloud's camelCase record, and the page's own snake_case one. */
export function mapInventoryItem(cloud: unknown): InventoryItem {
  const i = isObject(cloud) ? cloud : {};
  const base = mapCatalogueItem(cloud);
  const created = textOrNull(firstOf(i.createdAt, i.created_at));
  return {
    id: base.id,
    name: base.name,
    category: base.category,
    quantity: base.quantity,
    unit: base.unit,
    reorder_level: numberOf(firstOf(i.reorderLevel, i.reorder_level)) ?? 0,
    cost_per_unit: numberOf(firstOf(i.costPerUnit, i.cost_per_unit)) ?? 0,
    total_value: numberOf(firstOf(i.totalValue, i.total_value)) ?? 0,
    supplier_name: textOf(firstOf(i.supplierName, i.supplier_name)),
    supplier_contact: textOf(firstOf(i.supplierContact, i.supplier_contact)),
    location: textOf(i.location),
    sku: textOf(i.sku),
    status: textOf(i.status),
    is_customizable: base.is_customizable,
    customization_price: base.customization_price,
    is_removable: base.is_removable,
    last_restocked: textOrNull(firstOf(i.last_restocked, created)),
    expiry_date: textOrNull(firstOf(i.expiryDate, i.expiry_date)),
    created_at: created,
  };
}

export function mapMovement(cloud: unknown): InventoryMovement {
  const m = isObject(cloud) ? cloud : {};
  const created = textOrNull(firstOf(m.createdAt, m.created_at));
  return {
    id: textOf(m.id),
    item_id: textOf(firstOf(m.itemId, m.item_id)),
    item_name: textOf(firstOf(m.itemName, m.item_name)),
    type: textOf(m.type, "in"),
    quantity: numberOf(m.quantity) ?? 0,
    unit: textOf(m.unit),
    reason: textOf(m.reason),
    performed_by: textOf(firstOf(m.performedBy, m.performed_by)),
    order_id: textOrNull(firstOf(m.orderId, m.order_id)),
    notes: textOf(m.notes),
    timestamp: created,
    created_at: created,
  };
}

function numberOrNull(value: unknown): number | null {
  return numberOf(value) ?? null;
}

function given(...values: unknown[]): unknown {
  return firstOf(...values) ?? null;
}

/** The 14 keys an item create or update sends; missing values go as null. */
export function inventoryItemBody(item: JsonObject): JsonObject {
  return {
    name: given(item.name),
    category: given(item.category),
    quantity: numberOrNull(item.quantity),
    unit: given(item.unit),
    reorderLevel: numberOrNull(firstOf(item.reorderLevel, item.reorder_level)),
    costPerUnit: numberOrNull(firstOf(item.costPerUnit, item.cost_per_unit)),
    supplierName: given(item.supplierName, item.supplier_name),
    supplierContact: given(item.supplierContact, item.supplier_contact),
    location: given(item.location),
    sku: given(item.sku),
    isCustomizable: firstOf(item.isCustomizable, item.is_customizable) ?? false,
    customizationPrice: given(item.customizationPrice, item.customization_price),
    isRemovable: firstOf(item.isRemovable, item.is_removable) ?? false,
    expiryDate: given(item.expiryDate, item.expiry_date),
  };
}

export interface StockAdjustment {
  type: "in" | "out" | "adjustment";
  quantity: number;
  reason: string;
  notes?: string;
}

function path(tenantId: string, resource: string): string {
  return resource + tenantQuery(tenantId);
}

function itemPath(tenantId: string, id: string, tail = ""): string {
  return path(tenantId, "/inventory/" + encodeURIComponent(id) + tail);
}

export const inventoryApi = {
  async getItems(tenantId: string): Promise<InventoryItem[]> {
    return listOf(await backendRequest<unknown>(path(tenantId, "/inventory"), { tenantId })).map(
      mapInventoryItem,
    );
  },

  async getMovements(tenantId: string, itemId?: string): Promise<InventoryMovement[]> {
    const query = itemId ? "&itemId=" + encodeURIComponent(itemId) : "";
    const answer = await backendRequest<unknown>(path(tenantId, "/inventory/movements") + query, {
      tenantId,
    });
    return listOf(answer).map(mapMovement);
  },

  async createItem(tenantId: string, item: JsonObject): Promise<string> {
    const answer = await backendRequest<unknown>(path(tenantId, "/inventory"), {
      method: "POST",
      body: inventoryItemBody(item),
    });
    return textOf(isObject(answer) ? answer.id : undefined);
  },

  async updateItem(tenantId: string, id: string, item: JsonObject): Promise<true> {
    await backendRequest(itemPath(tenantId, id), { method: "PUT", body: inventoryItemBody(item) });
    return true;
  },

  async deleteItem(tenantId: string, id: string): Promise<true> {
    await backendRequest(itemPath(tenantId, id), { method: "DELETE" });
    return true;
  },

  async adjustStock(tenantId: string, id: string, adjustment: StockAdjustment): Promise<InventoryItem> {
    const answer = await backendRequest<unknown>(itemPath(tenantId, id, "/adjust"), {
      method: "POST",
      body: {
        type: adjustment.type,
        quantity: adjustment.quantity,
        reason: adjustment.reason,
        notes: adjustment.notes ?? "",
      },
    });
    return mapInventoryItem(answer);
  },
};

/** The item list, loaded at once and every 30 s; a failed load keeps the last list. */
export function useInventoryItems(tenantId: string | null | undefined) {
  const tenant = tenantId ?? "";
  const [state, setState] = useState<{ tenant: string; items: InventoryItem[]; loaded: boolean }>({
    tenant: "",
    items: [],
    loaded: false,
  });
  const refresh = useCallback(async () => {
    if (tenant === "") return;
    try {
      const items = await inventoryApi.getItems(tenant);
      setState({ tenant, items, loaded: true });
    } catch {
      setState((s) => (s.tenant === tenant ? { ...s, loaded: true } : { tenant, items: [], loaded: true }));
    }
  }, [tenant]);
  usePolling(refresh, INVENTORY_POLL_MS, { enabled: tenant !== "" });
  const mine = state.tenant === tenant;
  return { items: mine ? state.items : [], loaded: mine && state.loaded, refresh };
}

/** The three item writes; each rejects with the cloud's error so callers can show it. */
export function useInventoryMutations(tenantId: string) {
  const createInventoryItem = useCallback(
    (item: JsonObject) => inventoryApi.createItem(tenantId, item),
    [tenantId],
  );
  const updateInventoryItem = useCallback(
    (id: string, item: JsonObject) => inventoryApi.updateItem(tenantId, id, item),
    [tenantId],
  );
  const deleteInventoryItem = useCallback((id: string) => inventoryApi.deleteItem(tenantId, id), [tenantId]);
  return { createInventoryItem, updateInventoryItem, deleteInventoryItem };
}
