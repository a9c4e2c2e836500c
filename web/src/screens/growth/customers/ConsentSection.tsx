// Marketing permissions: e-mail and SMS recorded by staff with evidence, push
// left to the guest's app, and the history of every change.
import { useState } from "react";
import { growthApi } from "../data/growthApi";
import type { Consent, ConsentChannel, ConsentEvent, Consents } from "../data/customerRecords";
import { useTranslation } from "../../../i18n/useTranslation";
import {
  consentChange,
  consentErrorKey,
  consentSetterKey,
  EVIDENCE_MAX,
  fromAppSettings,
  guestOptedOut,
  historyParts,
  preselectedChoice,
  type ConsentChoice,
} from "./customerRules";

export function ConsentSection({
  tenantId,
  customerId,
  initial,
}: {
  tenantId: string;
  customerId: string;
  initial: Consents;
}) {
  const { t } = useTranslation();
  const [consents, setConsents] = useState(initial);
  const [editing, setEditing] = useState<ConsentChannel | null>(null);
  const [events, setEvents] = useState<ConsentEvent[] | null>(null);
  const [historyError, setHistoryError] = useState(false);

  const loadHistory = async () => {
    setHistoryError(false);
    try {
      const answer = await growthApi.getCustomerConsents(tenantId, customerId);
      setConsents(answer.current);
      setEvents(answer.events);
    } catch {
      setHistoryError(true);
    }
  };

  return (
    <section data-testid="customer-consents">
      <h4>{t("growthCustomers.consent.title")}</h4>
      <ul className="cvl-gc-list">
        {(["email", "sms", "push"] as const).map((channel) => {
          const c = consents[channel];
          const who = consentSetterKey(c);
          return (
            <li key={channel} data-consent={channel} className="cvl-gc-consent">
              <span>
                <strong>{t("growthCustomers.consent.channels." + channel)}</strong>{" "}
                <span
                  className={
                    "cvl-bo-badge" +
                    (c.status === "denied"
                      ? " cvl-bo-badge-off"
                      : c.status === "unknown"
                        ? " cvl-gc-seg-new"
                        : "")
                  }
                >
                  {t("growthCustomers.consent.status." + c.status)}
                </span>
                {fromAppSettings(c) && (
                  <span className="cvl-bo-muted"> · {t("growthCustomers.consent.fromApp")}</span>
                )}
                {who && <span className="cvl-bo-muted"> · {t(who)}</span>}
              </span>
              {channel === "push" ? (
                <span className="cvl-bo-muted">{t("growthCustomers.consent.pushManaged")}</span>
              ) : (
                <button type="button" className="cvl-bo-button" onClick={() => setEditing(channel)}>
                  {t("growthCustomers.consent.change")}
                </button>
              )}
              {editing === channel && (
                <ConsentEditor
                  consent={c}
                  onCancel={() => setEditing(null)}
                  onSave={async (body) => {
                    const answer = await growthApi.setCustomerConsent(tenantId, customerId, channel, body);
                    setConsents(answer.current);
                    if (events !== null) setEvents(answer.events);
                    setEditing(null);
                  }}
                />
              )}
            </li>
          );
        })}
      </ul>
      <p className="cvl-bo-muted">{t("growthCustomers.consent.note")}</p>
      <button type="button" className="cvl-bo-button" onClick={() => void loadHistory()}>
        {t("growthCustomers.consent.history")}
      </button>
      {historyError && <p className="cvl-bo-error">{t("growthCustomers.consent.historyFailed")}</p>}
      {events !== null &&
        (events.length === 0 ? (
          <p className="cvl-bo-muted">{t("growthCustomers.consent.noHistory")}</p>
        ) : (
          <ul className="cvl-gc-history" data-testid="consent-history">
            {events.map((e, i) => {
              const h = historyParts(e);
              return (
                <li key={i}>
                  {[h.date, h.channel, t(h.allowedKey), h.whoKey ? t(h.whoKey) : ""]
                    .filter(Boolean)
                    .join(" · ")}
                  {h.evidence ? " — " + h.evidence : ""}
                </li>
              );
            })}
          </ul>
        ))}
    </section>
  );
}

export function ConsentEditor({
  consent,
  onSave,
  onCancel,
}: {
  consent: Consent;
  onSave: (body: { status: ConsentChoice; evidence?: string }) => Promise<void>;
  onCancel: () => void;
}) {
  const { t } = useTranslation();
  const [choice, setChoice] = useState<ConsentChoice>(preselectedChoice(consent));
  const [evidence, setEvidence] = useState("");
  const [error, setError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const locked = guestOptedOut(consent);

  const save = async () => {
    const change = consentChange(consent, choice, evidence);
    if (!change.ok) return setError(change.error);
    setSaving(true);
    setError(null);
    try {
      await onSave(change.body);
    } catch (e) {
      setError(consentErrorKey(e instanceof Error ? e.message : String(e)));
    } finally {
      setSaving(false);
    }
  };

  return (
    <div className="cvl-bo-fields cvl-gc-editor" data-testid="consent-editor">
      <label className="cvl-bo-check">
        <input
          type="radio"
          name="consent-choice"
          value="granted"
          checked={choice === "granted"}
          disabled={locked}
          onChange={() => setChoice("granted")}
        />
        {t("growthCustomers.consent.agreed")}
      </label>
      {locked && <p className="cvl-bo-muted">{t("growthCustomers.consent.optedOut")}</p>}
      <label className="cvl-bo-check">
        <input
          type="radio"
          name="consent-choice"
          value="denied"
          checked={choice === "denied"}
          onChange={() => setChoice("denied")}
        />
        {t("growthCustomers.consent.declined")}
      </label>
      <label className="cvl-bo-field">
        {t("growthCustomers.consent.evidence")}
        <textarea
          name="evidence"
          maxLength={EVIDENCE_MAX}
          value={evidence}
          onChange={(e) => setEvidence(e.target.value)}
        />
      </label>
      {error && (
        <p className="cvl-bo-error" role="alert">
          {t(error)}
        </p>
      )}
      <div className="cvl-bo-row">
        <button
          type="button"
          className="cvl-bo-button cvl-bo-primary"
          disabled={saving}
          onClick={() => void save()}
        >
          {t("growth.save")}
        </button>
        <button type="button" className="cvl-bo-button" onClick={onCancel}>
          {t("growth.cancel")}
        </button>
      </div>
    </div>
  );
}
