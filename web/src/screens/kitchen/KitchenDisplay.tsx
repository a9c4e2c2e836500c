import { useEffect, useState } from "react";
import { useTranslation } from "../../i18n/useTranslation";
import { getFulfilment } from "../../services/service-day/businessDay";
import { useKitchenOpen } from "../../services/service-day/kitchenOpen";
import { useTenant } from "../../services/tenant/tenantContext";
import {
  elapsedSince,
  isRemoval,
  orderNote,
  sampleItemName,
  statusOf,
  ticketNumber,
  type Elapsed,
  type KitchenOrder,
} from "./kitchenRules";
import { useKitchenBoard, type KitchenNotify } from "./useKitchenBoard";
import "./kitchen.css";
import { orderSourceText } from "../../i18n/translateKnown";

type Rec = Record<string, unknown>;
type T = (key: string, values?: Record<string, string | number>) => string;

const STAFF_SERVED_SOURCES = ["mobile", "waiter", "staff"];

function elapsedText(t: T, e: Elapsed): string {
  switch (e.kind) {
    case "unknown":
      return t("kitchen.time.unknown");
    case "invalid":
      return t("kitchen.time.invalidDate");
    case "justNow":
      return t("kitchen.time.justNow");
    case "minutes":
      return t("kitchen.time.minutesAgo", { m: e.m });
    case "hoursMinutes":
      return t("kitchen.time.hoursMinutesAgo", { h: e.h, m: e.m });
    case "hours":
      return t("kitchen.time.hoursAgo", { h: e.h });
    case "days":
      return t("kitchen.time.daysAgo", { d: e.d });
    default:
      return t("kitchen.time.cannotCalculate");
  }
}

// Made once: every card formats its time on every render, and a formatter
// made per call (what toLocaleTimeString does in the station's web view) is
// a heavy native object the page's collector sees late, so a full board
// grew the web process by hundreds of megabytes.
const TIME_FORMAT = new Intl.DateTimeFormat("en-GB", {
  hour: "numeric",
  minute: "2-digit",
  second: "2-digit",
  hour12: true,
});
const DATE_FORMAT = new Intl.DateTimeFormat("en-GB");

function createdText(t: T, value: unknown): string {
  if (value === undefined || value === null || value === "") return t("kitchen.time.unknown");
  const d = new Date(value as string);
  if (!Number.isFinite(d.getTime())) return t("kitchen.time.invalid");
  return `${TIME_FORMAT.format(d)} · ${DATE_FORMAT.format(d)}`;
}

/** Columns by the screen's width: one on a narrow tablet, four on a wide kitchen monitor. */
function useColumns(): number {
  const pick = () => {
    const w = typeof window === "undefined" ? 1280 : window.innerWidth;
    return w >= 1600 ? 4 : w >= 1200 ? 3 : w >= 760 ? 2 : 1;
  };
  const [columns, setColumns] = useState(pick);
  useEffect(() => {
    const onResize = () => setColumns(pick());
    window.addEventListener("resize", onResize);
    return () => window.removeEventListener("resize", onResize);
  }, []);
  return columns;
}

/** Re-renders every 30 s so the elapsed times move on. */
function useMinuteTick(): Date {
  const [now, setNow] = useState(() => new Date());
  useEffect(() => {
    const id = setInterval(() => setNow(new Date()), 30000);
    return () => clearInterval(id);
  }, []);
  return now;
}

