// A one-off campaign in six steps; "Next" opens only when the step is complete.
import { useEffect, useRef, useState } from "react";
import { marketingApi, type ChannelState, type Offer, type Reach } from "../data/marketingApi";
import { useTranslation } from "../../../i18n/useTranslation";
import { useErrorText } from "./useErrorText";
import { ChannelChoice, MessageFields, OfferChoice } from "./ChannelChoice";
import {
  audienceOf,
  CAMPAIGN_AUDIENCES,
  campaignBody,
  canGoNext,
  firstAvailableChannel,
  launchNew,
  WIZARD_STEPS,
  type CampaignDraft,
} from "./marketingRules";

export function CampaignWizard({
  tenantId,
  channels,
  offers,
  onClose,
  onDone,
}: {
  tenantId: string;
  channels: ChannelState[];
  offers: Offer[];
  onClose: () => void;
  onDone: () => void;
}) {
  const { t } = useTranslation();
  const explain = useErrorText();
  const [step, setStep] = useState(0);
  const [draft, setDraft] = useState<CampaignDraft>(() => ({
    name: "",
    audienceId: CAMPAIGN_AUDIENCES[0].id,
    offer: "",
    channel: firstAvailableChannel(channels),
    scheduled: false,
    scheduledAt: "",
    subject: t("marketing.defaults.subject"),
    body: t("marketing.defaults.body"),
    ctaLabel: t("marketing.defaults.cta"),
  }));
  const [reach, setReach] = useState<Reach | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const asked = useRef(0);
  const current = WIZARD_STEPS[step];
  const activeOffers = offers.filter((o) => o.active);
  const chosenOffer = offers.find((o) => o.kind + ":" + o.id === draft.offer) ?? null;

  const previewReach = (channel: string) => {
    const id = ++asked.current;
    marketingApi.previewAudience(tenantId, audienceOf(draft), channel).then(
      (r) => id === asked.current && setReach(r),
      () => id === asked.current && setReach(null),
    );
  };
  // Entering the channel or review step asks how many guests the campaign reaches.
  const previewed = useRef("");
  useEffect(() => {
    if (current !== "channel" && current !== "review") return;
    const key = current + draft.audienceId + draft.channel;
    if (previewed.current === key) return;
    previewed.current = key;
    previewReach(draft.channel);
  });

  const finish = async (launch: boolean) => {
    setBusy(true);
    setError(null);
    try {
      const create = () => marketingApi.createCampaign(tenantId, campaignBody(draft));
      if (launch) await launchNew(create, (id) => marketingApi.launchCampaign(tenantId, id));
      else await create();
      onDone();
    } catch (e) {
      setError(explain(e));
    } finally {
      setBusy(false);
    }
  };

  const ready = canGoNext(current, draft, channels, offers, new Date());
  const reachLines = reach && (
    <ul className="cvl-mk-reach" data-testid="reach">
      <li>{t("marketing.reach.size", { size: reach.audienceSize })}</li>
      <li>{t("marketing.reach.reachable", { count: reach.reachable })}</li>
      <li>{t("marketing.reach.noConsent", { count: reach.noConsent })}</li>
      <li>{t("marketing.reach.noContact", { count: reach.noContact })}</li>
    </ul>
  );

  return (
    <div className="cvl-bo-overlay">
      <div
        className="cvl-bo-dialog cvl-mk-wizard"
        role="dialog"
        aria-modal="true"
        data-testid="campaign-wizard"
      >
        <ol className="cvl-mk-steps">
          {WIZARD_STEPS.map((s, i) => (
            <li key={s} className={i === step ? "cvl-mk-step-on" : i < step ? "cvl-mk-step-done" : ""}>
              {i < step ? "✓" : i + 1}. {t("marketing.steps." + s)}
            </li>
          ))}
        </ol>

        {current === "audience" && (
          <>
            <label className="cvl-bo-field">
              {t("marketing.name")}
              <input
                name="name"
                maxLength={120}
                value={draft.name}
                onChange={(e) => setDraft({ ...draft, name: e.target.value })}
              />
            </label>
            <fieldset className="cvl-mk-choices">
              <legend>{t("marketing.audienceLabel")}</legend>
              {CAMPAIGN_AUDIENCES.map((a) => (
                <label key={a.id} className="cvl-bo-check">
                  <input
                    type="radio"
                    name="audience"
                    checked={draft.audienceId === a.id}
                    onChange={() => setDraft({ ...draft, audienceId: a.id })}
                  />
                  {t("marketing.audiences." + a.id)}
                </label>
              ))}
            </fieldset>
          </>
        )}
        {current === "offer" &&
          (activeOffers.length === 0 ? (
            <p className="cvl-bo-muted">{t("marketing.noOffers")}</p>
          ) : (
            <OfferChoice
              offers={offers}
              value={draft.offer}
              onChange={(offer) => setDraft({ ...draft, offer })}
            />
          ))}
        {current === "channel" && (
          <>
            <ChannelChoice
              channels={channels}
              value={draft.channel}
              onChange={(channel) => {
                setDraft({ ...draft, channel });
              }}
            />
            {reachLines}
          </>
        )}
        {current === "schedule" && (
          <fieldset className="cvl-mk-choices">
            <label className="cvl-bo-check">
              <input
                type="radio"
                name="when"
                checked={!draft.scheduled}
                onChange={() => setDraft({ ...draft, scheduled: false })}
              />
              {t("marketing.sendOnLaunch")}
            </label>
            <label className="cvl-bo-check">
              <input
                type="radio"
                name="when"
                checked={draft.scheduled}
                onChange={() => setDraft({ ...draft, scheduled: true })}
              />
              {t("marketing.scheduleLater")}
            </label>
            {draft.scheduled && (
              <input
                type="datetime-local"
                name="scheduledAt"
                value={draft.scheduledAt}
                onChange={(e) => setDraft({ ...draft, scheduledAt: e.target.value })}
              />
            )}
          </fieldset>
        )}
        {current === "message" && (
          <div className="cvl-mk-message">
            <div className="cvl-bo-fields">
              <MessageFields
                subject={draft.subject}
                body={draft.body}
                cta={draft.ctaLabel}
                onChange={(patch) => setDraft({ ...draft, ...patch })}
              />
            </div>
            <div className="cvl-bo-card cvl-mk-preview" data-testid="message-preview">
              <strong>{draft.subject}</strong>
              <p className="cvl-mk-body">{draft.body}</p>
              {chosenOffer && (
                <p>
                  <strong>{chosenOffer.title}</strong> {chosenOffer.detail}
                </p>
              )}
              {draft.ctaLabel.trim() !== "" && (
                <span className="cvl-bo-button cvl-bo-primary">{draft.ctaLabel}</span>
              )}
            </div>
          </div>
        )}
        {current === "review" && (
          <>
            <dl className="cvl-mk-review">
              <dt>{t("marketing.audienceLabel")}</dt>
              <dd>{t("marketing.audiences." + draft.audienceId)}</dd>
              <dt>{t("marketing.channelLabel")}</dt>
              <dd>{t("marketing.channels." + draft.channel)}</dd>
              <dt>{t("marketing.offerLabel")}</dt>
              <dd>{chosenOffer?.title ?? t("marketing.noOffer")}</dd>
              <dt>{t("marketing.when")}</dt>
              <dd>
                {draft.scheduled
                  ? new Date(draft.scheduledAt).toLocaleString()
                  : t("marketing.rightAfterLaunch")}
              </dd>
            </dl>
            {reachLines}
            <p className="cvl-bo-muted">{t("marketing.permissionNote")}</p>
          </>
        )}

        {error && (
          <p className="cvl-bo-error" role="alert">
            {error}
          </p>
        )}
        <div className="cvl-bo-row">
          <button
            type="button"
            className="cvl-bo-button"
            onClick={() => (step === 0 ? onClose() : setStep(step - 1))}
          >
            {step === 0 ? t("marketing.close") : t("marketing.back")}
          </button>
          {current !== "review" ? (
            <button
              type="button"
              className="cvl-bo-button cvl-bo-primary"
              disabled={!ready}
              onClick={() => setStep(step + 1)}
            >
              {t("marketing.next")}
            </button>
          ) : (
            <>
              <button
                type="button"
                className="cvl-bo-button"
                disabled={busy}
                onClick={() => void finish(false)}
              >
                {t("marketing.saveDraft")}
              </button>
              <button
                type="button"
                className="cvl-bo-button cvl-bo-primary"
                disabled={busy}
                onClick={() => void finish(true)}
              >
                {t("marketing.launchCampaign")}
              </button>
            </>
          )}
        </div>
      </div>
    </div>
  );
}
