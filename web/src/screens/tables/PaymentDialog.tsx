// Paying a table's open orders by one method or split by amount.
import { useState } from "react";
import { useTranslation } from "../../i18n/useTranslation";
import type { AppOrder } from "../../services/orders/mapCloudOrder";
import { formatMoney } from "../../lib/round2";
import { SplitTenderEditor } from "../../services/pricing/SplitTenderEditor";
import type { LegSummary, PaymentMethod } from "../../services/pricing/splitTender";
import { TablesModal } from "./TablesModal";
import { billFigures, settlementFromSplit, type Settlement } from "./tablesRules";

const METHODS: { id: PaymentMethod; icon: string; key: string }[] = [
  { id: "cash", icon: "💵", key: "pricing.split.cash" },
  { id: "card", icon: "💳", key: "pricing.split.card" },
  { id: "digital", icon: "📱", key: "pricing.split.digital" },
];

export function PaymentDialog({
  tableNumber,
  orders,
  onSettle,
  onClose,
}: {
  tableNumber: number;
  orders: AppOrder[];
  /** Answers false when a payment was not recorded (the cashier was told which). */
  onSettle: (settlement: Settlement) => Promise<boolean>;
  onClose: () => void;
}) {
  const { t } = useTranslation();
  const figures = billFigures(orders);
  const [split, setSplit] = useState(false);
  const [method, setMethod] = useState<PaymentMethod>("cash");
  const [summary, setSummary] = useState<LegSummary | null>(null);
  const [busy, setBusy] = useState(false);

  const pay = async () => {
    if (split && !summary?.ok) {
      window.alert(t("pricing.split.leftToPay") + ": £" + (summary?.remaining ?? figures.total).toFixed(2));
      return;
    }
    setBusy(true);
    try {
      const done = await onSettle(split && summary ? settlementFromSplit(summary) : { method, legs: null });
      if (done) onClose();
    } catch {
      window.alert(t("tables.pay.failed"));
    } finally {
      setBusy(false);
    }
  };

  return (
    <TablesModal
      title={t("tables.pay.title", { n: tableNumber })}
      onClose={onClose}
      footer={
        <button
          type="button"
          className="cvl-button cvl-button--primary cvl-tables-pay"
          disabled={busy}
          onClick={() => void pay()}
        >
          {busy ? t("tables.pay.processing") : t("tables.processPayment")}
        </button>
      }
    >
      <dl className="cvl-tables-figures">
        {figures.subtotal !== figures.total ? (
          <>
            <dt>{t("tables.subtotal")}</dt>
            <dd>{formatMoney(figures.subtotal)}</dd>
            <dt>{t("tables.campaignDiscount")}</dt>
            <dd>-{formatMoney(figures.discount)}</dd>
          </>
        ) : null}
        <dt className="cvl-tables-total">{t("tables.pay.totalAmount")}</dt>
        <dd className="cvl-tables-total">{formatMoney(figures.total)}</dd>
      </dl>
      <label className="cvl-tables-toggle">
        <input type="checkbox" checked={split} onChange={(e) => setSplit(e.target.checked)} />
        <span>
          <strong>{t("tables.pay.split")}</strong>
          <small>{t("tables.pay.splitHint")}</small>
        </span>
      </label>
      {split ? (
        <SplitTenderEditor total={figures.total} onChange={(_, s) => setSummary(s)} />
      ) : (
        <div className="cvl-tables-methods" role="radiogroup">
          {METHODS.map((m) => (
            <button
              key={m.id}
              type="button"
              role="radio"
              aria-checked={method === m.id}
              className={"cvl-tables-method" + (method === m.id ? " is-chosen" : "")}
              onClick={() => setMethod(m.id)}
            >
              <span aria-hidden="true">{m.icon}</span> {t(m.key)}
            </button>
          ))}
        </div>
      )}
    </TablesModal>
  );
}
