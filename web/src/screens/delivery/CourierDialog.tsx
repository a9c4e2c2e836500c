// Choosing a restaurant courier for an order.
import type { Courier } from "../../services/catalogue/couriers";
import { textOf } from "../../lib/jsonValues";
import { useTranslation } from "../../i18n/useTranslation";
import { money } from "./format";
import { VEHICLE_ICONS, type OnlineOrder } from "./onlineOrders";

export interface CourierDialogProps {
  order: OnlineOrder;
  couriers: Courier[];
  busy: boolean;
  onChoose: (courier: Courier) => void;
  onClose: () => void;
}

export function CourierDialog({ order, couriers, busy, onChoose, onClose }: CourierDialogProps) {
  const { t } = useTranslation();
  const title = t("delivery.assign.title", { id: order.id.slice(-8) });
  return (
    <div className="cvl-bo-overlay" role="dialog" aria-label={title}>
      <div className="cvl-bo-dialog cvl-del-dialog">
        <h2>{title}</h2>
        <p className="cvl-bo-muted">
          {order.customer.name} · {money(order.total_amount)} ·{" "}
          {order.distance !== null ? order.distance.toFixed(1) + " " + t("delivery.miles") : "N/A"}
        </p>
        {couriers.length === 0 ? (
          <div className="cvl-del-empty">
            <h3>{t("delivery.assign.none")}</h3>
            <p>{t("delivery.assign.allBusy")}</p>
          </div>
        ) : (
          <div className="cvl-del-couriers">
            {couriers.map((c) => (
              <button
                key={c.id}
                type="button"
                className="cvl-del-courier"
                disabled={busy}
                onClick={() => onChoose(c)}
              >
                <span className="cvl-del-courier-icon">{VEHICLE_ICONS[c.vehicle_type] ?? "🚲"}</span>
                <span className="cvl-del-courier-main">
                  <b>{c.name}</b>
                  <span className="cvl-bo-muted">{textOf(c.phone)}</span>
                </span>
                <span className="cvl-del-courier-side">
                  <span className="cvl-bo-badge cvl-del-available">{t("delivery.assign.available")}</span>
                  <span>
                    ⭐ {textOf(c.rating, "–")} · {textOf(c.total_deliveries, "0")}{" "}
                    {t("delivery.assign.trips")}
                  </span>
                </span>
              </button>
            ))}
          </div>
        )}
        <div className="cvl-bo-row">
          <button type="button" className="cvl-bo-button" onClick={onClose}>
            {t("delivery.close")}
          </button>
        </div>
      </div>
    </div>
  );
}
