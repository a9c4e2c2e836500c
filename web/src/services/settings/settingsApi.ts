// The cloud's settings endpoints of one tenant.
import { tenantQuery } from "../../clients/cloud/apiBase";
import { backendRequest } from "../../clients/cloud/backendRequest";
import type { Coordinates, RestaurantSettings } from "./restaurantSettings";

export interface ConnectionTestResult {
  ok: boolean;
  message: string;
}

export interface SuggestedOutcode {
  outcode: string;
  distanceMiles: number;
}

const CONNECTION_OK = "Stripe connection OK.";
const CONNECTION_FAILED = "Stripe connection test failed.";

function withoutUndefined(record: Record<string, unknown>): Record<string, unknown> {
  return Object.fromEntries(Object.entries(record).filter(([, value]) => value !== undefined));
}

function text(value: unknown): string {
  return typeof value === "string" ? value : "";
}

export const settingsApi = {
  /** The stored record. */
  getSettings(tenantId: string, signal?: AbortSignal): Promise<Partial<RestaurantSettings> | undefined> {
    return backendRequest<Partial<RestaurantSettings> | undefined>("/settings" + tenantQuery(tenantId), {
      tenantId,
      signal,
    });
  },

  /** Sends a partial record; answers the stored record, or nothing. */
  async updateSettings(
    tenantId: string,
    partial: Partial<RestaurantSettings>,
  ): Promise<Partial<RestaurantSettings> | null> {
    const answer = await backendRequest<unknown>("/settings" + tenantQuery(tenantId), {
      method: "PUT",
      body: withoutUndefined(partial),
      tenantId,
    });
    return typeof answer === "object" && answer !== null && !Array.isArray(answer)
      ? (answer as Partial<RestaurantSettings>)
      : null;
  },

  /** Never throws: a failed request is a result that is not ok. */
  async testOnlinePaymentsConnection(tenantId: string): Promise<ConnectionTestResult> {
    try {
      const answer = await backendRequest<{ ok?: unknown; message?: unknown; error?: unknown } | undefined>(
        "/settings/online-payments/test" + tenantQuery(tenantId),
        { method: "POST", body: {}, tenantId },
      );
      return {
        ok: answer?.ok !== false,
        message: text(answer?.message) || text(answer?.error) || CONNECTION_OK,
      };
    } catch (e) {
      return { ok: false, message: (e instanceof Error ? e.message : "") || CONNECTION_FAILED };
    }
  },

  async suggestedDeliveryOutcodes(
    tenantId: string,
    radiusMiles?: number,
    coordinates?: Coordinates | null,
  ): Promise<{ outcodes: SuggestedOutcode[] }> {
    let path = "/settings/suggested-delivery-outcodes" + tenantQuery(tenantId);
    if (radiusMiles !== undefined) path += "&radiusMiles=" + encodeURIComponent(String(radiusMiles));
    if (coordinates) {
      path += "&lat=" + encodeURIComponent(String(coordinates.lat));
      path += "&lng=" + encodeURIComponent(String(coordinates.lng));
    }
    const answer = await backendRequest<{ outcodes?: unknown } | undefined>(path, { tenantId });
    return { outcodes: Array.isArray(answer?.outcodes) ? (answer.outcodes as SuggestedOutcode[]) : [] };
  },
};
