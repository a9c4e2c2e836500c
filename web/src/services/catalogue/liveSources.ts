// The live lists of the ordering screens. Sources on the shared polling
// cache share one request among every screen that shows the same list; each
// source keeps its last good list while a refresh fails.
import { useCallback, useEffect, useMemo, useState } from "react";
import { tenantQuery } from "../../clients/cloud/apiBase";
import { BackendError, backendRequest } from "../../clients/cloud/backendRequest";
import { refetch, snapshotOf } from "../../clients/cloud/pollingCache";
import { useKeepPolled, usePolledQuery } from "../../clients/cloud/usePolledQuery";
import { realtimeGateway } from "../../clients/hub/realtimeGateway";
import type { AppOrder } from "../orders/mapCloudOrder";
import { ordersService } from "../orders/ordersService";
import type { Category } from "./category";
import { listOf } from "../../lib/jsonValues";
import { couriersFromStaff, type Courier } from "./couriers";
import { mapInventoryItem, type InventoryItem } from "./inventoryItem";
import { CATEGORIES_POLL_KEY, MENU_CHANGED_EVENT, PRODUCTS_POLL_KEY, menuService } from "./menuService";
import { mergeOrderList } from "./orderListMerge";
import type { Product } from "./product";
import { usePolling } from "./usePolling";

export const PRODUCTS_POLL_MS = 60_000;
export const CATEGORIES_POLL_MS = 60_000;
export const INVENTORY_POLL_MS = 30_000;
export const TABLES_POLL_MS = 5_000;
export const RESERVATIONS_POLL_MS = 10_000;
export const ORDERS_POLL_MS = 15_000;
export const COURIERS_POLL_MS = 20_000;
export const TABLES_POLL_KEY = "tables:";
export const ORDERS_POLL_KEY = "orders:";
export const ORDERS_LIMIT = 100;
export const RESERVATIONS_LIMIT = 200;

const MENU_EVENTS = [MENU_CHANGED_EVENT] as const;

interface MenuSource<T> {
  items: T[];
  loading: boolean;
  error: string | null;
  refresh: () => void;
}

/** A menu list: the cached copy first, so a screen shows the last menu before the first answer. */
function useMenuSource<T>(
  tenantId: string | null | undefined,
  key: string,
  cached: (tenantId: string) => T[] | null,
  fetch: (tenantId: string, signal: AbortSignal) => Promise<T[]>,
): MenuSource<T> {
  const tenant = tenantId ?? "";
  const initial = useMemo(() => (tenant === "" ? null : cached(tenant)), [tenant, cached]);
  const query = usePolledQuery<T[]>(tenant === "" ? "" : key + tenant, (signal) => fetch(tenant, signal), {
    intervalMs: key === PRODUCTS_POLL_KEY ? PRODUCTS_POLL_MS : CATEGORIES_POLL_MS,
    refreshEvents: MENU_EVENTS,
  });
  return {
    items: query.data ?? initial ?? [],
    loading: query.data === undefined && initial === null && query.loading,
    error: query.error,
    refresh: query.refresh,
  };
}

export function useProducts(tenantId: string | null | undefined) {
  const source = useMenuSource<Product>(
    tenantId,
    PRODUCTS_POLL_KEY,
    menuService.getCachedProducts,
    menuService.getProducts,
  );
  return { products: source.items, loading: source.loading, error: source.error, refresh: source.refresh };
}

export function useCategories(tenantId: string | null | undefined) {
  const source = useMenuSource<Category>(
    tenantId,
    CATEGORIES_POLL_KEY,
    menuService.getCachedCategories,
    menuService.getCategories,
  );
  return { categories: source.items, loading: source.loading, error: source.error, refresh: source.refresh };
}

/** A list polled by its own timer; the first failure leaves an empty list, later ones keep the last. */
function usePolledList<T>(
  tenantId: string | null | undefined,
  intervalMs: number,
  load: (tenantId: string) => Promise<T[]>,
): { list: T[]; refresh: () => Promise<void> } {
  const [state, setState] = useState<{ tenant: string; list: T[] }>({ tenant: "", list: [] });
  const tenant = tenantId ?? "";
  const refresh = useCallback(async () => {
    if (tenant === "") return;
    try {
      const list = await load(tenant);
      setState({ tenant, list });
    } catch {
      // Keep the last good list.
    }
  }, [tenant, load]);
  usePolling(refresh, intervalMs, { enabled: tenant !== "" });
  return { list: state.tenant === tenant ? state.list : [], refresh };
}

async function loadInventory(tenantId: string): Promise<InventoryItem[]> {
  return listOf(await backendRequest<unknown>("/inventory" + tenantQuery(tenantId), { tenantId })).map(
    mapInventoryItem,
  );
}

export function useInventory(tenantId: string | null | undefined) {
  const { list, refresh } = usePolledList(tenantId, INVENTORY_POLL_MS, loadInventory);
  return { inventoryItems: list, refreshInventory: refresh };
}

async function loadReservations(tenantId: string): Promise<unknown[]> {
  return listOf(
    await backendRequest<unknown>("/reservations" + tenantQuery(tenantId) + "&limit=" + RESERVATIONS_LIMIT, {
      tenantId,
    }),
  );
}

