// Marketing messages to guests who gave permission: the figures, channels,
// the message limit, ready-made automations and one-off campaigns. The cloud
// sends, checks permissions and attributes; the panel configures and reports.
import { useState } from "react";
import { marketingApi, type MarketingAutomation } from "../data/marketingApi";
import { useTranslation } from "../../../i18n/useTranslation";
import { formatMoney } from "../../../lib/round2";
import { AutomationEditor } from "./AutomationEditor";
import { CampaignWizard } from "./CampaignWizard";
import { useErrorText } from "./useErrorText";
import {
  AUTOMATION_TEMPLATES,
  canCancel,
  canLaunch,
  reasonKey,
  toggledAutomation,
  type AutomationTemplate,
} from "./marketingRules";
import { useMarketingData } from "./useMarketingData";
import "./marketing.css";

export type MarketingView = "campaigns" | "automations";

export function CampaignsPanel({ tenantId, view }: { tenantId: string; view: MarketingView }) {
  const { t } = useTranslation();
  const explain = useErrorText();
  const { data, failed, reload } = useMarketingData(tenantId);
  const [listError, setListError] = useState<string | null>(null);
  const [editing, setEditing] = useState<{
    automation: MarketingAutomation | null;
    template: AutomationTemplate | null;
  } | null>(null);
  const [wizard, setWizard] = useState(false);
  const [limit, setLimit] = useState<{ messages: string; days: string } | null>(null);
  const [limitNote, setLimitNote] = useState<{ text: string; error: boolean } | null>(null);

  if (failed)
    return (
      <div className="cvl-bo-error" role="alert" data-testid="marketing-failed">
        <p>{t("marketing.loadFailed")}</p>
        <button type="button" className="cvl-bo-button" onClick={reload}>
          {t("marketing.retry")}
        </button>
      </div>
    );
  if (!data)
    return (
      <p className="cvl-bo-muted" data-testid="marketing-loading">
        {t("marketing.loading")}
      </p>
    );

  const d = data.dashboard;
  const act = async (work: () => Promise<unknown>) => {
    setListError(null);
    try {
      await work();
      reload();
    } catch (e) {
      setListError(explain(e));
    }
  };
  const shownLimit = limit ?? {
    messages: String(d.settings.frequencyCapMessages || 1),
    days: String(d.settings.frequencyCapDays || 7),
  };
  const saveLimit = async () => {
    const messages = Number(shownLimit.messages);
    const days = Number(shownLimit.days);
    if (!Number.isInteger(messages) || messages < 1 || messages > 50)
      return setLimitNote({ text: t("marketing.errors.invalid_frequency_cap_messages"), error: true });
    if (!Number.isInteger(days) || days < 1 || days > 365)
      return setLimitNote({ text: t("marketing.errors.invalid_frequency_cap_days"), error: true });
    try {
      await marketingApi.saveLimit(tenantId, { frequencyCapMessages: messages, frequencyCapDays: days });
      setLimitNote({ text: t("marketing.saved"), error: false });
      setLimit(null);
      reload();
    } catch (e) {
      setLimitNote({ text: explain(e), error: true });
    }
  };
  const available = (trigger: string) => data.triggers.some((x) => x.trigger === trigger && x.available);

  return (
    <div className="cvl-mk" data-testid="campaigns-panel" data-view={view}>
      <section className="cvl-bo-section">
        <h3>{t("marketing.lastDays", { days: d.periodDays })}</h3>
        <div className="cvl-bo-figures">
          {(
            [
              ["activeAutomations", d.activeAutomations],
              ["customersReached", d.customersReached],
              ["attributedOrders", d.attributedOrders],
              ["attributedRevenue", formatMoney(d.attributedRevenue)],
              ["recoveredCustomers", d.recoveredCustomers],
            ] as const
          ).map(([key, value]) => (
            <div key={key} className="cvl-bo-figure">
              <span className="cvl-bo-small">{t("marketing.figures." + key)}</span>
              <strong>{value}</strong>
            </div>
          ))}
        </div>
        <p className="cvl-bo-muted">{t("marketing.attribution")}</p>
      </section>

      {listError && (
        <p className="cvl-bo-error" role="alert">
          {listError}
        </p>
      )}

      {view === "automations" && (
        <>
          <section className="cvl-bo-section">
            <h3>{t("marketing.channelsTitle")}</h3>
            <ul className="cvl-mk-channels">
              {d.channels.map((c) => (
                <li key={c.channel} data-channel={c.channel}>
                  <strong>{t("marketing.channels." + c.channel)}</strong>
                  <span className={c.available ? "cvl-bo-badge" : "cvl-bo-muted"}>
                    {c.available ? t("marketing.ready") : t(reasonKey(c.unavailableReason))}
                  </span>
                </li>
              ))}
            </ul>
          </section>
          <section className="cvl-bo-section">
            <h3>{t("marketing.limitTitle")}</h3>
            <p>
              {t("marketing.limit", {
                messages: d.settings.frequencyCapMessages,
                days: d.settings.frequencyCapDays,
              })}
            </p>
            <div className="cvl-bo-row">
              <label className="cvl-bo-field">
                {t("marketing.limitMessages")}
                <input
                  type="number"
                  min={1}
                  max={50}
                  value={shownLimit.messages}
                  onChange={(e) => setLimit({ ...shownLimit, messages: e.target.value })}
                />
              </label>
              <label className="cvl-bo-field">
                {t("marketing.limitDays")}
                <input
                  type="number"
                  min={1}
                  max={365}
                  value={shownLimit.days}
                  onChange={(e) => setLimit({ ...shownLimit, days: e.target.value })}
                />
              </label>
              <button type="button" className="cvl-bo-button" onClick={() => void saveLimit()}>
                {t("marketing.saveLimit")}
              </button>
            </div>
            {limitNote && (
              <p className={limitNote.error ? "cvl-bo-error" : "cvl-bo-muted"}>{limitNote.text}</p>
            )}
          </section>
          <section className="cvl-bo-section">
            <h3>{t("marketing.templatesTitle")}</h3>
            <div className="cvl-mk-templates">
              {AUTOMATION_TEMPLATES.map((tpl) => (
                <div key={tpl.id} className="cvl-bo-card" data-template={tpl.id}>
                  <strong>{t("marketing.templates." + tpl.id)}</strong>
                  <button
                    type="button"
                    className="cvl-bo-button"
                    disabled={!available(tpl.trigger)}
                    onClick={() => setEditing({ automation: null, template: tpl })}
                  >
                    {available(tpl.trigger) ? t("marketing.setUp") : t("marketing.unavailable")}
                  </button>
                </div>
              ))}
            </div>
          </section>
          <section className="cvl-bo-section">
            <h3>{t("marketing.yourAutomations")}</h3>
            {data.automations.length === 0 ? (
              <p className="cvl-bo-muted">{t("marketing.noAutomations")}</p>
            ) : (
              <ul className="cvl-mk-list" data-testid="automations">
                {data.automations.map((a) => (
                  <li key={a.id} data-automation={a.id}>
                    <span className={"cvl-bo-badge" + (a.enabled ? "" : " cvl-bo-badge-off")}>
                      {a.enabled ? t("marketing.on") : t("marketing.off")}
                    </span>
                    <strong>{a.name}</strong>
                    <span>{t("marketing.channels." + a.channel)}</span>
                    <span>{t("marketing.sent", { sent: a.messages.sent })}</span>
                    <span>
                      {t("marketing.attributed", {
                        orders: a.attributedOrders,
                        revenue: formatMoney(a.attributedRevenue),
                      })}
                    </span>
                    <span className="cvl-bo-row">
                      <button
                        type="button"
                        className="cvl-bo-button"
                        onClick={() => setEditing({ automation: a, template: null })}
                      >
                        {t("marketing.edit")}
                      </button>
                      <button
                        type="button"
                        className="cvl-bo-button"
                        onClick={() =>
                          void act(() => marketingApi.updateAutomation(tenantId, a.id, toggledAutomation(a)))
                        }
                      >
                        {a.enabled ? t("marketing.turnOff") : t("marketing.turnOn")}
                      </button>
                    </span>
                  </li>
                ))}
              </ul>
            )}
          </section>
        </>
      )}

      {view === "campaigns" && (
        <section className="cvl-bo-section">
          <div className="cvl-bo-spread">
            <h3>{t("marketing.campaignsTitle")}</h3>
            <button type="button" className="cvl-bo-button cvl-bo-primary" onClick={() => setWizard(true)}>
              {t("marketing.newCampaign")}
            </button>
          </div>
          {data.campaigns.length === 0 ? (
            <p className="cvl-bo-muted">{t("marketing.noCampaigns")}</p>
          ) : (
            <ul className="cvl-mk-list" data-testid="campaigns">
              {data.campaigns.map((c) => (
                <li key={c.id} data-campaign={c.id}>
                  <span className="cvl-bo-badge">{t("marketing.statuses." + (c.status || "draft"))}</span>
                  <strong>{c.name}</strong>
                  <span>{t("marketing.channels." + c.channel)}</span>
                  <span>{t("marketing.sent", { sent: c.messages.sent })}</span>
                  <span>
                    {t("marketing.attributed", {
                      orders: c.attributedOrders,
                      revenue: formatMoney(c.attributedRevenue),
                    })}
                  </span>
                  <span className="cvl-bo-row">
                    {canLaunch(c.status) && (
                      <button
                        type="button"
                        className="cvl-bo-button"
                        onClick={() => void act(() => marketingApi.launchCampaign(tenantId, c.id))}
                      >
                        {t("marketing.launch")}
                      </button>
                    )}
                    {canCancel(c.status) && (
                      <button
                        type="button"
                        className="cvl-bo-button cvl-bo-danger"
                        onClick={() => void act(() => marketingApi.cancelCampaign(tenantId, c.id))}
                      >
                        {t("marketing.cancel")}
                      </button>
                    )}
                  </span>
                </li>
              ))}
            </ul>
          )}
        </section>
      )}

      {editing && (
        <AutomationEditor
          tenantId={tenantId}
          automation={editing.automation}
          template={editing.template}
          channels={d.channels}
          offers={data.offers}
          onClose={() => setEditing(null)}
          onSaved={() => {
            setEditing(null);
            reload();
          }}
        />
      )}
      {wizard && (
        <CampaignWizard
          tenantId={tenantId}
          channels={d.channels}
          offers={data.offers}
          onClose={() => setWizard(false)}
          onDone={() => {
            setWizard(false);
            reload();
          }}
        />
      )}
    </div>
  );
}
