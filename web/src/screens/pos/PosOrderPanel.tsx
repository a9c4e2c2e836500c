// The till's order panel: order type and table, the customer's details with
// the loyalty box, the lines, the totals and the three buttons.
import type { EligibleReward } from "../../services/loyalty/loyaltyService";
import { formatMoney } from "../../lib/round2";
import type { CartTotals } from "../../services/pricing/totals";
import { lineAmount, type PosCartLine } from "./cartLines";
import type { PosOrderType } from "./checkoutRecords";
import type { LoyaltyBoxState } from "./useLoyaltyBox";

type T = (key: string, values?: Record<string, string | number>) => string;

export interface PosCustomerFields {
  name: string;
  phone: string;
  address: string;
}

const ORDER_TYPES: readonly [PosOrderType, string][] = [
  ["dine_in", "pos.dineIn"],
  ["takeaway", "pos.takeaway"],
  ["delivery", "pos.delivery"],
];

function LoyaltyBox({
  t,
  box,
  reward,
  onReward,
}: {
  t: T;
  box: LoyaltyBoxState;
  reward: EligibleReward | null;
  onReward: (reward: EligibleReward | null) => void;
}) {
  if (!box.visible) return null;
  const { customer, preview, rewards } = box;
  const vip = customer?.vip === true || customer?.isVip === true;
  const points = rewards?.balance ?? customer?.loyaltyPoints;
  const balance = box.loading
    ? "…"
    : customer
      ? String(points ?? 0) + (vip ? t("pos.loyalty.vip") : "")
      : "—";
  const items = rewards?.items ?? [];
  return (
    <div className="cvl-pos-loyalty" aria-live="polite">
      <div>
        {t("pos.loyalty.balance")} <strong>{balance}</strong>
      </div>
      {preview?.enabled ? (
        <div>
          {t("pos.loyalty.willEarn")}:{" "}
          <strong>{t("pos.loyalty.points", { points: preview.previewPoints ?? 0 })}</strong>
        </div>
      ) : null}
      {box.lookedUp && !customer ? <div className="cvl-pos-hint">{t("pos.loyalty.noAccount")}</div> : null}
      {items.length > 0 ? (
        <label className="cvl-pos-field">
          <span>{t("pos.loyalty.redeem")}</span>
          <select
            value={reward?.id ?? ""}
            onChange={(e) => onReward(items.find((r) => r.id === e.target.value) ?? null)}
          >
            <option value="">{t("pos.loyalty.noReward")}</option>
            {items.map((r) => (
              <option key={r.id} value={r.id} disabled={!r.eligible}>
                {t("pos.loyalty.rewardOption", { title: r.title, cost: r.pointsCost }) +
                  (r.eligible ? "" : " —")}
              </option>
            ))}
          </select>
        </label>
      ) : null}
    </div>
  );
}

