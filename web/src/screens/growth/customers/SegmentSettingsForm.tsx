// The rules that put customers into segments; nothing is sent while a check fails.
import { useEffect, useState } from "react";
import { growthApi } from "../data/growthApi";
import type { SegmentSettingsAnswer } from "../data/customerRecords";
import { useTranslation } from "../../../i18n/useTranslation";
import {
  checkSegmentForm,
  SEGMENT_FIELDS,
  segmentForm,
  type SegmentErrors,
  type SegmentForm,
} from "./customerRules";

export function SegmentSettingsForm({ tenantId, onClose }: { tenantId: string; onClose: () => void }) {
  const { t } = useTranslation();
  const [answer, setAnswer] = useState<SegmentSettingsAnswer | null>(null);
  const [form, setForm] = useState<SegmentForm | null>(null);
  const [errors, setErrors] = useState<SegmentErrors>({});
  const [failure, setFailure] = useState<string | null>(null);
  const [round, setRound] = useState(0);

  useEffect(() => {
    let live = true;
    growthApi.getSegmentSettings(tenantId).then(
      (a) => {
        if (!live) return;
        setAnswer(a);
        setForm(segmentForm(a.settings));
        setFailure(null);
      },
      (e: unknown) => live && setFailure(e instanceof Error ? e.message : String(e)),
    );
    return () => {
      live = false;
    };
  }, [tenantId, round]);

  const save = async () => {
    if (!form) return;
    const checked = checkSegmentForm(form);
    if (!checked.ok) return setErrors(checked.errors);
    setErrors({});
    try {
      await growthApi.saveSegmentSettings(tenantId, checked.settings);
      onClose();
    } catch (e) {
      setFailure(e instanceof Error ? e.message : String(e));
    }
  };

  return (
    <div className="cvl-bo-section cvl-gc-segments" data-testid="segment-settings">
      <div className="cvl-bo-spread">
        <h3>{t("growthCustomers.segments.settings")}</h3>
        <button type="button" className="cvl-bo-button" onClick={onClose}>
          {t("growthCustomers.segments.back")}
        </button>
      </div>
      <p>{t("growthCustomers.segments.order")}</p>
      {failure !== null && (
        <div className="cvl-bo-error" role="alert">
          <p>{failure}</p>
          {!form && (
            <button type="button" className="cvl-bo-button" onClick={() => setRound((r) => r + 1)}>
              {t("growth.tryAgain")}
            </button>
          )}
        </div>
      )}
      {!form || !answer ? (
        failure === null && <p className="cvl-bo-muted">{t("growth.loading")}</p>
      ) : (
        <>
          <p className="cvl-bo-muted">
            {answer.isDefault || !answer.updatedAt
              ? t("growthCustomers.segments.usingDefaults")
              : t("growthCustomers.segments.changed", { date: answer.updatedAt.slice(0, 10) })}
          </p>
          <div className="cvl-bo-fields cvl-gc-segment-fields">
            {SEGMENT_FIELDS.map((field) => (
              <label key={field} className="cvl-bo-field">
                {t("growthCustomers.segments.fields." + field)}
                <input
                  name={field}
                  inputMode={field.endsWith("Spend") ? "decimal" : "numeric"}
                  value={form[field]}
                  aria-invalid={errors[field] !== undefined}
                  onChange={(e) => setForm({ ...form, [field]: e.target.value })}
                />
                {errors[field] && (
                  <span className="cvl-bo-error" data-error={field}>
                    {t(errors[field])}
                  </span>
                )}
              </label>
            ))}
            <label className="cvl-bo-check">
              <input
                type="checkbox"
                name="vipRequiresLoyaltyMember"
                checked={form.vipRequiresLoyaltyMember}
                onChange={(e) => setForm({ ...form, vipRequiresLoyaltyMember: e.target.checked })}
              />
              {t("growthCustomers.segments.fields.vipRequiresLoyaltyMember")}
            </label>
          </div>
          <div className="cvl-bo-row">
            <button type="button" className="cvl-bo-button cvl-bo-primary" onClick={() => void save()}>
              {t("growth.save")}
            </button>
            <button
              type="button"
              className="cvl-bo-button"
              onClick={() => {
                setForm(segmentForm(answer.defaults));
                setErrors({});
              }}
            >
              {t("growthCustomers.segments.fillDefaults")}
            </button>
          </div>
        </>
      )}
    </div>
  );
}
