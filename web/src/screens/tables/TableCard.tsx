// One table on the floor: its state, seats, next reservation, time seated,
// open orders and the actions staff take at the table.
import { textOf } from "../../lib/jsonValues";
import { useTranslation } from "../../i18n/useTranslation";
import type { AppOrder } from "../../services/orders/mapCloudOrder";
import { formatMoney, round2 } from "../../lib/round2";
import {
  formatLocalDateTime,
  formatOccupiedTime,
  isPaidOrder,
  type ReservationRecord,
  type TableRecord,
  type TableStatus,
} from "../../services/tables";
import { orderTotal } from "./tablesRules";
import { orderStatusText } from "../../i18n/translateKnown";

export type TableAction =
  "free" | "occupy" | "maintenance" | "reservation" | "takeOrder" | "pay" | "view" | "edit" | "delete";

export interface TableCardProps {
  table: TableRecord;
  shown: TableStatus;
  activeOrders: AppOrder[];
  next: { reservation: ReservationRecord; phase: "locked" | "upcoming"; start: Date } | null;
  now: Date;
  selected: boolean;
  onSelect: () => void;
  onAction: (action: TableAction) => void;
}

const STATE_KEYS: Record<TableStatus, string> = {
  Available: "tables.state.available",
  Occupied: "tables.state.occupied",
  Reserved: "tables.state.reserved",
  Cleaning: "tables.state.cleaning",
};

function orderLabel(order: AppOrder): string {
  const number = textOf(order.order_number);
  return "#" + (number !== "" ? number : textOf(order.id).slice(-6));
}

export function TableCard({
  table,
  shown,
  activeOrders,
  next,
  now,
  selected,
  onSelect,
  onAction,
}: TableCardProps) {
  const { t } = useTranslation();
  const since = table.occupied_since ? new Date(table.occupied_since) : null;
  const newest = activeOrders[0];
  const sum = round2(activeOrders.reduce((s, o) => s + orderTotal(o), 0));
  const act = (action: TableAction) => (e: React.MouseEvent) => {
    e.stopPropagation();
    onAction(action);
  };
  return (
    <article
      className={"cvl-table-card cvl-table-card--" + shown.toLowerCase() + (selected ? " is-selected" : "")}
      data-table={table.table_number}
      onClick={onSelect}
      onDoubleClick={() => onAction("view")}
    >
      <header className="cvl-table-head">
        <div className="cvl-table-title">
          <h3>{t("tables.tableN", { n: table.table_number })}</h3>
          {table.name && table.name !== "Table " + table.table_number ? (
            <span className="cvl-table-name">{table.name}</span>
          ) : null}
        </div>
        <span className={"cvl-table-state cvl-table-state--" + shown.toLowerCase()}>
          {t(STATE_KEYS[shown])}
        </span>
      </header>
      <div className="cvl-table-seats">
        <button type="button" className="cvl-table-line cvl-link" onClick={act("edit")}>
          {t("tables.capacity")}: {table.capacity} {t("tables.seats")}
        </button>
        <button type="button" className="cvl-icon-button" aria-label={t("tables.edit")} onClick={act("edit")}>
          ✏️
        </button>
        {activeOrders.length === 0 ? (
          <button
            type="button"
            className="cvl-icon-button"
            aria-label={t("tables.delete")}
            onClick={act("delete")}
          >
            🗑️
          </button>
        ) : null}
      </div>
      {next ? (
        <button type="button" className="cvl-table-line cvl-table-next cvl-link" onClick={act("reservation")}>
          {next.phase === "locked" ? "🔒" : "📅"} {formatLocalDateTime(next.start)} ·{" "}
          {next.reservation.customer_name || t("tables.guest")}
        </button>
      ) : null}
      {shown === "Occupied" && since && Number.isFinite(since.getTime()) ? (
        <p className="cvl-table-line">⏱ {formatOccupiedTime(since, now)}</p>
      ) : null}
      {activeOrders.length > 0 ? (
        <div className="cvl-table-orders">
          <p className="cvl-table-orders-head">
            ⚠️ {activeOrders.length} {t("tables.activeOrders")} · {formatMoney(sum)}
          </p>
          <p className="cvl-table-orders-list">
            {activeOrders
              .slice(0, 2)
              .map(
                (o) =>
                  `${orderLabel(o)} ${orderStatusText(t, textOf(o.status))} ${formatMoney(orderTotal(o))}`,
              )
              .join(" · ")}
            {activeOrders.length > 2 ? ` +${activeOrders.length - 2} ${t("tables.more")}` : ""}
          </p>
          <button type="button" className="cvl-button cvl-button--ghost cvl-table-view" onClick={act("view")}>
            {t("tables.viewOrder")}
          </button>
        </div>
      ) : null}
      <div className="cvl-table-actions">
        <button type="button" className="cvl-button cvl-button--ghost" onClick={act("free")}>
          {t("tables.free")}
        </button>
        <button type="button" className="cvl-button cvl-button--ghost" onClick={act("occupy")}>
          {t("tables.occupy")}
        </button>
        <button type="button" className="cvl-button cvl-button--ghost" onClick={act("maintenance")}>
          {"🧹 " + t("tables.maintenance")}
        </button>
        <button type="button" className="cvl-button cvl-button--ghost" onClick={act("reservation")}>
          {"📅 " + t("tables.reservation")}
        </button>
        <button type="button" className="cvl-button cvl-button--dark" onClick={act("takeOrder")}>
          {"📝 " + t("tables.takeOrder")}
        </button>
        {newest && !isPaidOrder(newest) ? (
          <button type="button" className="cvl-button cvl-button--primary" onClick={act("pay")}>
            {"💳 " + t("tables.processPayment")}
          </button>
        ) : null}
      </div>
    </article>
  );
}