function ItemRow({ item, t }: { item: Rec; t: T }) {
  const name =
    (typeof item.product_name === "string" && item.product_name) ||
    sampleItemName(item.product_id) ||
    `${t("kitchen.card.itemNumber")}${String(item.product_id ?? "")}`;
  const mods = Array.isArray(item.modifications) ? (item.modifications as unknown[]).map(String) : [];
  const pizza = Array.isArray(item.pizza_ingredients) ? (item.pizza_ingredients as Rec[]) : [];
  const customised = Array.isArray(item.customized_inventory_items)
    ? (item.customized_inventory_items as Rec[])
    : [];
  const added =
    pizza.length > 0
      ? pizza.map((p) => ({ name: String(p.name ?? ""), price: Number(p.price) || 0 }))
      : customised.map((c) => ({
          name: String(c.inventory_item_name ?? ""),
          price: Number(c.customization_price) || 0,
        }));
  const removed = Array.isArray(item.removed_inventory_items) ? (item.removed_inventory_items as Rec[]) : [];
  return (
    <li className="cvl-kds-item">
      <div className="cvl-kds-item-line">
        <span className="cvl-kds-item-name">{name}</span>
        <span className="cvl-kds-qty">
          {t("kitchen.card.qty")} {String(item.quantity ?? 1)}
        </span>
      </div>
      {typeof item.notes === "string" && item.notes !== "" && (
        <div className="cvl-kds-item-note">
          📝 {t("kitchen.card.note")}: {item.notes}
        </div>
      )}
      {mods.length > 0 ? (
        <div className="cvl-kds-chips">
          <span className="cvl-kds-chips-label">{t("kitchen.card.customizations")}</span>
          {mods.map((m, i) => (
            <span
              key={i}
              className={
                isRemoval(m) ? "cvl-kds-chip cvl-kds-chip--remove" : "cvl-kds-chip cvl-kds-chip--add"
              }
            >
              {isRemoval(m) ? "❌" : "➕"} {m}
            </span>
          ))}
        </div>
      ) : (
        <>
          {added.length > 0 && (
            <div className="cvl-kds-chips">
              <span className="cvl-kds-chips-label">{t("kitchen.card.addedIngredients")}</span>
              {added.map((a, i) => (
                <span key={i} className="cvl-kds-chip cvl-kds-chip--add">
                  ➕ {a.name}
                  {a.price > 0 ? ` (+£${a.price.toFixed(2)})` : ""}
                </span>
              ))}
            </div>
          )}
          {removed.length > 0 && (
            <div className="cvl-kds-chips">
              <span className="cvl-kds-chips-label">{t("kitchen.card.customizations")}</span>
              {removed.map((r, i) => (
                <span key={i} className="cvl-kds-chip cvl-kds-chip--remove">
                  ❌ {t("kitchen.card.remove")}: {String(r.inventory_item_name ?? "")}
                </span>
              ))}
            </div>
          )}
        </>
      )}
    </li>
  );
}

interface CardProps {
  order: KitchenOrder;
  t: T;
  now: Date;
  edited: boolean;
  ringing: boolean;
  onStatus: (id: string, status: string) => void;
  onCancel: (id: string) => void;
  onStopAlarm: () => void;
}

function OrderCard({ order, t, now, edited, ringing, onStatus, onCancel, onStopAlarm }: CardProps) {
  const status = statusOf(order);
  const id = String(order.id);
  const source = typeof order.source === "string" ? order.source : "";
  const fulfilment = getFulfilment(order as Parameters<typeof getFulfilment>[0]);
  const note = orderNote(order);
  const items = Array.isArray(order.items) ? (order.items as Rec[]) : [];
  const table = order.table_number;
  return (
    <article
      className={`cvl-kds-card cvl-kds-card--${status}${edited ? " cvl-kds-card--edited" : ""}`}
      data-order-id={id}
    >
      <header className="cvl-kds-card-head">
        <div className="cvl-kds-card-title">
          <strong className="cvl-kds-number">{ticketNumber(order)}</strong>
          {edited && <span className="cvl-kds-updated">{t("kitchen.card.updated")}</span>}
          <span className={`cvl-kds-badge cvl-kds-badge--${status}`}>{t(`kitchen.status.${status}`)}</span>
        </div>
        <div className="cvl-kds-tags">
          {table !== undefined && table !== null && table !== "" && table !== 0 && (
            <span className="cvl-kds-tag">
              🪑 {t("kitchen.card.table")} {String(table)}
            </span>
          )}
          {source && <span className="cvl-kds-tag">{orderSourceText(t, source).toUpperCase()}</span>}
          {Boolean(order.customer_address) && fulfilment === "delivery" && (
            <span className="cvl-kds-tag">🚚 {t("kitchen.card.delivery")}</span>
          )}
          {Boolean(order.order_type) && fulfilment === "collection" && (
            <span className="cvl-kds-tag">🏪 {t("kitchen.card.collection")}</span>
          )}
        </div>
        <div className="cvl-kds-times">
          <span>{createdText(t, order.created_at)}</span>
          <span className="cvl-kds-elapsed">{elapsedText(t, elapsedSince(order.created_at, now))}</span>
        </div>
      </header>
      {note && (
        <div className="cvl-kds-note">
          <span className="cvl-kds-chips-label">{t("kitchen.card.note")}</span> {note}
        </div>
      )}
      <div className="cvl-kds-items-label">{t("kitchen.card.items")}</div>
      <ul className="cvl-kds-items">
        {items.map((item, i) => (
          <ItemRow key={i} item={item} t={t} />
        ))}
      </ul>
      {status === "ready" && STAFF_SERVED_SOURCES.includes(source.toLowerCase()) && (
        <div className="cvl-kds-staff-note">{t("kitchen.card.staffWillServe")}</div>
      )}
      <footer className="cvl-kds-actions">
        {ringing && (
          <button type="button" className="cvl-kds-btn cvl-kds-btn--alarm" onClick={onStopAlarm}>
            {t("kitchen.actions.stopAlarm")}
          </button>
        )}
        {status === "pending" && (
          <>
            <button
              type="button"
              className="cvl-kds-btn cvl-kds-btn--go"
              onClick={() => onStatus(id, "preparing")}
            >
              {t("kitchen.actions.startPreparing")}
            </button>
            <button type="button" className="cvl-kds-btn cvl-kds-btn--cancel" onClick={() => onCancel(id)}>
              {t("kitchen.actions.cancelOrder")}
            </button>
          </>
        )}
        {status === "preparing" && (
          <>
            <button
              type="button"
              className="cvl-kds-btn cvl-kds-btn--ready"
              onClick={() => onStatus(id, "ready")}
            >
              {t("kitchen.actions.readyServe")}
            </button>
            <button type="button" className="cvl-kds-btn cvl-kds-btn--cancel" onClick={() => onCancel(id)}>
              ❌ {t("kitchen.actions.cancel")}
            </button>
          </>
        )}
        {status === "ready" && (
          <>
            <button
              type="button"
              className="cvl-kds-btn cvl-kds-btn--served"
              onClick={() => onStatus(id, "served")}
            >
              {t("kitchen.actions.markServed")}
            </button>
            <button type="button" className="cvl-kds-btn cvl-kds-btn--cancel" onClick={() => onCancel(id)}>
              {t("kitchen.actions.cancelOrder")}
            </button>
          </>
        )}
      </footer>
    </article>
  );
}

