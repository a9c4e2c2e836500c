// The kiosk's order panel: order type, customer or table, the lines and the totals.
import type { Translation } from "../../i18n/useTranslation";
import { formatMoney, round2 } from "../../lib/round2";
import type { CartTotals } from "../../services/pricing/totals";
import { itemCount, type KioskCartLine } from "./kioskCart";
import type { KioskOrderType } from "./kioskOrder";

export interface KioskOrderPanelProps {
  t: Translation["t"];
  cart: readonly KioskCartLine[];
  totals: CartTotals;
  showVat: boolean;
  vatRate: number;
  orderType: KioskOrderType;
  onOrderType: (type: KioskOrderType) => void;
  customerName: string;
  customerPhone: string;
  onCustomerName: (v: string) => void;
  onCustomerPhone: (v: string) => void;
  tableNumber: number | null;
  onPickTable: () => void;
  onChangeQuantity: (productId: string, delta: number) => void;
  onRemove: (productId: string) => void;
  onCheckout: () => void;
}

export function KioskOrderPanel(p: KioskOrderPanelProps) {
  const { t } = p;
  return (
    <aside className="cvl-kiosk-panel" aria-label={t("kiosk.currentOrder")}>
      {/* The order scrolls; its totals and "Checkout" stay below it, never over it. */}
      <div className="cvl-kiosk-panel-body">
        <h2 className="cvl-kiosk-panel-title">{t("kiosk.currentOrder")}</h2>
        <div className="cvl-kiosk-type" role="group">
          {(["takeaway", "dine_in"] as const).map((type) => (
            <button
              key={type}
              type="button"
              className="cvl-kiosk-type-button"
              aria-pressed={p.orderType === type}
              onClick={() => p.onOrderType(type)}
            >
              {t(type === "takeaway" ? "kiosk.takeaway" : "kiosk.dineIn")}
            </button>
          ))}
        </div>

        {p.orderType === "takeaway" ? (
          <div className="cvl-kiosk-fields">
            <label className="cvl-kiosk-field">
              <span>{t("kiosk.name")}</span>
              <input
                name="customerName"
                value={p.customerName}
                placeholder={t("kiosk.namePlaceholder")}
                autoComplete="off"
                onChange={(e) => p.onCustomerName(e.target.value)}
              />
            </label>
            <label className="cvl-kiosk-field">
              <span>{t("kiosk.phone")}</span>
              <input
                name="customerPhone"
                type="tel"
                value={p.customerPhone}
                placeholder={t("kiosk.phonePlaceholder")}
                autoComplete="off"
                onChange={(e) => p.onCustomerPhone(e.target.value)}
              />
            </label>
          </div>
        ) : (
          <div className="cvl-kiosk-fields">
            <span className="cvl-kiosk-label">{t("kiosk.selectTable")}</span>
            <button type="button" className="cvl-kiosk-table-button" onClick={p.onPickTable}>
              {p.tableNumber === null
                ? t("kiosk.clickToSelectTable")
                : t("kiosk.tableN", { n: p.tableNumber })}
            </button>
            {p.tableNumber !== null && (
              <span className="cvl-kiosk-note">{t("kiosk.selectedTable", { n: p.tableNumber })}</span>
            )}
          </div>
        )}

        {p.cart.length === 0 ? (
          <div className="cvl-kiosk-empty">
            <span aria-hidden="true">🛒</span>
            <strong>{t("kiosk.cartEmpty")}</strong>
            <span>{t("kiosk.cartEmptyHint")}</span>
          </div>
        ) : (
          <>
            <h3 className="cvl-kiosk-items-title">{t("kiosk.orderItems", { count: itemCount(p.cart) })}</h3>
            <ul className="cvl-kiosk-lines">
              {p.cart.map((line, index) => (
                <li key={index} className="cvl-kiosk-line">
                  <div className="cvl-kiosk-line-head">
                    <div>
                      <strong>{line.name}</strong>
                      <span className="cvl-kiosk-note">
                        {line.product.category ?? line.product.category_name ?? ""} ·{" "}
                        {formatMoney(line.price)} {t("kiosk.each")}
                      </span>
                    </div>
                    <button
                      type="button"
                      className="cvl-kiosk-remove"
                      aria-label={t("kiosk.removeItem")}
                      title={t("kiosk.removeItem")}
                      onClick={() => p.onRemove(line.product.id)}
                    >
                      ✕
                    </button>
                  </div>
                  {(line.modifications.length > 0 || line.pizza_ingredients.length > 0) && (
                    <ul className="cvl-kiosk-mods">
                      {line.modifications.map((m, i) => (
                        <li key={"m" + i}>• {m}</li>
                      ))}
                      {line.pizza_ingredients.map((ing, i) => (
                        <li key={"i" + i}>• {ing.name}</li>
                      ))}
                    </ul>
                  )}
                  <div className="cvl-kiosk-line-foot">
                    <div className="cvl-kiosk-stepper">
                      <button
                        type="button"
                        aria-label="−"
                        onClick={() => p.onChangeQuantity(line.product.id, -1)}
                      >
                        −
                      </button>
                      <span>{line.quantity}</span>
                      <button
                        type="button"
                        aria-label="+"
                        onClick={() => p.onChangeQuantity(line.product.id, 1)}
                      >
                        +
                      </button>
                    </div>
                    <strong>{formatMoney(round2(line.price * line.quantity))}</strong>
                  </div>
                </li>
              ))}
            </ul>
          </>
        )}
      </div>
      <div className="cvl-kiosk-panel-foot">
        <dl className="cvl-kiosk-totals">
          <div>
            <dt>{t("kiosk.subtotal")}</dt>
            <dd>{formatMoney(p.totals.subtotal)}</dd>
          </div>
          {p.totals.campaignDiscount > 0 && (
            <div className="cvl-kiosk-discount">
              <dt>🎉 {t("kiosk.campaignDiscount")}</dt>
              <dd>−{formatMoney(p.totals.campaignDiscount)}</dd>
            </div>
          )}
          {p.showVat && (
            <div>
              <dt>{t("kiosk.tax", { rate: p.vatRate })}</dt>
              <dd>{formatMoney(p.totals.tax)}</dd>
            </div>
          )}
          <div className="cvl-kiosk-grand">
            <dt>{t("kiosk.total")}</dt>
            <dd>{formatMoney(p.totals.total)}</dd>
          </div>
        </dl>
        <button
          type="button"
          className="cvl-button cvl-button--primary cvl-kiosk-checkout"
          disabled={p.cart.length === 0}
          onClick={p.onCheckout}
        >
          {t("kiosk.checkout")}
        </button>
      </div>
    </aside>
  );
}
