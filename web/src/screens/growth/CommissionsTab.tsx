// Platform commission rates as the restaurant entered them: set or change a
// rate from a date, stop using one, and the history of every rate.
import { AmountField } from "../../ui/AmountField";
import { useCallback, useEffect, useState } from "react";
import { readCommissionInput } from "./data/commissionInput";
import { growthApi, type CommissionRates, type CommissionTerms } from "./data/growthApi";
import { channelLabel } from "./data/growthRecords";
import { useTranslation } from "../../i18n/useTranslation";
import { formatMoney } from "../../lib/round2";

interface Draft {
  channel: string;
  rate: string;
  fee: string;
  effectiveFrom: string;
}

function termsText(terms: CommissionTerms): string {
  return terms.ratePercent + "%" + (terms.fixedFee ? " + " + formatMoney(terms.fixedFee) : "");
}

export function CommissionsTab({ tenantId, onChanged }: { tenantId: string; onChanged: () => void }) {
  const { t } = useTranslation();
  const [rates, setRates] = useState<CommissionRates | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [round, setRound] = useState(0);
  const [draft, setDraft] = useState<Draft | null>(null);
  const [stopping, setStopping] = useState<string | null>(null);
  const [message, setMessage] = useState<{ channel: string; text: string; error: boolean } | null>(null);
  // A save in flight: the button waits with it, so a slow cloud takes one save, not one per press.
  const [saving, setSaving] = useState(false);

  useEffect(() => {
    let live = true;
    growthApi.getCommissions(tenantId).then(
      (answer) => live && (setRates(answer), setError(null)),
      (e: unknown) => live && setError(e instanceof Error ? e.message : String(e)),
    );
    return () => {
      live = false;
    };
  }, [tenantId, round]);
  const reload = useCallback(() => {
    setRound((r) => r + 1);
    onChanged();
  }, [onChanged]);

  const save = async () => {
    if (!draft || saving) return;
    const input = readCommissionInput(draft.rate, draft.fee);
    if (!input.ok) return setMessage({ channel: draft.channel, text: t(input.error), error: true });
    // The last attempt's words go, so that they are not read as this one's.
    setMessage(null);
    setSaving(true);
    try {
      await growthApi.setCommission(tenantId, draft.channel, {
        ratePercent: input.ratePercent,
        fixedFee: input.fixedFee,
        ...(draft.effectiveFrom ? { effectiveFrom: draft.effectiveFrom } : {}),
      });
      setMessage({ channel: draft.channel, text: t("growth.commission.saved"), error: false });
      setDraft(null);
      reload();
    } catch (e) {
      setMessage({ channel: draft.channel, text: e instanceof Error ? e.message : String(e), error: true });
    } finally {
      setSaving(false);
    }
  };

  const stop = async (channel: string) => {
    setStopping(null);
    try {
      await growthApi.endCommission(tenantId, channel, rates?.today);
      reload();
    } catch (e) {
      setMessage({ channel, text: e instanceof Error ? e.message : String(e), error: true });
    }
  };

  if (error !== null)
    return (
      <div className="cvl-bo-error" role="alert">
        <p>{error}</p>
        <button type="button" className="cvl-bo-button" onClick={() => setRound((r) => r + 1)}>
          {t("growth.tryAgain")}
        </button>
      </div>
    );
  if (rates === null) return <p className="cvl-bo-muted">{t("growth.loading")}</p>;

  return (
    <div className="cvl-gr-commissions">
      {rates.channels.map(({ channel, current, upcoming }) => (
        <div key={channel} className="cvl-bo-section" data-commission={channel}>
          <div className="cvl-bo-spread">
            <div>
              <h3>{channelLabel(channel, t)}</h3>
              <p>
                {current
                  ? t("growth.commission.current", { rate: termsText(current), date: current.effectiveFrom })
                  : t("growth.notConfigured")}
              </p>
              {upcoming && (
                <p className="cvl-bo-muted">
                  {t("growth.commission.upcoming", { date: upcoming.effectiveFrom })} {termsText(upcoming)}
                </p>
              )}
            </div>
            <div className="cvl-bo-row">
              <button
                type="button"
                className="cvl-bo-button"
                onClick={() =>
                  setDraft({
                    channel,
                    rate: current ? String(current.ratePercent) : "",
                    fee: current ? String(current.fixedFee) : "",
                    effectiveFrom: rates.today,
                  })
                }
              >
                {current ? t("growth.commission.edit") : t("growth.setRate")}
              </button>
              {current && (
                <button
                  type="button"
                  className="cvl-bo-button cvl-bo-danger"
                  onClick={() => setStopping(channel)}
                >
                  {t("growth.commission.stop")}
                </button>
              )}
            </div>
          </div>
          {stopping === channel && (
            <div className="cvl-bo-warning" role="alertdialog">
              <p>{t("growth.commission.stopConfirm", { channel: channelLabel(channel, t) })}</p>
              <button
                type="button"
                className="cvl-bo-button cvl-bo-danger"
                onClick={() => void stop(channel)}
              >
                {t("growth.commission.stopYes")}
              </button>{" "}
              <button type="button" className="cvl-bo-button" onClick={() => setStopping(null)}>
                {t("growth.cancel")}
              </button>
            </div>
          )}
          {draft?.channel === channel && (
            <div className="cvl-bo-fields">
              <label className="cvl-bo-field">
                {t("growth.commission.rate")}
                <AmountField
                  name="ratePercent"
                  value={draft.rate}
                  onChange={(rate) => setDraft({ ...draft, rate })}
                />
              </label>
              <label className="cvl-bo-field">
                {t("growth.commission.fee")}
                <AmountField
                  name="fixedFee"
                  value={draft.fee}
                  onChange={(fee) => setDraft({ ...draft, fee })}
                />
              </label>
              <label className="cvl-bo-field">
                {t("growth.commission.from")}
                <input
                  name="effectiveFrom"
                  type="date"
                  value={draft.effectiveFrom}
                  onChange={(e) => setDraft({ ...draft, effectiveFrom: e.target.value })}
                />
              </label>
              <div className="cvl-bo-row">
                <button
                  type="button"
                  className="cvl-bo-button cvl-bo-primary"
                  disabled={saving}
                  onClick={() => void save()}
                >
                  {t(saving ? "growth.saving" : "growth.save")}
                </button>
                <button type="button" className="cvl-bo-button" onClick={() => setDraft(null)}>
                  {t("growth.cancel")}
                </button>
              </div>
            </div>
          )}
          {message?.channel === channel && (
            <p className={message.error ? "cvl-bo-error" : "cvl-bo-muted"} role="status">
              {message.text}
            </p>
          )}
        </div>
      ))}
      <div className="cvl-bo-section">
        <h3>{t("growth.commission.history")}</h3>
        <table className="cvl-bo-table" data-testid="commission-history">
          <thead>
            <tr>
              <th>{t("growth.table.channel")}</th>
              <th>{t("growth.commission.rate")}</th>
              <th>{t("growth.commission.fee")}</th>
              <th>{t("growth.commission.from")}</th>
              <th>{t("growth.commission.to")}</th>
            </tr>
          </thead>
          <tbody>
            {rates.history.map((h) => (
              <tr key={h.id}>
                <td>{channelLabel(h.channel, t)}</td>
                <td>{h.ratePercent}%</td>
                <td>{formatMoney(h.fixedFee ?? 0)}</td>
                <td>{h.effectiveFrom}</td>
                <td>{h.effectiveTo ?? t("growth.commission.open")}</td>
              </tr>
            ))}
          </tbody>
        </table>
      </div>
    </div>
  );
}