export default function KitchenDisplay({ onNotification }: { onNotification?: KitchenNotify }) {
  const { t } = useTranslation();
  const { tenantId } = useTenant();
  const notify: KitchenNotify = onNotification ?? (() => undefined);
  const board = useKitchenBoard(tenantId, notify, t);
  const kitchen = useKitchenOpen(tenantId);
  const columns = useColumns();
  const now = useMinuteTick();

  const toggle = () => {
    kitchen.toggleKitchenOpen().catch(() => notify(t("kitchen.toast.kitchenSaveFailed"), "error"));
  };

  if (board.loading && board.orders.length === 0) {
    return <div className="cvl-kds-loading">{t("kitchen.loading")}</div>;
  }
  const open = kitchen.isKitchenOpen;
  return (
    <div className="cvl-kds">
      <header className="cvl-kds-header">
        <div>
          <h1>{t("kitchen.title")}</h1>
          <p className="cvl-kds-subtitle">{t("kitchen.subtitle")}</p>
          <p className="cvl-kds-state">
            <span className={open ? "cvl-kds-dot cvl-kds-dot--open" : "cvl-kds-dot cvl-kds-dot--closed"} />
            {open ? t("kitchen.header.kitchenOpen") : t("kitchen.header.kitchenClosed")}
            {" • "}
            {t("kitchen.header.showingAll")}
          </p>
        </div>
        <div className="cvl-kds-header-side">
          <button
            type="button"
            className={open ? "cvl-kds-btn cvl-kds-btn--cancel" : "cvl-kds-btn cvl-kds-btn--go"}
            onClick={toggle}
          >
            {open ? t("kitchen.header.closeKitchen") : t("kitchen.header.openKitchen")}
          </button>
          <div className="cvl-kds-count">
            <strong>{board.orders.length}</strong> {t("kitchen.header.orders")}
          </div>
          <span className={open ? "cvl-kds-pill cvl-kds-pill--open" : "cvl-kds-pill cvl-kds-pill--closed"}>
            {open ? t("kitchen.header.open") : t("kitchen.header.closed")}
          </span>
        </div>
      </header>
      {board.orders.length === 0 ? (
        <div className="cvl-kds-empty">
          <h2>{t("kitchen.empty.title")}</h2>
          <p>{t("kitchen.empty.body")}</p>
        </div>
      ) : (
        <div className="cvl-kds-grid" style={{ gridTemplateColumns: `repeat(${columns}, minmax(0, 1fr))` }}>
          {board.orders.map((order) => (
            <OrderCard
              key={String(order.id)}
              order={order}
              t={t}
              now={now}
              edited={board.editedIds.has(String(order.id))}
              ringing={board.alarmOrder === String(order.id)}
              onStatus={(id, s) => void board.changeStatus(id, s)}
              onCancel={(id) => void board.cancelOrder(id)}
              onStopAlarm={board.stopAlarmNow}
            />
          ))}
        </div>
      )}
    </div>
  );
}
