// Online and delivery orders: the website's and the platforms' orders with
// filters, their way through preparing, couriers and delivery, and the map.
import { useCallback, useMemo, useState } from "react";
import type { Courier } from "../../services/catalogue/couriers";
import { useCouriers, useOrders } from "../../services/catalogue/liveSources";
import { useTranslation } from "../../i18n/useTranslation";
import { useUpdateOrderStatus } from "../../services/orders/updateOrderStatus";
import { printOnlineOrderTickets } from "../../services/printing/tickets";
import { useRestaurantSettings } from "../../services/settings/useRestaurantSettings";
import { BackOfficeTabs } from "../../ui/BackOfficeTabs";
import { useDebouncedValue } from "../../lib/useDebouncedValue";
import { useTenant } from "../../services/tenant/tenantContext";
import { CourierDialog } from "./CourierDialog";
import { MapTab } from "./MapTab";
import { createdText, money } from "./format";
import { IntegrationsTab } from "./IntegrationsTab";
import { FulfilmentBadge, OrderDialog } from "./OrderDialog";
import {
  assignmentEstimate,
  availableCouriers,
  cardNumber,
  courierRefusal,
  FILTER_SOURCES,
  hasFilters,
  inBusinessDayOnly,
  mapOnlineOrder,
  matchesFilters,
  NO_FILTERS,
  offersAssignOnCard,
  SCREEN_STATUSES,
  SOURCE_ICONS,
  STATUS_ICONS,
  statusLabelKey,
  VEHICLE_ICONS,
  type OnlineOrder,
  type OrderFilters,
  type StatusAction,
} from "./onlineOrders";
import { onlineTicketRecord } from "./onlineTickets";
import { useDistanceFill } from "./useDistanceFill";
import { restaurantPlaceOf, useRestaurantPosition } from "./useRestaurantPosition";
import "../../ui/styles/backOffice.css";
import "./delivery.css";

const TABS = ["orders", "map", "integrations"] as const;
type Tab = (typeof TABS)[number];
const SEARCH_DELAY_MS = 300;

type Loose = Record<string, unknown>;

function OrderCard({
  order,
  onOpen,
  onAssign,
}: {
  order: OnlineOrder;
  onOpen: () => void;
  onAssign: () => void;
}) {
  const { t } = useTranslation();
  const count = order.items.reduce((sum, i) => sum + i.quantity, 0);
  return (
    <article className={"cvl-del-card cvl-del-card-" + order.status} data-order-id={order.id}>
      <button type="button" className="cvl-del-card-open" onClick={onOpen}>
        <span className="cvl-del-card-head">
          <b>
            {SOURCE_ICONS[order.source] ?? "🌐"} {cardNumber(order)}
          </b>
          <span className={"cvl-bo-badge cvl-del-status cvl-del-status-" + order.status}>
            {t("delivery.statusLabel." + statusLabelKey(order))}
          </span>
        </span>
        <span className="cvl-del-card-name">{order.customer.name}</span>
        <span className="cvl-del-card-line">
          <b>{money(order.total_amount)}</b>
          <span className="cvl-bo-muted">
            {count} {t("delivery.items")}
          </span>
          {order.distance !== null && (
            <span className="cvl-bo-muted">
              {order.distance.toFixed(1)} {t("delivery.mi")}
            </span>
          )}
        </span>
        <span className="cvl-bo-muted cvl-del-card-time">{createdText(order.created_at)}</span>
      </button>
      <div className="cvl-del-card-foot">
        <FulfilmentBadge order={order} />
        {order.driver ? (
          <span className="cvl-del-driver">
            {VEHICLE_ICONS[order.driver.vehicle_type] ?? "🚲"} {order.driver.name}
          </span>
        ) : (
          offersAssignOnCard(order) && (
            <button type="button" className="cvl-bo-button cvl-bo-primary" onClick={onAssign}>
              {t("delivery.assignCourier")}
            </button>
          )
        )}
      </div>
    </article>
  );
}

