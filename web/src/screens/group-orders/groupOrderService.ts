// The cloud's group orders: list, read by code, open, close and check out.
import { tenantQuery } from "../../clients/cloud/apiBase";
import { backendRequest } from "../../clients/cloud/backendRequest";
import { listOf, type JsonObject } from "../../lib/jsonValues";
import { updateRestaurantSettings } from "../../services/settings/useSettingsMutations";
import { groupSettingsUpdate, mapGroupOrder, type GroupOrder } from "./groupOrderRules";

function codePath(code: string, tail = ""): string {
  return "/group-orders/" + encodeURIComponent(code) + tail;
}

export const groupOrderService = {
  async list(tenantId: string, status?: string, signal?: AbortSignal): Promise<GroupOrder[]> {
    const query = tenantQuery(tenantId) + (status ? "&status=" + encodeURIComponent(status) : "");
    const answer = await backendRequest<unknown>("/group-orders" + query, { tenantId, signal });
    return listOf(answer).map(mapGroupOrder);
  },

  async getByCode(tenantId: string, code: string): Promise<GroupOrder | null> {
    try {
      const answer = await backendRequest<unknown>(codePath(code) + tenantQuery(tenantId), { tenantId });
      return answer ? mapGroupOrder(answer) : null;
    } catch {
      return null;
    }
  },

  async create(
    tenantId: string,
    hostName: string,
    hostPhone: string,
    timeLimitMinutes: number,
  ): Promise<GroupOrder> {
    const answer = await backendRequest<unknown>("/group-orders" + tenantQuery(tenantId), {
      tenantId,
      method: "POST",
      body: { hostName, hostPhone, timeLimitMinutes },
    });
    return mapGroupOrder(answer);
  },

  async close(tenantId: string, code: string): Promise<true> {
    await backendRequest(codePath(code, "/close") + tenantQuery(tenantId), { tenantId, method: "POST" });
    return true;
  },

  async checkout(tenantId: string, code: string, body: JsonObject): Promise<JsonObject> {
    const answer = await backendRequest<JsonObject>(codePath(code, "/checkout") + tenantQuery(tenantId), {
      tenantId,
      method: "POST",
      body,
    });
    return answer ?? {};
  },
};

/** "Save Settings": a partial update of `groupOrders` alone, over whatever the cloud holds now. */
export function saveGroupOrderSettings(
  tenantId: string,
  form: Parameters<typeof groupSettingsUpdate>[0],
): Promise<true> {
  return updateRestaurantSettings(tenantId, groupSettingsUpdate(form));
}
