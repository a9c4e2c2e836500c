// A table's order (or its open orders seen as one) with the info receipt,
// the payment and the visit QR reprint.
import { numberOf, textOf } from "../../lib/jsonValues";
import { useTranslation } from "../../i18n/useTranslation";
import type { AppOrder } from "../../services/orders/mapCloudOrder";
import { formatMoney } from "../../lib/round2";
import { printReceipt } from "../../services/printing/printReceipt";
import { isPaidOrder } from "../../services/tables";
import { TablesModal } from "./TablesModal";
import { infoReceipt, orderCampaigns } from "./tablesRules";

/** A line's modifications, split before each "Add:" or "Remove:" and joined by blanks. */
function modificationText(list: readonly string[]): string {
  return list
    .join(" ")
    .split(/(?=Add:|Remove:)/)
    .map((s) => s.trim())
    .filter(Boolean)
    .join(" ");
}

export function OrderViewDialog({
  tenantId,
  tableNumber,
  order,
  qrMode,
  onPay,
  onClose,
}: {
  tenantId: string;
  tableNumber: number;
  order: AppOrder;
  qrMode: string;
  onPay: () => void;
  onClose: () => void;
}) {
  const { t } = useTranslation();
  const paid = isPaidOrder(order);
  const campaigns = orderCampaigns(order) as Record<string, unknown>[];
  const when = new Date(textOf(order.created_at));

  const printInfo = async () => {
    const done = await printReceipt(infoReceipt(order), tenantId, { force: true });
    window.alert(t(done ? "tables.view.infoPrinted" : "tables.view.infoFailed"));
  };
  const reprintQr = async () => {
    const done = await printReceipt(order, tenantId, { force: true, rotateVisitToken: true });
    window.alert(t(done ? "tables.view.qrSent" : "tables.view.qrFailed"));
  };

  return (
    <TablesModal
      title={t("tables.view.title", { n: tableNumber })}
      onClose={onClose}
      footer={
        <>
          <button type="button" className="cvl-button cvl-button--ghost" onClick={() => void printInfo()}>
            🖨️ {t("tables.view.printInfo")}
          </button>
          {!paid ? (
            <button type="button" className="cvl-button cvl-button--primary" onClick={onPay}>
              💳 {t("tables.processPayment")}
            </button>
          ) : null}
          {paid && qrMode === "corvella" ? (
            <button type="button" className="cvl-button cvl-button--ghost" onClick={() => void reprintQr()}>
              {t("tables.view.reprintQr")}
            </button>
          ) : null}
        </>
      }
    >
      <p>
        <strong>{textOf(order.customer_name) || t("tables.walkIn")}</strong>
        {textOf(order.customer_phone) ? " · " + textOf(order.customer_phone) : ""}
        {Number.isFinite(when.getTime())
          ? " · " + when.toLocaleTimeString("en-GB", { hour: "2-digit", minute: "2-digit" })
          : ""}
      </p>
      <ul className="cvl-tables-items">
        {order.items.map((item, i) => {
          const price = numberOf(item.unit_price) ?? 0;
          const qty = numberOf(item.quantity) ?? 1;
          return (
            <li key={i}>
              <div>
                <strong>{textOf(item.product_name ?? item.name)}</strong>
                {item.modifications.length > 0 ? <small>{modificationText(item.modifications)}</small> : null}
                {item.notes ? <small>📝 {textOf(item.notes)}</small> : null}
              </div>
              <span>
                {formatMoney(price)} × {qty}
              </span>
              <strong>{formatMoney(numberOf(item.line_total) ?? price * qty)}</strong>
            </li>
          );
        })}
      </ul>
      {campaigns.length > 0 ? (
        <div className="cvl-tables-campaigns">
          <h4>{t("tables.view.appliedCampaigns")}</h4>
          {campaigns.map((c, i) => (
            <p key={i}>
              {textOf(c.name)}: -{formatMoney(numberOf(c.discountAmount ?? c.discount_amount) ?? 0)}
            </p>
          ))}
        </div>
      ) : null}
      <p className="cvl-tables-total">
        {t("tables.view.totalAmount")} {formatMoney(numberOf(order.total_amount) ?? 0)}
      </p>
      {paid ? (
        <dl className="cvl-tables-figures">
          <dt>{t("tables.view.paymentStatus")}</dt>
          <dd>✓ {t("tables.view.paid")}</dd>
          <dt>{t("tables.view.paymentMethod")}</dt>
          <dd>{textOf(order.payment_method)}</dd>
          <dt>{t("tables.view.paidAt")}</dt>
          <dd>{textOf(order.payment_completed_at)}</dd>
        </dl>
      ) : null}
    </TablesModal>
  );
}