function Filters({
  filters,
  onChange,
  dateNote,
}: {
  filters: OrderFilters;
  onChange: (f: OrderFilters) => void;
  dateNote: string;
}) {
  const { t } = useTranslation();
  return (
    <div className="cvl-bo-toolbar cvl-del-filters">
      <input
        className="cvl-bo-grow"
        type="search"
        aria-label={t("delivery.filters.search")}
        placeholder={t("delivery.filters.search")}
        value={filters.search}
        onChange={(e) => onChange({ ...filters, search: e.target.value })}
      />
      <label className="cvl-del-filter">
        {t("delivery.filters.source")}
        <select value={filters.source} onChange={(e) => onChange({ ...filters, source: e.target.value })}>
          <option value="all">{t("delivery.filters.allSources")}</option>
          {FILTER_SOURCES.map((s) => (
            <option key={s} value={s}>
              {SOURCE_ICONS[s]} {t("delivery.sources." + s)}
            </option>
          ))}
        </select>
      </label>
      <label className="cvl-del-filter">
        {t("delivery.filters.status")}
        <select value={filters.status} onChange={(e) => onChange({ ...filters, status: e.target.value })}>
          <option value="all">{t("delivery.filters.allStatuses")}</option>
          {SCREEN_STATUSES.map((s) => (
            <option key={s} value={s}>
              {STATUS_ICONS[s]} {t("delivery.statuses." + s)}
            </option>
          ))}
        </select>
      </label>
      <label className="cvl-del-filter">
        {t("delivery.filters.date")}
        <input
          type="date"
          value={filters.date}
          onChange={(e) => onChange({ ...filters, date: e.target.value })}
        />
      </label>
      <span className="cvl-bo-muted">{dateNote}</span>
      {hasFilters(filters) && (
        <button type="button" className="cvl-bo-button" onClick={() => onChange(NO_FILTERS)}>
          {t("delivery.filters.clear")}
        </button>
      )}
    </div>
  );
}

