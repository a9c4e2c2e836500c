// "Record refund": the amount (at most what is left to refund), the reason,
// and the method the order was paid by.
import { MONEY } from "../../lib/inputRules";
import { AmountField } from "../../ui/AmountField";
import { useState } from "react";
import { useTranslation } from "../../i18n/useTranslation";
import type { AppOrder } from "../../services/orders/mapCloudOrder";
import { refundAmountOf, refundDefaults, type RefundMethod } from "./allOrdersRules";

export interface RefundRequest {
  amount: number;
  reason: string;
  method: RefundMethod;
}

export interface RefundFormProps {
  order: AppOrder;
  busy: boolean;
  error: string | null;
  onConfirm: (refund: RefundRequest) => void;
  onBack: () => void;
}

export function RefundForm({ order, busy, error, onConfirm, onBack }: RefundFormProps) {
  const { t } = useTranslation();
  const [defaults] = useState(() => refundDefaults(order));
  const [amount, setAmount] = useState(defaults.amount);
  const [reason, setReason] = useState("");
  const [method, setMethod] = useState<RefundMethod>(defaults.method);
  const [invalid, setInvalid] = useState(false);

  const confirm = () => {
    const value = refundAmountOf(amount, order);
    setInvalid(value === null);
    if (value === null) return;
    if (!window.confirm(t("allOrders.refund.confirmQuestion"))) return;
    onConfirm({ amount: value, reason: reason.trim(), method });
  };

  return (
    <div className="cvl-bo-section cvl-ao-refund" aria-label={t("allOrders.refund.title")}>
      <h3>{t("allOrders.refund.title")}</h3>
      <p className="cvl-bo-muted">{t("allOrders.refund.hint")}</p>
      <div className="cvl-bo-fields">
        <label className="cvl-bo-field">
          {t("allOrders.refund.amount")}
          <AmountField name="refund-amount" rule={MONEY} value={amount} onChange={setAmount} />
        </label>
        <label className="cvl-bo-field">
          {t("allOrders.refund.reason")}
          <input
            name="refund-reason"
            value={reason}
            placeholder={t("allOrders.refund.reasonPlaceholder")}
            onChange={(e) => setReason(e.target.value)}
          />
        </label>
        <label className="cvl-bo-field">
          {t("allOrders.refund.method")}
          <select
            name="refund-method"
            value={method}
            onChange={(e) => setMethod(e.target.value === "cash" ? "cash" : "card_manual")}
          >
            <option value="cash">{t("allOrders.refund.methodCash")}</option>
            <option value="card_manual">{t("allOrders.refund.methodCard")}</option>
          </select>
        </label>
      </div>
      {invalid && (
        <p className="cvl-bo-error" role="alert">
          {t("allOrders.refund.invalidAmount")}
        </p>
      )}
      {error && (
        <p className="cvl-bo-error" role="alert">
          {error}
        </p>
      )}
      <div className="cvl-bo-row">
        <button type="button" className="cvl-bo-button cvl-bo-primary" disabled={busy} onClick={confirm}>
          {t("allOrders.refund.confirm")}
        </button>
        <button type="button" className="cvl-bo-button" disabled={busy} onClick={onBack}>
          {t("allOrders.back")}
        </button>
      </div>
    </div>
  );
}
