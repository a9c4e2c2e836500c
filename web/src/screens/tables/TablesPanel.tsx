// The floor view: one card per table with its live state, and the dialogs
// to seat guests, take and settle orders, and manage reservations.
import { useMemo, useState } from "react";
import { textOf } from "../../lib/jsonValues";
import { useTranslation } from "../../i18n/useTranslation";
import type { AppOrder } from "../../services/orders/mapCloudOrder";
import { useActiveCampaigns } from "../../services/pricing/useActiveCampaigns";
import {
  activeOrdersOf,
  displayedTableState,
  formatLocalDateTime,
  isFinalReservation,
  isPaidOrder,
  localDateAndTime,
  nextReservationOf,
  reservationStart,
  tableService,
  type TableRecord,
  type TableStatus,
} from "../../services/tables";
import { useTenant } from "../../services/tenant/tenantContext";
import { OrderViewDialog } from "./OrderViewDialog";
import { PaymentDialog } from "./PaymentDialog";
import { ReservationDialog } from "./ReservationDialog";
import { SavedTicketsDialog } from "./SavedTicketsDialog";
import { recordTableUpdate } from "../../services/sale/pendingTableUpdates";
import { realSaleServices } from "../../services/sale/saleService";
import { settleOrders } from "./settleTable";
import { TableCard, type TableAction } from "./TableCard";
import { TableFormDialog } from "./TableFormDialog";
import { TakeOrderDialog } from "./TakeOrderDialog";
import { mergedOrderView, payableOrders, type Settlement } from "./tablesRules";
import { useTablesFloor } from "./useTablesFloor";
import "./tables.css";

type Dialog =
  | { kind: "form"; table: TableRecord | null }
  | { kind: "takeOrder"; tableId: string }
  | { kind: "view"; tableNumber: number; order: AppOrder }
  | { kind: "pay"; tableId: string }
  | { kind: "reservation"; tableId: string | null; focusId: string | null }
  | { kind: "saved" }
  | null;

const SETTLING_STATES: readonly TableStatus[] = ["Available", "Cleaning"];

