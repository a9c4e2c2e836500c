// One payment split into parts of several methods, used by the point-of-sale
// and tables payment dialogs.
import { useEffect, useRef, useState } from "react";
import { useTranslation } from "../../i18n/useTranslation";
import { round2 } from "../../lib/round2";
import "./splitTender.css";
import {
  acceptLegAmountText,
  autoFillLegs,
  equalSplit,
  newPaymentLeg,
  summarizeLegs,
  type LegSummary,
  type PaymentLeg,
  type PaymentMethod,
} from "./splitTender";

const METHODS: readonly { id: PaymentMethod; label: string }[] = [
  { id: "cash", label: "pricing.split.cash" },
  { id: "card", label: "pricing.split.card" },
  { id: "digital", label: "pricing.split.digital" },
];

export interface SplitTenderEditorProps {
  total: number;
  /** Every change of the legs, with their summary. */
  onChange?: (legs: PaymentLeg[], summary: LegSummary) => void;
}

export function SplitTenderEditor({ total, onChange }: SplitTenderEditorProps) {
  const { t } = useTranslation();
  const [legs, setLegs] = useState<PaymentLeg[]>(() => [newPaymentLeg("cash"), newPaymentLeg("card")]);
  const [people, setPeople] = useState("2");
  // The legs the user typed an amount into; the one left out takes the remainder.
  const typed = useRef(new Set<string>());
  const onChangeRef = useRef(onChange);
  useEffect(() => {
    onChangeRef.current = onChange;
  });

  const summary = summarizeLegs(legs, total);
  useEffect(() => {
    onChangeRef.current?.(legs, summarizeLegs(legs, total));
  }, [legs, total]);

  const update = (next: PaymentLeg[]) => setLegs(autoFillLegs(next, typed.current, total));

  const fillEqual = () => {
    typed.current = new Set();
    const shares = equalSplit(total, Number(people));
    setLegs(shares.map((amount) => newPaymentLeg("cash", amount.toFixed(2))));
  };

  const typeAmount = (leg: PaymentLeg, text: string) => {
    const accepted = acceptLegAmountText(text);
    if (accepted === null) return;
    typed.current.add(leg.id);
    update(legs.map((l) => (l.id === leg.id ? { ...l, amount: accepted } : l)));
  };

  const remove = (leg: PaymentLeg) => {
    typed.current.delete(leg.id);
    update(legs.filter((l) => l.id !== leg.id));
  };

  return (
    <div className="cvl-split">
      <div className="cvl-split-people">
        <label className="cvl-field">
          {t("pricing.split.numberOfPeople")}
          <input type="number" min={1} max={20} value={people} onChange={(e) => setPeople(e.target.value)} />
        </label>
        <button type="button" className="cvl-button cvl-button--ghost" onClick={fillEqual}>
          {t("pricing.split.fillEqual")}
        </button>
      </div>
      <ul className="cvl-split-legs">
        {legs.map((leg) => (
          <li key={leg.id} className="cvl-split-leg">
            <select
              aria-label={t("pricing.split.method")}
              value={leg.method}
              onChange={(e) =>
                update(
                  legs.map((l) => (l.id === leg.id ? { ...l, method: e.target.value as PaymentMethod } : l)),
                )
              }
            >
              {METHODS.map((m) => (
                <option key={m.id} value={m.id}>
                  {t(m.label)}
                </option>
              ))}
            </select>
            <input
              aria-label={t("pricing.split.amount")}
              inputMode="decimal"
              value={leg.amount}
              onChange={(e) => typeAmount(leg, e.target.value)}
            />
            <button
              type="button"
              className="cvl-icon-button"
              aria-label={t("pricing.split.remove")}
              onClick={() => remove(leg)}
            >
              ×
            </button>
          </li>
        ))}
      </ul>
      <button
        type="button"
        className="cvl-button cvl-button--ghost"
        onClick={() => update([...legs, newPaymentLeg("card")])}
      >
        {t("pricing.split.addPart")}
      </button>
      <p className={"cvl-split-left" + (summary.remaining === 0 ? " cvl-split-left--done" : "")}>
        {t("pricing.split.leftToPay")}: £{round2(summary.remaining).toFixed(2)}
      </p>
    </div>
  );
}
