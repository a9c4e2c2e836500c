// Every order of the restaurant, newest first: the latest 50, or all of a
// date range; searched, filtered by status, and opened for status changes,
// reprints, item edits and refunds.
import { useMemo, useState } from "react";
import { growthExclusionRange } from "../../lib/dates/dateRange";
import { useTranslation } from "../../i18n/useTranslation";
import type { Notify } from "../../services/notify/useNotifications";
import type { AppOrder } from "../../services/orders/mapCloudOrder";
import { formatMoney } from "../../lib/round2";
import { useRestaurantSettings } from "../../services/settings/useRestaurantSettings";
import { useDebouncedValue } from "../../lib/useDebouncedValue";
import { useTenant } from "../../services/tenant/tenantContext";
import { matchesSearch, ORDER_STATUSES, orderTitle, orderTotalOf, SEARCH_DELAY_MS } from "./allOrdersRules";
import { OrderDialog } from "./OrderDialog";
import { StatusBadge } from "./StatusBadge";
import { useOrderTexts } from "./orderTexts";
import { useAllOrders, type OrderFilters } from "./useAllOrders";
import "../../ui/styles/backOffice.css";
import "./allOrders.css";

export interface AllOrdersPanelProps {
  onNotification?: Notify;
}

const NO_FILTERS: OrderFilters = { status: "", from: "", to: "" };

export default function AllOrdersPanel({ onNotification }: AllOrdersPanelProps) {
  const { t } = useTranslation();
  const texts = useOrderTexts();
  const { tenantId } = useTenant();
  const { settings } = useRestaurantSettings(tenantId);
  const exclude = growthExclusionRange(settings);
  const [filters, setFilters] = useState<OrderFilters>(NO_FILTERS);
  const list = useAllOrders(tenantId, filters, exclude);
  const [search, setSearch] = useState("");
  const query = useDebouncedValue(search, SEARCH_DELAY_MS);
  const [openId, setOpenId] = useState<string | null>(null);
  const notify: Notify = onNotification ?? (() => undefined);

  const shown = useMemo(
    () => list.orders.filter((o) => matchesSearch(o, texts.typeLabel(o), query)),
    [list.orders, query, texts],
  );
  const open = openId === null ? null : (list.orders.find((o) => String(o.id) === openId) ?? null);
  const hasRange = filters.from !== "" || filters.to !== "";
  const set = (change: Partial<OrderFilters>) => setFilters((f) => ({ ...f, ...change }));

  return (
    <div className="cvl-bo cvl-ao" data-screen="all-orders">
      <div className="cvl-bo-spread">
        <h2>{t("allOrders.title")}</h2>
        <button type="button" className="cvl-bo-button" onClick={list.refresh} disabled={list.loading}>
          {t("allOrders.refresh")}
        </button>
      </div>

      <div className="cvl-bo-toolbar">
        <input
          type="search"
          name="order-search"
          className="cvl-bo-grow"
          aria-label={t("allOrders.searchLabel")}
          placeholder={t("allOrders.searchPlaceholder")}
          value={search}
          onChange={(e) => setSearch(e.target.value)}
        />
        <select
          name="status-filter"
          aria-label={t("allOrders.statusFilter")}
          value={filters.status}
          onChange={(e) => set({ status: e.target.value })}
        >
          <option value="">{t("allOrders.allStatuses")}</option>
          {ORDER_STATUSES.map((s) => (
            <option key={s} value={s}>
              {texts.statusLabel(s)}
            </option>
          ))}
        </select>
        <label className="cvl-bo-row">
          {t("allOrders.from")}
          <input
            type="date"
            name="from"
            value={filters.from}
            max={filters.to || undefined}
            onChange={(e) => set({ from: e.target.value })}
          />
        </label>
        <label className="cvl-bo-row">
          {t("allOrders.to")}
          <input
            type="date"
            name="to"
            value={filters.to}
            min={filters.from || undefined}
            onChange={(e) => set({ to: e.target.value })}
          />
        </label>
        {hasRange && (
          <button type="button" className="cvl-bo-button" onClick={() => set({ from: "", to: "" })}>
            {t("allOrders.clearDates")}
          </button>
        )}
      </div>
      {!hasRange && <p className="cvl-bo-muted">{t("allOrders.latestHint")}</p>}
      {list.error && (
        <p className="cvl-bo-error" role="alert">
          {list.error}
        </p>
      )}

      {list.loading && list.orders.length === 0 ? (
        <p className="cvl-ao-empty">{t("allOrders.loading")}</p>
      ) : shown.length === 0 && !list.error ? (
        <p className="cvl-ao-empty">{hasRange ? t("allOrders.emptyRange") : t("allOrders.empty")}</p>
      ) : (
        <ul className="cvl-ao-list" aria-busy={list.loading}>
          {shown.map((order) => (
            <OrderRow key={String(order.id)} order={order} onOpen={() => setOpenId(String(order.id))} />
          ))}
        </ul>
      )}
      {hasRange && list.truncated && <p className="cvl-bo-warning">{t("allOrders.truncated")}</p>}

      {open && (
        <OrderDialog
          key={String(open.id)}
          tenantId={tenantId}
          order={open}
          notify={notify}
          onChanged={list.replaceOrder}
          onClose={() => setOpenId(null)}
        />
      )}
    </div>
  );
}

function OrderRow({ order, onOpen }: { order: AppOrder; onOpen: () => void }) {
  const texts = useOrderTexts();
  return (
    <li>
      <button type="button" className="cvl-ao-row" data-order-id={String(order.id)} onClick={onOpen}>
        <span className="cvl-ao-number">#{orderTitle(order)}</span>
        <StatusBadge status={String(order.status ?? "").toLowerCase()} />
        <span className="cvl-ao-type">{texts.typeLabel(order)}</span>
        <span className="cvl-ao-customer">{texts.customer(order)}</span>
        <span className="cvl-ao-time">{texts.createdTime(order)}</span>
        <span className="cvl-ao-amount">{formatMoney(orderTotalOf(order))}</span>
      </button>
    </li>
  );
}