export default function TablesPanel() {
  const { t } = useTranslation();
  const { tenantId } = useTenant();
  const floor = useTablesFloor(tenantId);
  const campaigns = useActiveCampaigns("dine-in", "pos");
  const [selected, setSelected] = useState<string | null>(null);
  const [dialog, setDialog] = useState<Dialog>(null);
  const { tables, orders, reservations, now, patchTables, patchOrders, refreshTables, refreshOrders } = floor;

  const active = useMemo(() => {
    const map = new Map<number, AppOrder[]>();
    for (const table of tables) map.set(table.table_number, activeOrdersOf(orders, table.table_number));
    return map;
  }, [tables, orders]);
  const activeOf = (table: TableRecord) => active.get(table.table_number) ?? [];
  const tableById = (id: string | null) => tables.find((x) => x.id === id) ?? null;

  const showTable = (id: string, status: TableStatus, occupiedSince: string | null) =>
    patchTables((list) =>
      list.map((raw) => {
        const row = raw as Record<string, unknown>;
        return row.id !== id
          ? raw
          : {
              ...row,
              status,
              occupied_since: occupiedSince,
              current_order_id:
                status === "Occupied" ? (row.current_order_id ?? row.currentOrderId ?? null) : null,
            };
      }),
    );
  const showPaid = (ids: readonly string[], method: string, at: string) =>
    patchOrders((list) =>
      list.map((o) =>
        ids.includes(textOf(o.id))
          ? {
              ...o,
              status: "served",
              payment_received: true,
              payment_method: method,
              payment_completed_at: at,
            }
          : o,
      ),
    );

  const setTableState = (table: TableRecord, status: TableStatus, ask = true, orderId?: string) => {
    const unpaid = activeOf(table);
    // Freeing or cleaning records the open orders as paid in cash: only once staff confirm it.
    if (ask && SETTLING_STATES.includes(status) && unpaid.length > 0) {
      if (!window.confirm(t("tables.confirmUnpaid", { count: unpaid.length }))) return;
    }
    const at = new Date().toISOString();
    const since = status === "Occupied" ? at : null;
    showTable(table.id, status, since);
    // Kept on this station first and sent until the cloud takes them: the floor shows the
    // new state at once, and an outage never puts the table or its bill back.
    if (SETTLING_STATES.includes(status) && unpaid.length > 0) {
      showPaid(
        unpaid.map((o) => textOf(o.id)),
        "cash",
        at,
      );
      for (const order of unpaid) {
        const update = {
          tenantId,
          orderId: textOf(order.id),
          local: (order as { syncPending?: unknown }).syncPending === true,
          status: "served",
          extra: { payment_received: true, payment_method: "cash", payment_completed_at: at },
        };
        realSaleServices.keepOrderUpdate(update);
        void realSaleServices.recordOrderUpdate(update).catch(() => undefined);
      }
    }
    const extra = {
      current_order_id: status === "Occupied" ? (orderId ?? table.current_order_id) : null,
      occupied_since: since,
    };
    void recordTableUpdate({ tenantId, tableId: table.id, status, extra })
      .catch(() => undefined)
      .finally(() => {
        refreshTables();
        refreshOrders();
      });
  };

  const settle = async (table: TableRecord, settlement: Settlement): Promise<boolean> => {
    const unpaid = payableOrders(activeOf(table));
    if (unpaid.length === 0) {
      setTableState(table, "Available", false);
      return true;
    }
    const at = new Date().toISOString();
    // Each order shows paid once its payment is recorded here; the table stays as it was until all are.
    const { failed } = await settleOrders(tenantId, unpaid, settlement, {
      onRecorded: (id) => showPaid([id], settlement.method, at),
    });
    if (failed.length === 0) {
      showTable(table.id, "Available", null);
      // Kept and sent until the cloud takes it, so the floor never goes back to occupied.
      void recordTableUpdate({ tenantId, tableId: table.id, status: "Available", extra: {} }).catch(
        () => undefined,
      );
    } else {
      // An order whose payment was not recorded is still owed: the table stays occupied with it.
      window.alert(t("tables.pay.notRecorded", { orders: failed.join(", ") }));
    }
    refreshOrders();
    refreshTables();
    return failed.length === 0;
  };

  const remove = async (table: TableRecord) => {
    if (activeOf(table).length > 0) {
      window.alert(t("tables.deleteRefused"));
      return;
    }
    if (!window.confirm(t("tables.deleteConfirm", { n: table.table_number }))) return;
    try {
      await tableService.deleteTable(tenantId, table.id);
      refreshTables();
    } catch {
      window.alert(t("tables.deleteFailed"));
    }
  };

  const act = (table: TableRecord, action: TableAction) => {
    setSelected(table.id);
    switch (action) {
      case "free":
        return void setTableState(table, "Available");
      case "occupy":
        return void setTableState(table, "Occupied");
      case "maintenance":
        return void setTableState(table, "Cleaning");
      case "reservation": {
        const next = nextReservationOf(reservations, table.table_number, now);
        return setDialog({ kind: "reservation", tableId: table.id, focusId: next?.reservation.id ?? null });
      }
      case "takeOrder":
        return setDialog({ kind: "takeOrder", tableId: table.id });
      case "pay":
        return setDialog({ kind: "pay", tableId: table.id });
      case "view": {
        const order = mergedOrderView(activeOf(table));
        return order ? setDialog({ kind: "view", tableNumber: table.table_number, order }) : undefined;
      }
      case "edit":
        return setDialog({ kind: "form", table });
      case "delete":
        return void remove(table);
    }
  };

  // The order view closes once the live list shows the order paid.
  const viewed =
    dialog?.kind === "view" ? orders.find((o) => textOf(o.id) === textOf(dialog.order.id)) : undefined;
  const viewClosed =
    dialog?.kind === "view" && !isPaidOrder(dialog.order) && viewed !== undefined && isPaidOrder(viewed);

  const today = localDateAndTime(now).date;
  const coming = reservations
    .filter((r) => !["cancelled", "completed", "noshow"].includes(r.status.toLowerCase()))
    .filter((r) => r.reservation_date === "" || r.reservation_date.slice(0, 10) >= today)
    .sort((a, b) => (reservationStart(a)?.getTime() ?? 0) - (reservationStart(b)?.getTime() ?? 0));

  const dialogTable = dialog && "tableId" in dialog ? tableById(dialog.tableId) : null;

  return (
    <div className="cvl-tables">
      <header className="cvl-tables-bar">
        <h2>{t("tables.title")}</h2>
        <div className="cvl-tables-bar-actions">
          <button
            type="button"
            className="cvl-button cvl-button--ghost"
            onClick={() => setDialog({ kind: "saved" })}
          >
            🧾 {t("tables.saved.title")}
          </button>
          <button
            type="button"
            className="cvl-button cvl-button--dark"
            onClick={() => setDialog({ kind: "form", table: null })}
          >
            ➕ {t("tables.form.addTitle")}
          </button>
        </div>
      </header>
      {coming.length > 0 ? (
        <section className="cvl-tables-reservations" aria-label={t("tables.res.header")}>
          <h3>📅 {t("tables.res.header")}</h3>
          <div className="cvl-tables-res-strip">
            {coming.map((r) => {
              const start = reservationStart(r);
              return (
                <button
                  key={r.id}
                  type="button"
                  className={"cvl-tables-res-chip" + (isFinalReservation(r) ? " is-final" : "")}
                  onClick={() =>
                    setDialog({
                      kind: "reservation",
                      tableId: tables.find((x) => x.table_number === r.table_number)?.id ?? null,
                      focusId: r.id,
                    })
                  }
                >
                  <strong>{r.customer_name || t("tables.guest")}</strong>
                  <span>
                    {start ? formatLocalDateTime(start) : r.reservation_date} ·{" "}
                    {r.table_number !== null ? t("tables.table") + " " + r.table_number : t("tables.noTable")}{" "}
                    · {r.party_size} {t("tables.guests")}
                  </span>
                </button>
              );
            })}
          </div>
        </section>
      ) : null}
      {floor.tablesLoading && tables.length === 0 ? (
        <p className="cvl-tables-hint">{t("tables.loading")}</p>
      ) : null}
      {floor.tablesError && tables.length === 0 ? (
        <p className="cvl-tables-hint">{t("tables.loadFailed")}</p>
      ) : null}
      <div className="cvl-tables-grid">
        {tables.map((table) => {
          const own = activeOf(table);
          const next = nextReservationOf(reservations, table.table_number, now);
          return (
            <TableCard
              key={table.id}
              table={table}
              shown={displayedTableState(table, own.length, next)}
              activeOrders={own}
              next={next}
              now={now}
              selected={selected === table.id}
              onSelect={() => setSelected(table.id)}
              onAction={(action) => act(table, action)}
            />
          );
        })}
      </div>

      {dialog?.kind === "form" ? (
        <TableFormDialog
          tenantId={tenantId}
          table={dialog.table}
          tables={tables}
          onClose={() => setDialog(null)}
          onSaved={refreshTables}
        />
      ) : null}
      {dialog?.kind === "takeOrder" && dialogTable ? (
        <TakeOrderDialog
          tenantId={tenantId}
          table={dialogTable}
          activeOrders={activeOf(dialogTable)}
          campaigns={campaigns}
          settings={floor.settings}
          onClose={() => setDialog(null)}
          onOrderReplaced={(order) =>
            patchOrders((list) => list.map((o) => (textOf(o.id) === textOf(order.id) ? order : o)))
          }
          onOrderCreated={(order) => patchOrders((list) => [order, ...list])}
          onPlaced={(orderId) => void setTableState(dialogTable, "Occupied", false, orderId)}
          reloadOrders={refreshOrders}
        />
      ) : null}
      {dialog?.kind === "view" && !viewClosed ? (
        <OrderViewDialog
          tenantId={tenantId}
          tableNumber={dialog.tableNumber}
          order={dialog.order}
          qrMode={textOf(floor.settings.receiptQrMode)}
          onPay={() => {
            const table = tables.find((x) => x.table_number === dialog.tableNumber);
            setDialog(table ? { kind: "pay", tableId: table.id } : null);
          }}
          onClose={() => setDialog(null)}
        />
      ) : null}
      {dialog?.kind === "pay" && dialogTable ? (
        <PaymentDialog
          tableNumber={dialogTable.table_number}
          orders={payableOrders(activeOf(dialogTable))}
          onSettle={(settlement) => settle(dialogTable, settlement)}
          onClose={() => setDialog(null)}
        />
      ) : null}
      {dialog?.kind === "reservation" ? (
        <ReservationDialog
          tenantId={tenantId}
          table={dialogTable}
          focusId={dialog.focusId}
          reservations={reservations}
          now={now}
          onCheckedIn={(table) => Promise.resolve(setTableState(table, "Occupied", false))}
          onChanged={floor.refreshReservations}
          onClose={() => setDialog(null)}
        />
      ) : null}
      {dialog?.kind === "saved" ? (
        <SavedTicketsDialog
          tenantId={tenantId}
          onOpen={(order) => setDialog({ kind: "view", tableNumber: Number(order.table_number) || 0, order })}
          onClose={() => setDialog(null)}
        />
      ) : null}
    </div>
  );
}
