// The screen's list: loaded again on a filter change or "Refresh" only; a
// newer load aborts the one still running, whose cancellation is not shown.
import { useCallback, useEffect, useState } from "react";
import { REQUEST_CANCELLED } from "../../clients/cloud/backendRequest";
import type { DateRange } from "../../lib/dates/dateRange";
import { listOrdersForRange } from "../../services/orders/listOrdersForRange";
import type { AppOrder } from "../../services/orders/mapCloudOrder";

export interface OrderFilters {
  status: string;
  from: string;
  to: string;
}

export interface AllOrdersList {
  orders: AppOrder[];
  truncated: boolean;
  loading: boolean;
  error: string | null;
  refresh: () => void;
  /** Puts a changed order (status, edit, refund) in place of its old copy. */
  replaceOrder: (order: AppOrder) => void;
}

interface Loaded {
  /** The filters this answer is for; a different key means a load is running. */
  key: string;
  orders: AppOrder[];
  truncated: boolean;
  error: string | null;
}

export function useAllOrders(
  tenantId: string,
  filters: OrderFilters,
  exclude: DateRange | null,
): AllOrdersList {
  const [round, setRound] = useState(0);
  const [loaded, setLoaded] = useState<Loaded>({ key: "", orders: [], truncated: false, error: null });
  const excludeFrom = exclude?.from ?? "";
  const excludeTo = exclude?.to ?? "";
  const key = JSON.stringify([
    tenantId,
    filters.status,
    filters.from,
    filters.to,
    excludeFrom,
    excludeTo,
    round,
  ]);

  useEffect(() => {
    if (tenantId === "") return;
    // The cleanup aborts this load when the filters change again before it ends.
    const controller = new AbortController();
    listOrdersForRange(tenantId, {
      status: filters.status,
      from: filters.from,
      to: filters.to,
      exclude: excludeFrom && excludeTo ? { from: excludeFrom, to: excludeTo } : null,
      signal: controller.signal,
    })
      .then((answer) => {
        if (!controller.signal.aborted)
          setLoaded({ key, orders: answer.items, truncated: answer.truncated, error: null });
      })
      .catch((e: unknown) => {
        const message = e instanceof Error ? e.message : String(e);
        if (controller.signal.aborted || message === REQUEST_CANCELLED) return;
        setLoaded((last) => ({ ...last, key, error: message }));
      });
    return () => controller.abort();
    // The key holds every input above.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [key]);

  const refresh = useCallback(() => setRound((r) => r + 1), []);
  const replaceOrder = useCallback((order: AppOrder) => {
    setLoaded((last) => ({
      ...last,
      orders: last.orders.map((o) => (String(o.id) === String(order.id) ? order : o)),
    }));
  }, []);

  return {
    orders: loaded.orders,
    truncated: loaded.truncated,
    loading: tenantId !== "" && loaded.key !== key,
    error: loaded.key === key ? loaded.error : null,
    refresh,
    replaceOrder,
  };
}