export function useReservations(tenantId: string | null | undefined) {
  const { list, refresh } = usePolledList(tenantId, RESERVATIONS_POLL_MS, loadReservations);
  return { reservations: list, refreshReservations: refresh };
}

async function loadCouriers(tenantId: string): Promise<Courier[]> {
  return couriersFromStaff(await backendRequest<unknown>("/staff" + tenantQuery(tenantId), { tenantId }));
}

export function useCouriers(tenantId: string | null | undefined) {
  const { list, refresh } = usePolledList(tenantId, COURIERS_POLL_MS, loadCouriers);
  return { couriers: list, refreshCouriers: refresh };
}

type Patch<T> = (list: T[]) => T[];

/** Optimistic local edits over a polled list, until the next answer replaces it. */
function usePatchedList<T>(data: T[] | undefined): { list: T[]; patch: (change: Patch<T>) => void } {
  const [patched, setPatched] = useState<{ base: T[] | undefined; list: T[] } | null>(null);
  const list = patched && patched.base === data ? patched.list : (data ?? []);
  const patch = useCallback(
    (change: Patch<T>) =>
      setPatched((current) => {
        const from = current && current.base === data ? current.list : (data ?? []);
        return { base: data, list: change(from) };
      }),
    [data],
  );
  return { list, patch };
}

/** The last tables list the cloud gave, per tenant, for a reload while the cloud is away. */
export const KEPT_TABLES_KEY = "cvl_tables_kept_";

function keepTables(tenant: string, list: unknown[]): void {
  try {
    localStorage.setItem(KEPT_TABLES_KEY + tenant, JSON.stringify(list));
  } catch {
    // Storage full or unavailable: only the fallback below is lost.
  }
}

function keptTables(tenant: string): unknown[] | null {
  try {
    const parsed: unknown = JSON.parse(localStorage.getItem(KEPT_TABLES_KEY + tenant) ?? "null");
    return Array.isArray(parsed) ? parsed : null;
  } catch {
    return null;
  }
}

/** Not reached, no answer in time, or a 5xx: the cloud is away, it did not refuse. */
function cloudAway(e: unknown): boolean {
  return (
    e instanceof BackendError &&
    (e.code === "unreachable" || e.code === "timed_out" || (e.status ?? 0) >= 500)
  );
}

/**
 * The tables from the cloud; while it is away, the last list it gave, so that a
 * waiter or the floor reloaded in an outage still has its tables to take orders on.
 */
export async function loadTables(tenant: string, signal: AbortSignal): Promise<unknown[]> {
  try {
    const list = listOf(
      await backendRequest<unknown>("/tables" + tenantQuery(tenant), { tenantId: tenant, signal }),
    );
    keepTables(tenant, list);
    return list;
  } catch (e) {
    const kept = cloudAway(e) ? keptTables(tenant) : null;
    if (kept !== null) return kept;
    throw e;
  }
}

export function useTables(tenantId: string | null | undefined) {
  const tenant = tenantId ?? "";
  const query = usePolledQuery<unknown[]>(
    tenant === "" ? "" : TABLES_POLL_KEY + tenant,
    (signal) => loadTables(tenant, signal),
    { intervalMs: TABLES_POLL_MS },
  );
  // Before the first answer (a cloud that hangs takes its whole time-out), the kept list.
  const kept = useMemo(
    () => (query.data === undefined && tenant !== "" ? (keptTables(tenant) ?? undefined) : undefined),
    [query.data, tenant],
  );
  const { list, patch } = usePatchedList(query.data ?? kept);
  return {
    tables: list,
    /** True once a read succeeded: an empty list is then the cloud's answer, not a failure. */
    answered: query.data !== undefined,
    loading: query.loading,
    error: query.error,
    refreshTables: query.refresh,
    patchTables: patch,
  };
}

/** The tables list kept polled for a screen that shows it only in a dialog, which reads it with `useTables`. */
export function useTablesKeptFresh(tenantId: string | null | undefined): void {
  const tenant = tenantId ?? "";
  useKeepPolled<unknown[]>(
    tenant === "" ? "" : TABLES_POLL_KEY + tenant,
    (signal) => loadTables(tenant, signal),
    {
      intervalMs: TABLES_POLL_MS,
    },
  );
}

export function useOrders(tenantId: string | null | undefined) {
  const tenant = tenantId ?? "";
  const key = tenant === "" ? "" : ORDERS_POLL_KEY + tenant;
  const query = usePolledQuery<AppOrder[]>(
    key,
    async (signal) => {
      const answer = await ordersService.getOrders(tenant, undefined, ORDERS_LIMIT, signal);
      return mergeOrderList(snapshotOf<AppOrder[]>(key)?.data ?? [], answer, Date.now());
    },
    { intervalMs: ORDERS_POLL_MS },
  );
  useEffect(() => {
    if (key === "") return;
    const now = () => refetch(key);
    return realtimeGateway.subscribe(tenant, {
      onOrderCreated: now,
      onOrderStatusChanged: now,
      onReconnected: now,
    });
  }, [key, tenant]);
  const { list, patch } = usePatchedList(query.data);
  return {
    orders: list,
    loading: query.loading,
    error: query.error,
    refreshOrders: query.refresh,
    patchOrders: patch,
  };
}
