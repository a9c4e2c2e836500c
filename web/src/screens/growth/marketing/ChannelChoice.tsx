// Picking a channel: unavailable ones cannot be chosen and say why.
import type { ChannelState } from "../data/marketingApi";
import { useTranslation } from "../../../i18n/useTranslation";
import { reasonKey } from "./marketingRules";

export function ChannelChoice({
  channels,
  value,
  onChange,
}: {
  channels: ChannelState[];
  value: string;
  onChange: (channel: string) => void;
}) {
  const { t } = useTranslation();
  return (
    <fieldset className="cvl-mk-choices">
      <legend>{t("marketing.channelLabel")}</legend>
      {channels.map((c) => (
        <label key={c.channel} className="cvl-bo-check" data-choice={c.channel}>
          <input
            type="radio"
            name="channel"
            value={c.channel}
            checked={value === c.channel}
            disabled={!c.available}
            onChange={() => onChange(c.channel)}
          />
          {t("marketing.channels." + c.channel)}
          {!c.available && <span className="cvl-bo-muted"> — {t(reasonKey(c.unavailableReason))}</span>}
        </label>
      ))}
    </fieldset>
  );
}

export function OfferChoice({
  offers,
  value,
  onChange,
}: {
  offers: { kind: string; id: string; title: string; active: boolean }[];
  value: string;
  onChange: (key: string) => void;
}) {
  const { t } = useTranslation();
  const listed = offers.filter((o) => o.active || o.kind + ":" + o.id === value);
  return (
    <label className="cvl-bo-field">
      {t("marketing.offerLabel")}
      <select name="offer" value={value} onChange={(e) => onChange(e.target.value)}>
        <option value="">{t("marketing.noOffer")}</option>
        {listed.map((o) => (
          <option key={o.kind + ":" + o.id} value={o.kind + ":" + o.id}>
            {o.title}
          </option>
        ))}
      </select>
    </label>
  );
}

export function MessageFields({
  subject,
  body,
  cta,
  onChange,
}: {
  subject: string;
  body: string;
  cta: string;
  onChange: (patch: { subject?: string; body?: string; ctaLabel?: string }) => void;
}) {
  const { t } = useTranslation();
  return (
    <>
      <label className="cvl-bo-field">
        {t("marketing.subject")}
        <input
          name="subject"
          maxLength={120}
          value={subject}
          onChange={(e) => onChange({ subject: e.target.value })}
        />
      </label>
      <label className="cvl-bo-field">
        {t("marketing.body")}
        <textarea
          name="body"
          maxLength={2000}
          rows={4}
          value={body}
          onChange={(e) => onChange({ body: e.target.value })}
        />
      </label>
      <label className="cvl-bo-field">
        {t("marketing.cta")}
        <input
          name="ctaLabel"
          maxLength={40}
          value={cta}
          onChange={(e) => onChange({ ctaLabel: e.target.value })}
        />
      </label>
    </>
  );
}
