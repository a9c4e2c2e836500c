// The cloud's table endpoints; errors reach the caller unchanged.
import { tenantQuery } from "../../clients/cloud/apiBase";
import { backendRequest } from "../../clients/cloud/backendRequest";
import { firstOf, isObject, listOf, numberOf, type JsonObject } from "../../lib/jsonValues";
import { mapTable, type TableRecord } from "./records";

function tablePath(tenantId: string, id?: string, tail = ""): string {
  return "/tables" + (id === undefined ? "" : "/" + encodeURIComponent(id)) + tail + tenantQuery(tenantId);
}

export const tableService = {
  async getTables(tenantId: string, signal?: AbortSignal): Promise<TableRecord[]> {
    return listOf(await backendRequest<unknown>(tablePath(tenantId), { tenantId, signal })).map(mapTable);
  },

  async createTable(tenantId: string, table: JsonObject): Promise<TableRecord> {
    const body = {
      tableNumber: numberOf(firstOf(table.table_number, table.tableNumber)) ?? 0,
      name: firstOf(table.name) ?? null,
      capacity: numberOf(firstOf(table.capacity, table.seats)) ?? 4,
      status: firstOf(table.status) ?? "Available",
      zone: firstOf(table.zone) ?? null,
    };
    return mapTable(await backendRequest<unknown>(tablePath(tenantId), { method: "POST", body, tenantId }));
  },

  async updateTable(tenantId: string, id: string, table: JsonObject): Promise<true> {
    const body = {
      tableNumber: numberOf(firstOf(table.table_number, table.tableNumber)) ?? null,
      name: firstOf(table.name) ?? null,
      capacity: numberOf(firstOf(table.capacity, table.seats)) ?? null,
      zone: firstOf(table.zone) ?? null,
    };
    await backendRequest(tablePath(tenantId, id), { method: "PUT", body, tenantId });
    return true;
  },

  async updateStatus(
    tenantId: string,
    id: string,
    status: string,
    extra: JsonObject = {},
  ): Promise<TableRecord | null> {
    const body = {
      status,
      currentOrderId: firstOf(extra.current_order_id, extra.currentOrderId) ?? null,
      occupiedSince: firstOf(extra.occupied_since, extra.occupiedSince) ?? null,
    };
    const answer = await backendRequest<unknown>(tablePath(tenantId, id, "/status"), {
      method: "PATCH",
      body,
      tenantId,
    });
    return isObject(answer) ? mapTable(answer) : null;
  },

  async deleteTable(tenantId: string, id: string): Promise<true> {
    await backendRequest(tablePath(tenantId, id), { method: "DELETE", tenantId });
    return true;
  },
};
