// The kitchen's order feed: the open orders of the tenant through the shared
// polling cache, refreshed at once on the hub's two order events.
import { useEffect, useMemo } from "react";
import { usePolledQuery } from "../../clients/cloud/usePolledQuery";
import { realtimeGateway } from "../../clients/hub/realtimeGateway";
import { ordersService } from "../../services/orders/ordersService";
import { isInBusinessDay } from "../../services/service-day/businessDay";
import type { RestaurantSettings } from "../../services/settings";
import { OPEN_STATUSES, type KitchenOrder } from "./kitchenRules";

export const KITCHEN_POLL_MS = 10000;
export const KITCHEN_ORDER_LIMIT = 200;

export interface KitchenOrdersFeed {
  orders: KitchenOrder[] | undefined;
  loading: boolean;
  refresh: () => void;
}

export function useKitchenOrders(
  tenantId: string | null | undefined,
  settings: Pick<RestaurantSettings, "dailyReset" | "timezone">,
): KitchenOrdersFeed {
  const tenant = tenantId ?? "";
  const query = usePolledQuery<KitchenOrder[]>(
    tenant === "" ? "" : `kitchen-orders:${tenant}`,
    async (signal) => {
      const all = await ordersService.getOrders(tenant, undefined, KITCHEN_ORDER_LIMIT, signal);
      return all.filter((o) =>
        (OPEN_STATUSES as readonly string[]).includes(String(o.status ?? "").toLowerCase()),
      );
    },
    { intervalMs: KITCHEN_POLL_MS },
  );
  const { refresh } = query;
  useEffect(() => {
    if (!tenant) return undefined;
    return realtimeGateway.subscribe(tenant, { onOrderCreated: refresh, onOrderStatusChanged: refresh });
  }, [tenant, refresh]);

  const { dailyReset, timezone } = settings;
  const orders = useMemo(() => {
    if (!query.data || !dailyReset?.enabled) return query.data;
    return query.data.filter((o) =>
      isInBusinessDay(o.created_at as string, dailyReset, timezone || undefined),
    );
  }, [query.data, dailyReset, timezone]);
  return { orders, loading: query.loading, refresh };
}
