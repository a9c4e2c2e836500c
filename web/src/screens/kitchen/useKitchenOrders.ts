// The kitchen's order feed: the open orders of the tenant through the shared
// polling cache, refreshed at once on the hub's two order events. Each open
// status is asked for on its own, so closed orders, however many and however
// new, never push an open one off the board.
import { useEffect, useMemo } from "react";
import { usePolledQuery } from "../../clients/cloud/usePolledQuery";
import { realtimeGateway } from "../../clients/hub/realtimeGateway";
import { listOrdersByStatus } from "../../services/orders/listOrdersByStatus";
import { getBusinessDayWindow, isInBusinessDay } from "../../services/service-day/businessDay";
import type { RestaurantSettings } from "../../services/settings";
import { OPEN_STATUSES, type KitchenOrder } from "./kitchenRules";

export const KITCHEN_POLL_MS = 10000;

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
  const { dailyReset, timezone } = settings;
  const query = usePolledQuery<KitchenOrder[]>(
    tenant === "" ? "" : `kitchen-orders:${tenant}`,
    async (signal) => {
      // With a daily reset only the business day is shown: older pages are not read.
      const since = dailyReset?.enabled
        ? getBusinessDayWindow(dailyReset, timezone || undefined).start
        : null;
      const all = await listOrdersByStatus(tenant, OPEN_STATUSES, { since, signal });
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

  const orders = useMemo(() => {
    if (!query.data || !dailyReset?.enabled) return query.data;
    return query.data.filter((o) =>
      isInBusinessDay(o.created_at as string, dailyReset, timezone || undefined),
    );
  }, [query.data, dailyReset, timezone]);
  return { orders, loading: query.loading, refresh };
}
