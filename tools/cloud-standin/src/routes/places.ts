// Tables and reservations, each tenant its own.
import { HttpFailure } from "../http.js";
import type { Json, JsonObject } from "../state.js";
import { API, created, noContent, ok, type Route } from "./route.js";

const TABLE_STATUSES = ["Available", "Occupied", "Reserved", "Cleaning"];
const TABLE_FIELDS = ["tableNumber", "name", "capacity", "zone"];
const RESERVATION_FIELDS = [
  "customerName",
  "customerPhone",
  "customerEmail",
  "reservationDate",
  "reservationTime",
  "partySize",
  "tableNumber",
  "notes",
  "status",
  "source",
  "depositAmount",
  "depositPaid",
  "lockNotified",
];

function find(list: JsonObject[], id: string, what: string): JsonObject {
  const found = list.find((r) => r.id === id);
  if (!found) throw new HttpFailure(404, what + " not found");
  return found;
}

function remove(list: JsonObject[], id: string, what: string): void {
  const at = list.findIndex((r) => r.id === id);
  if (at < 0) throw new HttpFailure(404, what + " not found");
  list.splice(at, 1);
}

function copyFields(target: JsonObject, source: JsonObject, fields: readonly string[]): void {
  for (const field of fields) if (source[field] !== undefined) target[field] = source[field] as Json;
  target.updatedAt = new Date().toISOString();
}

export const placeRoutes: Route[] = [
  {
    method: "GET",
    access: "session",
    path: API + "/tables",
    handle: ({ state, session }) => ok(state.tablesOf(session.tenantId)),
  },
  {
    method: "POST",
    access: "session",
    path: API + "/tables",
    handle: async ({ state, session, body }) => {
      const request = await body();
      const now = new Date().toISOString();
      const status = String(request.status ?? "Available");
      if (!TABLE_STATUSES.includes(status)) throw new HttpFailure(400, "Unknown table status");
      const table: JsonObject = {
        id: state.newId(),
        tenantId: session.tenantId,
        tableNumber: typeof request.tableNumber === "number" ? request.tableNumber : 0,
        name: request.name ?? null,
        capacity: typeof request.capacity === "number" ? request.capacity : 4,
        status,
        zone: request.zone ?? null,
        currentOrderId: null,
        occupiedSince: null,
        createdAt: now,
        updatedAt: now,
      };
      state.tablesOf(session.tenantId).push(table);
      return created(table);
    },
  },
  {
    method: "PUT",
    access: "session",
    path: /^\/api\/tables\/([^/]+)$/,
    handle: async ({ state, session, params, body }) => {
      const table = find(state.tablesOf(session.tenantId), params[0], "Table");
      copyFields(table, await body(), TABLE_FIELDS);
      return ok(table);
    },
  },
  {
    method: "PATCH",
    access: "session",
    path: /^\/api\/tables\/([^/]+)\/status$/,
    handle: async ({ state, session, params, body }) => {
      const table = find(state.tablesOf(session.tenantId), params[0], "Table");
      const request = await body();
      if (!TABLE_STATUSES.includes(String(request.status))) throw new HttpFailure(400, "Unknown table status");
      table.status = request.status as Json;
      table.currentOrderId = request.currentOrderId ?? null;
      table.occupiedSince = request.occupiedSince ?? null;
      table.updatedAt = new Date().toISOString();
      return ok(table);
    },
  },
  {
    method: "DELETE",
    access: "session",
    path: /^\/api\/tables\/([^/]+)$/,
    handle: ({ state, session, params }) => {
      remove(state.tablesOf(session.tenantId), params[0], "Table");
      return noContent();
    },
  },
  {
    method: "GET",
    access: "session",
    path: API + "/reservations",
    handle: ({ state, session, url }) => {
      const limit = Number(url.searchParams.get("limit") ?? "200");
      return ok(state.reservationsOf(session.tenantId).slice(0, Number.isFinite(limit) && limit > 0 ? limit : 200));
    },
  },
  {
    method: "POST",
    access: "session",
    path: API + "/reservations",
    handle: async ({ state, session, hub, body }) => {
      const reservation: JsonObject = { ...(await body()), id: state.newId(), createdAt: new Date().toISOString() };
      state.reservationsOf(session.tenantId).push(reservation);
      hub.publish(session.tenantId, "ReservationCreated", reservation);
      return created(reservation);
    },
  },
  {
    method: "PATCH",
    access: "session",
    path: /^\/api\/reservations\/([^/]+)$/,
    handle: async ({ state, session, params, body }) => {
      const reservation = find(state.reservationsOf(session.tenantId), params[0], "Reservation");
      copyFields(reservation, await body(), RESERVATION_FIELDS);
      return ok(reservation);
    },
  },
  {
    method: "DELETE",
    access: "session",
    path: /^\/api\/reservations\/([^/]+)$/,
    handle: ({ state, session, params }) => {
      remove(state.reservationsOf(session.tenantId), params[0], "Reservation");
      return noContent();
    },
  },
];
