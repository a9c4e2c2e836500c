// The floor's live data: tables (seeded for a new restaurant), orders and
// reservations, the clock the cards show, the LAN feed and the lock alert.
import { useCallback, useEffect, useMemo, useState } from "react";
import { useOrders, useReservations, useTables } from "../../services/catalogue/liveSources";
import { KEPT_UPDATE_SENT_EVENT } from "../../services/sale/pendingOrderUpdates";
import { withPendingTableStates } from "../../services/sale/pendingTableUpdates";
import { resumeSaleFollowUps, withPendingOrderUpdates } from "../../services/sale/saleService";
import { useTranslation } from "../../i18n/useTranslation";
import { lanServerEndpoint, useLanListener } from "../../services/lan/lanListener";
import { useRestaurantSettings } from "../../services/settings";
import {
  formatLocalDateTime,
  mapReservation,
  mapTable,
  reservationPhase,
  reservationStart,
  tableService,
} from "../../services/tables";

export const SEED_TABLE_COUNT = 12;
export const CLOCK_TICK_MS = 15_000;
export const LOCK_CHECK_MS = 30_000;
export const RESERVATION_LOCK_EVENT = "tables:reservation-lock";

/** Tenants whose tables this page created: a restaurant is seeded once. */
const seededTenants = new Set<string>();
/** Reservations whose lock was announced in this page. */
const alertedReservations = new Set<string>();

export async function seedTables(tenantId: string): Promise<void> {
  for (let n = 1; n <= SEED_TABLE_COUNT; n++) {
    await tableService.createTable(tenantId, {
      table_number: n,
      name: "Table " + n,
      capacity: 4,
      status: "Available",
    });
  }
}

export function useTablesFloor(tenantId: string) {
  const { t } = useTranslation();
  const tablesSource = useTables(tenantId);
  const ordersSource = useOrders(tenantId);
  const { reservations: rawReservations, refreshReservations } = useReservations(tenantId);
  const { settings } = useRestaurantSettings(tenantId);

  // States and payments taken here that the cloud has not taken yet are shown as taken.
  const tables = useMemo(
    () =>
      withPendingTableStates(tenantId, tablesSource.tables.map(mapTable)).sort(
        (a, b) => a.table_number - b.table_number,
      ),
    [tablesSource.tables, tenantId],
  );
  const orders = useMemo(
    () => withPendingOrderUpdates(tenantId, ordersSource.orders),
    [ordersSource.orders, tenantId],
  );
  const reservations = useMemo(() => rawReservations.map(mapReservation), [rawReservations]);
  useEffect(() => resumeSaleFollowUps(), []);
  const { refreshTables, refreshOrders } = { ...tablesSource, ...ordersSource };
  // A kept state or payment the cloud just took no longer overlays the lists: they reload.
  useEffect(() => {
    const reload = () => {
      refreshTables();
      refreshOrders();
    };
    window.addEventListener(KEPT_UPDATE_SENT_EVENT, reload);
    return () => window.removeEventListener(KEPT_UPDATE_SENT_EVENT, reload);
  }, [refreshTables, refreshOrders]);

  // Only a successful answer without tables is a new restaurant; a failed read is not.
  const empty = tablesSource.answered && tablesSource.tables.length === 0;
  useEffect(() => {
    if (!empty || tenantId === "" || seededTenants.has(tenantId)) return;
    seededTenants.add(tenantId);
    seedTables(tenantId)
      .catch(() => undefined)
      .finally(() => refreshTables());
  }, [empty, tenantId, refreshTables]);

  const [now, setNow] = useState(() => new Date());
  useEffect(() => {
    const tick = () => setNow(new Date());
    const timer = setInterval(tick, CLOCK_TICK_MS);
    const visible = () => {
      if (document.visibilityState === "visible") tick();
    };
    document.addEventListener("visibilitychange", visible);
    return () => {
      clearInterval(timer);
      document.removeEventListener("visibilitychange", visible);
    };
  }, []);

  const checkLocks = useCallback(() => {
    const at = new Date();
    for (const r of reservations) {
      if (r.id === "" || r.lock_notified || alertedReservations.has(r.id)) continue;
      if (reservationPhase(r, at) !== "locked") continue;
      alertedReservations.add(r.id);
      const start = reservationStart(r);
      const message = t("tables.lockAlert", {
        table: r.table_number ?? "?",
        time: start ? formatLocalDateTime(start) : "",
      });
      window.dispatchEvent(new CustomEvent(RESERVATION_LOCK_EVENT, { detail: { reservation: r, message } }));
      window.alert(message);
    }
  }, [reservations, t]);
  useEffect(() => {
    checkLocks();
    const timer = setInterval(checkLocks, LOCK_CHECK_MS);
    return () => clearInterval(timer);
  }, [checkLocks]);

  useLanListener(tenantId, lanServerEndpoint(settings), {
    new_order: () => refreshOrders(),
    order_status_update: () => refreshOrders(),
  });

  return {
    tables,
    tablesError: tablesSource.error,
    tablesLoading: tablesSource.loading,
    orders,
    reservations,
    settings,
    now,
    refreshTables,
    refreshOrders,
    refreshReservations,
    patchTables: tablesSource.patchTables,
    patchOrders: ordersSource.patchOrders,
  };
}
