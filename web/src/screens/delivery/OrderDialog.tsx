// The order dialog: the order in full, printing, and its status actions.
import { useTranslation } from "../../i18n/useTranslation";
import { createdText, etaText, money } from "./format";
import {
  canTakeCourier,
  cardNumber,
  fulfilmentOf,
  isPlatformSource,
  PLATFORM_NAMES,
  SOURCE_ICONS,
  statusActions,
  statusLabelKey,
  VEHICLE_ICONS,
  type OnlineOrder,
  type StatusAction,
} from "./onlineOrders";

export function FulfilmentBadge({ order }: { order: OnlineOrder }) {
  const { t } = useTranslation();
  const collection = fulfilmentOf(order) === "collection";
  return (
    <span className={"cvl-bo-badge cvl-del-badge-" + (collection ? "collection" : "delivery")}>
      {collection ? "🏪 " + t("delivery.collection") : "🚚 " + t("delivery.delivery")}
    </span>
  );
}

export interface OrderDialogProps {
  order: OnlineOrder;
  busy: boolean;
  onPrint: () => void;
  onAction: (action: StatusAction) => void;
  onAssign: () => void;
  onClose: () => void;
}

export function OrderDialog({ order, busy, onPrint, onAction, onAssign, onClose }: OrderDialogProps) {
  const { t } = useTranslation();
  const number = cardNumber(order);
  const platform = isPlatformSource(order.source) && fulfilmentOf(order) === "delivery";
  const actions = statusActions(order);
  const offerAssign =
    canTakeCourier(order) &&
    !order.driver &&
    order.status !== "delivered" &&
    order.status !== "cancelled" &&
    !actions.some((a) => a.kind === "assign");
  const sameTotal = Math.abs(order.subtotal - order.total_amount) < 0.005;
  return (
    <div className="cvl-bo-overlay" role="dialog" aria-label={t("delivery.dialog.title", { number })}>
      <div className="cvl-bo-dialog cvl-del-dialog">
        <div className="cvl-del-dialog-head">
          <h2>{t("delivery.dialog.title", { number })}</h2>
          <button type="button" className="cvl-bo-button" onClick={onPrint} disabled={busy}>
            🖨️ {t("delivery.dialog.print")}
          </button>
        </div>
        <div className="cvl-bo-row cvl-del-tags">
          <span className={"cvl-bo-badge cvl-del-status cvl-del-status-" + order.status}>
            {t("delivery.statusLabel." + statusLabelKey(order))}
          </span>
          <span className="cvl-bo-badge">
            {SOURCE_ICONS[order.source] ?? "🌐"} {t("delivery.sources." + order.source)}
          </span>
          <FulfilmentBadge order={order} />
        </div>

        <section className="cvl-del-block">
          <h3>{t("delivery.dialog.customer")}</h3>
          <div>
            <b>{t("delivery.dialog.name")}</b> {order.customer.name}
          </div>
          <div>
            <b>{t("delivery.dialog.phone")}</b> {order.customer.phone}
          </div>
          {order.customer.email !== "" && (
            <div>
              <b>{t("delivery.dialog.email")}</b> {order.customer.email}
            </div>
          )}
          <div>
            <b>{t("delivery.dialog.address")}</b> {order.customer.address}
          </div>
          {order.notes !== "" && (
            <div className="cvl-del-notes">
              <b>{t("delivery.dialog.orderNotes")}</b> {order.notes}
            </div>
          )}
        </section>

        <section className="cvl-del-block">
          <h3>{t("delivery.dialog.items")}</h3>
          {order.items.map((item, i) => (
            <div key={i} className="cvl-del-item">
              <div className="cvl-del-item-main">
                <b>{item.product_name}</b>
                <span>{money(item.line_total)}</span>
              </div>
              <div className="cvl-bo-muted">
                {t("delivery.dialog.quantity")} {item.quantity} × {money(item.price)}
              </div>
              {item.notes !== "" && <div className="cvl-del-notes">📝 {item.notes}</div>}
              {item.modifications.map((m, j) =>
                typeof m === "string" ? (
                  <div key={j} className="cvl-bo-muted">
                    🔧 {m}
                  </div>
                ) : m.type === "add" && (m.price ?? 0) > 0 ? (
                  <div key={j} className="cvl-bo-muted">
                    + {m.name} +{money(m.price ?? 0)}
                  </div>
                ) : (
                  <div key={j} className="cvl-bo-muted">
                    - {m.name} {t("delivery.dialog.free")}
                  </div>
                ),
              )}
            </div>
          ))}
          {order.appliedCampaigns.length > 0
            ? order.appliedCampaigns.map((c, i) => (
                <div key={i} className="cvl-del-item-main cvl-del-campaign">
                  <span>{c.name}</span>
                  <span>-{money(c.amount)}</span>
                </div>
              ))
            : order.campaignDiscount > 0 && (
                <div className="cvl-del-item-main cvl-del-campaign">
                  <span>{t("delivery.dialog.campaignDiscount")}</span>
                  <span>-{money(order.campaignDiscount)}</span>
                </div>
              )}
          <div className="cvl-del-totals">
            {!sameTotal && (
              <>
                <div className="cvl-del-item-main">
                  <span>{t("delivery.dialog.subtotal")}</span>
                  <span>{money(order.subtotal)}</span>
                </div>
                <div className="cvl-del-item-main">
                  <span>{t("delivery.dialog.campaignDiscount")}</span>
                  <span>-{money(Math.max(0, order.subtotal - order.total_amount))}</span>
                </div>
              </>
            )}
            <div className="cvl-del-item-main cvl-del-total">
              <span>{t("delivery.dialog.total")}</span>
              <span>{money(order.total_amount)}</span>
            </div>
          </div>
        </section>

        <section className="cvl-del-block cvl-bo-muted">
          {order.distance !== null && (
            <div>
              📍 {order.distance.toFixed(1)} {t("delivery.miles")}
            </div>
          )}
          {order.estimated_delivery_time !== "" && (
            <div>
              {t("delivery.dialog.eta")} {etaText(order.estimated_delivery_time)}
            </div>
          )}
          <div>
            {t("delivery.dialog.created")} {createdText(order.created_at)}
          </div>
          {order.driver && (
            <div className="cvl-del-driver">
              {VEHICLE_ICONS[order.driver.vehicle_type] ?? "🚲"} {order.driver.name} · {order.driver.phone}
            </div>
          )}
        </section>

        {platform && (
          <p className="cvl-bo-warning">
            {t("delivery.dialog.platformCourier", { platform: PLATFORM_NAMES[order.source] ?? "" })}
          </p>
        )}
        <div className="cvl-bo-row cvl-del-actions">
          {actions.map((action) =>
            action.kind === "cancel" ? (
              <button
                key={action.key}
                type="button"
                className="cvl-bo-button cvl-del-danger"
                disabled={busy}
                onClick={() => onAction(action)}
              >
                {t("delivery.actions.cancel")}
              </button>
            ) : action.kind === "assign" ? (
              <button
                key={action.key}
                type="button"
                className="cvl-bo-button cvl-bo-primary"
                disabled={busy}
                onClick={onAssign}
              >
                {t("delivery.actions.assignFirst")}
              </button>
            ) : (
              <button
                key={action.key}
                type="button"
                className="cvl-bo-button cvl-bo-primary"
                disabled={busy}
                onClick={() => onAction(action)}
              >
                {t("delivery.actions." + action.key)}
              </button>
            ),
          )}
          {offerAssign && (
            <button type="button" className="cvl-bo-button" disabled={busy} onClick={onAssign}>
              {t("delivery.assignCourier")}
            </button>
          )}
          <button type="button" className="cvl-bo-button" onClick={onClose}>
            {t("delivery.close")}
          </button>
        </div>
      </div>
    </div>
  );
}