export function PosOrderPanel(props: {
  t: T;
  cart: readonly PosCartLine[];
  totals: CartTotals;
  showVat: boolean;
  vatRate: number;
  orderType: PosOrderType;
  tableNumber: number | string | null;
  customer: PosCustomerFields;
  loyalty: LoyaltyBoxState;
  reward: EligibleReward | null;
  printing: boolean;
  onOrderType: (type: PosOrderType) => void;
  onPickTable: () => void;
  onCustomer: (fields: Partial<PosCustomerFields>) => void;
  onReward: (reward: EligibleReward | null) => void;
  onQuantity: (lineId: string, quantity: number) => void;
  onProcessPayment: () => void;
  onClear: () => void;
  onPrint: () => void;
}) {
  const { t, cart, totals, orderType, tableNumber, customer } = props;
  const hasTable = tableNumber !== null && tableNumber !== "";
  const shownType: PosOrderType = hasTable ? "dine_in" : orderType;
  const field = (key: keyof PosCustomerFields, label: string, type = "text") => (
    <label className="cvl-pos-field">
      <span>{label}</span>
      <input
        type={type}
        name={"customer_" + key}
        value={customer[key]}
        autoComplete="off"
        onChange={(e) => props.onCustomer({ [key]: e.target.value })}
      />
    </label>
  );

  return (
    <aside className="cvl-pos-panel" aria-label={t("pos.currentOrder")}>
      <header className="cvl-pos-panel-head">
        <h2>{t("pos.currentOrder")}</h2>
        <span className="cvl-pos-count" aria-label={String(cart.length)}>
          {cart.length}
        </span>
      </header>
      <div className="cvl-pos-panel-body">
        <section className="cvl-pos-customer">
          <div className="cvl-segmented cvl-pos-types" role="group" aria-label={t("pos.orderType")}>
            {ORDER_TYPES.map(([type, key]) => (
              <button
                key={type}
                type="button"
                aria-pressed={shownType === type}
                onClick={() => props.onOrderType(type)}
              >
                {t(key)}
              </button>
            ))}
          </div>
          {shownType === "dine_in" ? (
            <div className="cvl-pos-table-line">
              {hasTable ? (
                <>
                  <strong>{t("pos.tableN", { n: String(tableNumber) })}</strong>
                  <button type="button" className="cvl-button cvl-button--ghost" onClick={props.onPickTable}>
                    {t("pos.change")}
                  </button>
                </>
              ) : (
                <button type="button" className="cvl-button" onClick={props.onPickTable}>
                  {t("pos.chooseTable")}
                </button>
              )}
            </div>
          ) : null}
          <div className="cvl-pos-fields">
            {shownType !== "dine_in" ? field("name", t("pos.customerName")) : null}
            {field("phone", t("pos.customerPhone"), "tel")}
          </div>
          <LoyaltyBox t={t} box={props.loyalty} reward={props.reward} onReward={props.onReward} />
          {shownType === "delivery" ? field("address", t("pos.customerAddress")) : null}
        </section>

        {cart.length === 0 ? (
          <p className="cvl-pos-empty">{t("pos.emptyCart")}</p>
        ) : (
          <ul className="cvl-pos-lines">
            {cart.map((line) => {
              const details = [...(line.modifications ?? []), line.notes ?? ""].filter(
                (x) => x.trim() !== "",
              );
              return (
                <li key={line.lineId} className="cvl-pos-line">
                  <div className="cvl-pos-line-name">
                    <strong>{line.product.name}</strong>
                    {details.length > 0 ? <small>{details.join(", ")}</small> : null}
                  </div>
                  <div className="cvl-stepper cvl-pos-stepper">
                    <button
                      type="button"
                      aria-label={t("pos.decrease")}
                      onClick={() => props.onQuantity(line.lineId, line.quantity - 1)}
                    >
                      −
                    </button>
                    <span className="cvl-stepper-value">{line.quantity}</span>
                    <button
                      type="button"
                      aria-label={t("pos.increase")}
                      onClick={() => props.onQuantity(line.lineId, line.quantity + 1)}
                    >
                      +
                    </button>
                  </div>
                  <span className="cvl-pos-line-amount">{formatMoney(lineAmount(line))}</span>
                  <button
                    type="button"
                    className="cvl-pos-bin"
                    aria-label={t("pos.remove")}
                    onClick={() => props.onQuantity(line.lineId, 0)}
                  >
                    🗑
                  </button>
                </li>
              );
            })}
          </ul>
        )}
      </div>

      <footer className="cvl-pos-panel-foot">
        <dl className="cvl-pos-totals">
          <dt>{t("pos.subtotal")}</dt>
          <dd>{formatMoney(totals.subtotal)}</dd>
          {totals.campaignDiscount > 0 ? (
            <>
              <dt>{t("pos.campaignDiscount")}</dt>
              <dd className="cvl-pos-discount">-{formatMoney(totals.campaignDiscount)}</dd>
            </>
          ) : null}
          {props.showVat ? (
            <>
              <dt>{t("pos.tax", { rate: props.vatRate })}</dt>
              <dd>{formatMoney(totals.tax)}</dd>
            </>
          ) : null}
          <dt className="cvl-pos-total">{t("pos.total")}</dt>
          <dd className="cvl-pos-total">{formatMoney(totals.total)}</dd>
        </dl>
        <div className="cvl-pos-actions">
          <button
            type="button"
            className="cvl-button cvl-button--primary cvl-pos-pay"
            onClick={props.onProcessPayment}
          >
            {t("pos.processPayment")}
          </button>
          <button type="button" className="cvl-button" onClick={props.onClear}>
            {t("pos.clearCart")}
          </button>
          <button type="button" className="cvl-button" disabled={props.printing} onClick={props.onPrint}>
            {props.printing ? t("pos.loading") : t("pos.print")}
          </button>
        </div>
      </footer>
    </aside>
  );
}
