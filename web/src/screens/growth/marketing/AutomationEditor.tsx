// Setting up or changing one automation; errors stay beside the inputs.
import { useState } from "react";
import { marketingApi, type ChannelState, type MarketingAutomation, type Offer } from "../data/marketingApi";
import { useTranslation } from "../../../i18n/useTranslation";
import { useErrorText } from "./useErrorText";
import { ChannelChoice, MessageFields, OfferChoice } from "./ChannelChoice";
import {
  AUTOMATION_TEMPLATES,
  automationBody,
  automationForm,
  TEMPLATE_AUDIENCE,
  type AutomationTemplate,
} from "./marketingRules";

export function AutomationEditor({
  tenantId,
  automation,
  template,
  channels,
  offers,
  onClose,
  onSaved,
}: {
  tenantId: string;
  automation: MarketingAutomation | null;
  template: AutomationTemplate | null;
  channels: ChannelState[];
  offers: Offer[];
  onClose: () => void;
  onSaved: () => void;
}) {
  const { t } = useTranslation();
  const explain = useErrorText();
  const tpl = template ?? AUTOMATION_TEMPLATES.find((x) => x.trigger === automation?.triggerType) ?? null;
  const trigger = automation?.triggerType ?? tpl?.trigger ?? "";
  const [form, setForm] = useState(() =>
    automationForm(automation, tpl, tpl ? t("marketing.templates." + tpl.id) : "", channels, {
      subject: t("marketing.defaults.subject"),
      body: t("marketing.defaults.body"),
      cta: t("marketing.defaults.cta"),
    }),
  );
  const [error, setError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const param = (key: string, label: string) => (
    <label className="cvl-bo-field">
      {label}
      <input
        type="number"
        min={1}
        name={key}
        value={form.triggerParams[key] ?? ""}
        onChange={(e) =>
          setForm({ ...form, triggerParams: { ...form.triggerParams, [key]: e.target.value } })
        }
      />
    </label>
  );

  const save = async () => {
    setSaving(true);
    setError(null);
    try {
      const body = automationBody(form, trigger, automation?.audience ?? TEMPLATE_AUDIENCE);
      if (automation) await marketingApi.updateAutomation(tenantId, automation.id, body);
      else await marketingApi.createAutomation(tenantId, body);
      onSaved();
    } catch (e) {
      setError(explain(e));
    } finally {
      setSaving(false);
    }
  };

  return (
    <div className="cvl-bo-overlay">
      <div className="cvl-bo-dialog" role="dialog" aria-modal="true" data-testid="automation-editor">
        <h3>{tpl ? t("marketing.templates." + tpl.id) : form.name}</h3>
        <label className="cvl-bo-field">
          {t("marketing.name")}
          <input
            name="name"
            maxLength={120}
            value={form.name}
            onChange={(e) => setForm({ ...form, name: e.target.value })}
          />
        </label>
        <ChannelChoice
          channels={channels}
          value={form.channel}
          onChange={(channel) => setForm({ ...form, channel })}
        />
        <OfferChoice offers={offers} value={form.offer} onChange={(offer) => setForm({ ...form, offer })} />
        {trigger === "inactive_customer_winback" && (
          <>
            {param("inactiveDays", t("marketing.params.inactiveDays"))}
            <label className="cvl-bo-field">
              {t("marketing.params.repeatAfterDays")}
              <input
                type="number"
                min={1}
                max={365}
                name="repeatAfterDays"
                placeholder="30"
                value={form.repeatAfterDays}
                onChange={(e) => setForm({ ...form, repeatAfterDays: e.target.value })}
              />
            </label>
          </>
        )}
        {trigger === "loyalty_milestone" && param("milestonePoints", t("marketing.params.milestonePoints"))}
        {trigger === "first_order_followup" && (
          <label className="cvl-bo-field">
            {t("marketing.params.delayHours")}
            <input
              type="number"
              min={1}
              max={720}
              name="delayHours"
              value={form.delayHours}
              onChange={(e) => setForm({ ...form, delayHours: e.target.value })}
            />
          </label>
        )}
        <MessageFields
          subject={form.subject}
          body={form.body}
          cta={form.ctaLabel}
          onChange={(patch) => setForm({ ...form, ...patch })}
        />
        <label className="cvl-bo-check">
          <input
            type="checkbox"
            name="enabled"
            checked={form.enabled}
            onChange={(e) => setForm({ ...form, enabled: e.target.checked })}
          />
          {t("marketing.turnOnAfterSaving")}
        </label>
        <p className="cvl-bo-muted">{t("marketing.permissionNote")}</p>
        {error && (
          <p className="cvl-bo-error" role="alert">
            {error}
          </p>
        )}
        <div className="cvl-bo-row">
          <button
            type="button"
            className="cvl-bo-button cvl-bo-primary"
            disabled={saving}
            onClick={() => void save()}
          >
            {t("marketing.save")}
          </button>
          <button type="button" className="cvl-bo-button" onClick={onClose}>
            {t("marketing.close")}
          </button>
        </div>
      </div>
    </div>
  );
}
