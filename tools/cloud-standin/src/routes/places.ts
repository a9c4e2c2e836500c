// Tables and reservations.
import type { JsonObject } from "../state.js";
import { API, created, ok, type Route } from "./route.js";

export const placeRoutes: Route[] = [
  { method: "GET", access: "session", path: API + "/tables", handle: ({ state }) => ok(state.tables) },
  {
    method: "GET",
    access: "session",
    path: API + "/reservations",
    handle: ({ state, url }) => {
      const limit = Number(url.searchParams.get("limit") ?? "200");
      return ok(state.reservations.slice(0, Number.isFinite(limit) && limit > 0 ? limit : 200));
    },
  },
  {
    method: "POST",
    access: "session",
    path: API + "/reservations",
    handle: async ({ state, hub, body }) => {
      const reservation: JsonObject = { ...(await body()), id: state.newId(), createdAt: new Date().toISOString() };
      state.reservations.push(reservation);
      hub.publish(state.tenant.id, "ReservationCreated", reservation);
      return created(reservation);
    },
  },
];
