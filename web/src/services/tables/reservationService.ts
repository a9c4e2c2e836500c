// The cloud's reservation endpoints; errors reach the caller unchanged.
import { tenantQuery } from "../../clients/cloud/apiBase";
import { backendRequest } from "../../clients/cloud/backendRequest";
import { isObject, listOf, type JsonObject } from "../../lib/jsonValues";
import {
  mapReservation,
  reservationChangesBody,
  reservationWriteBody,
  type ReservationRecord,
} from "./records";

const RESERVATIONS_LIMIT = 200;

function reservationPath(tenantId: string, id?: string): string {
  return "/reservations" + (id === undefined ? "" : "/" + encodeURIComponent(id)) + tenantQuery(tenantId);
}

export const reservationService = {
  async getReservations(
    tenantId: string,
    limit: number = RESERVATIONS_LIMIT,
    signal?: AbortSignal,
  ): Promise<ReservationRecord[]> {
    const answer = await backendRequest<unknown>(reservationPath(tenantId) + "&limit=" + limit, {
      tenantId,
      signal,
    });
    return listOf(answer).map(mapReservation);
  },

  async createReservation(tenantId: string, reservation: JsonObject): Promise<ReservationRecord> {
    const answer = await backendRequest<unknown>(reservationPath(tenantId), {
      method: "POST",
      body: reservationWriteBody(reservation),
      tenantId,
    });
    return mapReservation(isObject(answer) ? answer : reservation);
  },

  async updateReservation(
    tenantId: string,
    id: string,
    changes: JsonObject,
  ): Promise<ReservationRecord | null> {
    const answer = await backendRequest<unknown>(reservationPath(tenantId, id), {
      method: "PATCH",
      body: reservationChangesBody(changes),
      tenantId,
    });
    return isObject(answer) ? mapReservation(answer) : null;
  },

  async deleteReservation(tenantId: string, id: string): Promise<true> {
    await backendRequest(reservationPath(tenantId, id), { method: "DELETE", tenantId });
    return true;
  },
};