export default function OnlineOrdersPanel() {
  const { t } = useTranslation();
  const { tenantId } = useTenant();
  const { orders: live, refreshOrders } = useOrders(tenantId);
  const { couriers } = useCouriers(tenantId);
  const { settings } = useRestaurantSettings(tenantId);
  const update = useUpdateOrderStatus();
  const [tab, setTab] = useState<Tab>("orders");
  const [filters, setFilters] = useState<OrderFilters>(NO_FILTERS);
  const search = useDebouncedValue(filters.search, SEARCH_DELAY_MS);
  const [openId, setOpenId] = useState<string | null>(null);
  const [assignId, setAssignId] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);

  const place = restaurantPlaceOf(settings);
  const restaurant = useRestaurantPosition(place);
  const dailyReset = settings.dailyReset;

  const online = useMemo(() => {
    const mapped = live.flatMap((o) => {
      const m = mapOnlineOrder(o, couriers, restaurant);
      return m ? [m] : [];
    });
    return inBusinessDayOnly(mapped, dailyReset, settings.timezone);
  }, [live, couriers, restaurant, dailyReset, settings.timezone]);

  const writeStatus = useCallback(
    async (id: string, status: string, extra: Loose = {}) => {
      const done = await update(id, status, extra);
      if (done) refreshOrders();
      return done;
    },
    [update, refreshOrders],
  );
  // The postcode makes the restaurant's address findable by the search service.
  const searchAddress =
    place.postcode && !place.address.toUpperCase().includes(place.postcode.toUpperCase())
      ? [place.address, place.postcode].filter(Boolean).join(", ")
      : place.address;
  useDistanceFill(online, searchAddress, writeStatus);

  const shown = useMemo(
    () => online.filter((o) => matchesFilters(o, { ...filters, search })),
    [online, filters, search],
  );
  const free = availableCouriers(couriers, online);
  const opened = online.find((o) => o.id === openId) ?? null;
  const assigning = online.find((o) => o.id === assignId) ?? null;

  const dateNote =
    filters.date === ""
      ? t("delivery.filters.showingAll")
      : dailyReset?.enabled
        ? "(" +
          t("delivery.filters.auto") +
          (dailyReset.resetTime
            ? t("delivery.filters.reset", { time: dailyReset.resetTime })
            : t("delivery.filters.today")) +
          ")"
        : "";

  async function runAction(order: OnlineOrder, action: StatusAction) {
    if (action.kind === "assign") return setAssignId(order.id);
    if (action.kind === "cancel") {
      if (!window.confirm(t("delivery.actions.confirmCancel", { number: order.order_number || order.id })))
        return;
    }
    setBusy(true);
    const to = action.kind === "cancel" ? "cancelled" : action.to;
    const done = await writeStatus(order.id, to);
    setBusy(false);
    if (!done) {
      window.alert(
        t(action.kind === "cancel" ? "delivery.actions.cancelFailed" : "delivery." + action.failureKey),
      );
      return;
    }
    setOpenId(null);
  }

  async function print(order: OnlineOrder) {
    setBusy(true);
    const printed = await printOnlineOrderTickets(onlineTicketRecord(order), tenantId);
    setBusy(false);
    if (!printed) window.alert(t("delivery.dialog.printFailed"));
  }

  async function assign(order: OnlineOrder, courier: Courier) {
    const refusal = courierRefusal(order, courier, online);
    if (refusal) {
      window.alert(
        refusal.key === "driverBusy"
          ? t("delivery.assign.busy", { name: refusal.name })
          : t("delivery.assign." + refusal.key),
      );
      return;
    }
    setBusy(true);
    const eta = assignmentEstimate(order, courier);
    const done = await writeStatus(order.id, "assigned", {
      driver_id: courier.uid || courier.id,
      driver_name: courier.name,
      ...(eta ? { estimated_delivery_time: eta } : {}),
    });
    setBusy(false);
    if (!done) {
      window.alert(t("delivery.assign.failed"));
      return;
    }
    window.alert(t("delivery.assign.done", { name: courier.name, number: order.order_number || order.id }));
    setAssignId(null);
    setOpenId(null);
  }

  const circle = settings.deliveryServiceEnabled !== false ? Number(settings.deliveryCheckArea?.radius) : NaN;

  return (
    <div className="cvl-bo cvl-del" data-screen="delivery">
      <header className="cvl-del-header">
        <div>
          <h2>{t("delivery.title")}</h2>
          <p className="cvl-bo-muted">{t("delivery.subtitle")}</p>
        </div>
        <div className="cvl-del-counters">
          <div className="cvl-del-counter" data-counter="pending">
            <b>{online.filter((o) => o.status === "pending").length}</b>
            <span>{t("delivery.counters.pending")}</span>
          </div>
          <div className="cvl-del-counter" data-counter="in-transit">
            <b>{online.filter((o) => o.status === "in_transit").length}</b>
            <span>{t("delivery.counters.inTransit")}</span>
          </div>
          <div className="cvl-del-counter" data-counter="drivers">
            <b>{free.length}</b>
            <span>{t("delivery.counters.drivers")}</span>
          </div>
        </div>
      </header>
      <BackOfficeTabs
        tabs={TABS}
        current={tab}
        onChoose={setTab}
        label={(name) => t("delivery.tabs." + name)}
      />

      {tab === "orders" && (
        <>
          <Filters filters={filters} onChange={setFilters} dateNote={dateNote} />
          {shown.length === 0 ? (
            <div className="cvl-del-empty">
              <h3>{t("delivery.empty")}</h3>
            </div>
          ) : (
            <div className="cvl-del-cards">
              {shown.map((o) => (
                <OrderCard
                  key={o.id}
                  order={o}
                  onOpen={() => setOpenId(o.id)}
                  onAssign={() => setAssignId(o.id)}
                />
              ))}
            </div>
          )}
        </>
      )}
      {tab === "map" && (
        <MapTab
          orders={online}
          couriers={couriers}
          restaurant={restaurant}
          restaurantName={typeof settings.restaurantName === "string" ? settings.restaurantName : ""}
          circleMiles={Number.isFinite(circle) && circle > 0 ? circle : null}
        />
      )}
      {tab === "integrations" && <IntegrationsTab />}

      {opened && !assigning && (
        <OrderDialog
          order={opened}
          busy={busy}
          onPrint={() => void print(opened)}
          onAction={(action) => void runAction(opened, action)}
          onAssign={() => setAssignId(opened.id)}
          onClose={() => setOpenId(null)}
        />
      )}
      {assigning && (
        <CourierDialog
          order={assigning}
          couriers={free}
          busy={busy}
          onChoose={(c) => void assign(assigning, c)}
          onClose={() => setAssignId(null)}
        />
      )}
    </div>
  );
}
