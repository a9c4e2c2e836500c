// The tenant's campaigns: filters, cards with their switch and actions, and the editor.
import { useState } from "react";
import type { Campaign, CampaignOrderType } from "../../services/catalogue/campaign";
import { menuService } from "../../services/catalogue/menuService";
import type { Product } from "../../services/catalogue/product";
import { useTranslation } from "../../i18n/useTranslation";
import {
  CAMPAIGN_EDITOR_CHANNELS,
  campaignChannels,
  formatChannelList,
} from "../../services/pricing/channels";
import { formatMoney } from "../../lib/round2";
import { DiscountText } from "./GroupOrdersTab";
import {
  discountProblem,
  amount,
  campaignForm,
  campaignSaveBody,
  EMPTY_CAMPAIGN_FORM,
  filterCampaigns,
  isActiveNow,
  toggleChannel,
  type CampaignFilter,
  type CampaignForm,
} from "./groupOrderRules";
import { MONEY } from "../../lib/inputRules";
import { AmountField } from "../../ui/AmountField";

const FILTERS: readonly CampaignFilter[] = ["active", "all", "past"];
const ORDER_TYPES: readonly CampaignOrderType[] = ["all", "online", "dine_in", "takeaway", "delivery"];
const APPLIES_ICONS: Record<CampaignOrderType, string> = {
  all: "🔹",
  online: "📱",
  dine_in: "🏪",
  takeaway: "🥡",
  delivery: "🚚",
};

function dateText(value: string | null): string {
  if (!value) return "—";
  const d = new Date(value);
  return Number.isFinite(d.getTime()) ? d.toLocaleDateString("en-GB") : value;
}

function CampaignCard({
  campaign,
  onToggle,
  onDuplicate,
  onEdit,
  onDelete,
}: {
  campaign: Campaign;
  onToggle: () => void;
  onDuplicate: () => void;
  onEdit: () => void;
  onDelete: () => void;
}) {
  const { t } = useTranslation();
  const active = isActiveNow(campaign);
  const channels = formatChannelList(campaignChannels(campaign), t("pricing.channels.all"));
  return (
    <article className="cvl-bo-card cvl-go-campaign" data-campaign-id={campaign.id}>
      <div className="cvl-bo-spread">
        <h3>
          {campaign.name}
          {active && (
            <span className="cvl-bo-badge cvl-go-ready">{t("groupOrders.campaigns.activeBadge")}</span>
          )}
        </h3>
        <label className="cvl-go-switch">
          <input
            type="checkbox"
            role="switch"
            checked={campaign.enabled}
            aria-label={t(
              campaign.enabled ? "groupOrders.campaigns.disable" : "groupOrders.campaigns.enable",
            )}
            title={t(campaign.enabled ? "groupOrders.campaigns.disable" : "groupOrders.campaigns.enable")}
            onChange={onToggle}
          />
        </label>
      </div>
      {campaign.description && <p className="cvl-bo-muted">{campaign.description}</p>}
      <div className="cvl-go-discount">
        🏷️ <DiscountText type={campaign.discount.type} value={campaign.discount.value} />
        {campaign.discount.minimumTotal > 0 && (
          <div className="cvl-bo-muted">
            {t("groupOrders.campaigns.minimumOrder", { amount: amount(campaign.discount.minimumTotal) })}
          </div>
        )}
      </div>
      <dl className="cvl-go-facts">
        <dt>{t("groupOrders.campaigns.start")}</dt>
        <dd>{dateText(campaign.startDate)}</dd>
        <dt>{t("groupOrders.campaigns.end")}</dt>
        <dd>{dateText(campaign.endDate)}</dd>
        <dt>{t("groupOrders.campaigns.products")}</dt>
        <dd>
          {campaign.products.length > 0 && !campaign.allProducts
            ? t("groupOrders.campaigns.selectedProducts", { count: campaign.products.length })
            : t("groupOrders.campaigns.allProducts")}
        </dd>
        <dt>{t("groupOrders.campaigns.channels")}</dt>
        <dd>{channels}</dd>
        <dt>{t("groupOrders.campaigns.appliesTo")}</dt>
        <dd>
          {APPLIES_ICONS[campaign.orderType]} {t("groupOrders.campaigns.applies." + campaign.orderType)}
        </dd>
      </dl>
      {campaign.priority > 1 && (
        <div className="cvl-bo-muted">
          {t("groupOrders.campaigns.priority", { priority: campaign.priority })}
        </div>
      )}
      {!campaign.enabled && (
        <div className="cvl-bo-badge cvl-bo-badge-warn">{t("groupOrders.campaigns.disabled")}</div>
      )}
      <div className="cvl-bo-row cvl-go-actions">
        <button type="button" className="cvl-bo-button cvl-bo-small" onClick={onDuplicate}>
          📄 {t("groupOrders.campaigns.duplicate")}
        </button>
        <button type="button" className="cvl-bo-button cvl-bo-small" onClick={onEdit}>
          ✏️ {t("groupOrders.campaigns.edit")}
        </button>
        <button type="button" className="cvl-bo-button cvl-bo-small cvl-bo-danger" onClick={onDelete}>
          🗑️ {t("groupOrders.campaigns.delete")}
        </button>
      </div>
    </article>
  );
}

function CampaignEditor({
  initial,
  products,
  onSave,
  onClose,
}: {
  initial: CampaignForm;
  products: Product[];
  onSave: (form: CampaignForm) => Promise<boolean>;
  onClose: () => void;
}) {
  const { t } = useTranslation();
  const [form, setForm] = useState(initial);
  const [busy, setBusy] = useState(false);
  const set = (patch: Partial<CampaignForm>) => setForm((f) => ({ ...f, ...patch }));
  const e = (key: string) => t("groupOrders.editor." + key);

  function toggleProduct(id: string) {
    set({
      products: form.products.includes(id) ? form.products.filter((p) => p !== id) : [...form.products, id],
    });
  }

  async function save() {
    setBusy(true);
    const done = await onSave(form);
    setBusy(false);
    if (done) onClose();
  }

  return (
    <div className="cvl-bo-overlay" role="presentation">
      <div
        className="cvl-bo-dialog cvl-go-editor"
        role="dialog"
        aria-modal="true"
        aria-label={e(form.id ? "editTitle" : "createTitle")}
      >
        <h3>{e(form.id ? "editTitle" : "createTitle")}</h3>
        <div className="cvl-bo-fields">
          <label className="cvl-bo-field">
            {e("name")}
            <input
              value={form.name}
              placeholder={e("namePlaceholder")}
              onChange={(ev) => set({ name: ev.target.value })}
            />
          </label>
          <label className="cvl-bo-field">
            {e("description")}
            <textarea
              rows={2}
              value={form.description}
              placeholder={e("descriptionPlaceholder")}
              onChange={(ev) => set({ description: ev.target.value })}
            />
          </label>
          <div className="cvl-go-pair">
            <label className="cvl-bo-field">
              {e("startDate")}
              <input
                type="date"
                value={form.startDate}
                onChange={(ev) => set({ startDate: ev.target.value })}
              />
            </label>
            <label className="cvl-bo-field">
              {e("endDate")}
              <input type="date" value={form.endDate} onChange={(ev) => set({ endDate: ev.target.value })} />
            </label>
          </div>
          <label className="cvl-bo-field">
            {e("applyTo")}
            <select
              value={form.orderType}
              onChange={(ev) => set({ orderType: ev.target.value as CampaignOrderType })}
            >
              {ORDER_TYPES.map((o) => (
                <option key={o} value={o}>
                  {t("groupOrders.editor.orderTypes." + o)}
                </option>
              ))}
            </select>
            <span className="cvl-bo-muted">{t("groupOrders.editor.orderTypeHints." + form.orderType)}</span>
          </label>
          <div className="cvl-bo-field">
            {e("activeOn")}
            <div className="cvl-bo-row cvl-go-chips" role="group" aria-label={e("activeOn")}>
              {CAMPAIGN_EDITOR_CHANNELS.map((c) => (
                <button
                  key={c.id}
                  type="button"
                  className={
                    "cvl-bo-button cvl-bo-small" + (form.channels.includes(c.id) ? " cvl-bo-primary" : "")
                  }
                  aria-pressed={form.channels.includes(c.id)}
                  onClick={() => set({ channels: toggleChannel(form.channels, c.id) })}
                >
                  {t(c.label)}
                </button>
              ))}
            </div>
            <span className="cvl-bo-muted">{e("channelsHint")}</span>
          </div>
          <label className="cvl-bo-field">
            {e("priority")}
            <input
              type="number"
              min={1}
              max={10}
              value={form.priority}
              onChange={(ev) => set({ priority: ev.target.value })}
            />
            <span className="cvl-bo-muted">{e("priorityHint")}</span>
          </label>
          <label className="cvl-bo-check">
            <input
              type="checkbox"
              checked={form.enabled}
              onChange={(ev) => set({ enabled: ev.target.checked })}
            />
            {e("enable")}
          </label>
          <div className="cvl-go-pair">
            <label className="cvl-bo-field">
              {e("discountType")}
              <select
                value={form.discountType}
                onChange={(ev) => set({ discountType: ev.target.value === "fixed" ? "fixed" : "percentage" })}
              >
                <option value="percentage">{t("groupOrders.percentage")}</option>
                <option value="fixed">{t("groupOrders.fixed")}</option>
              </select>
            </label>
            <label className="cvl-bo-field">
              {e("discountValue")}
              <AmountField
                name="discountValue"
                rule={MONEY}
                value={form.discountValue}
                placeholder={form.discountType === "fixed" ? "50" : "10"}
                onChange={(discountValue) => set({ discountValue })}
              />
            </label>
            <label className="cvl-bo-field">
              {e("minTotal")}
              <AmountField
                name="minimumTotal"
                rule={MONEY}
                value={form.minimumTotal}
                onChange={(minimumTotal) => set({ minimumTotal })}
              />
            </label>
          </div>
          <div className="cvl-bo-field">
            {e("selectProducts")}
            <div className="cvl-bo-row cvl-go-chips">
              <button
                type="button"
                className={
                  "cvl-bo-button cvl-bo-small" + (form.products.length === 0 ? " cvl-bo-primary" : "")
                }
                onClick={() => set({ products: [] })}
              >
                {form.products.length === 0 ? e("allChosen") : e("selectAll")}
              </button>
              {products.map((p) => (
                <button
                  key={p.id}
                  type="button"
                  className={
                    "cvl-bo-button cvl-bo-small" + (form.products.includes(p.id) ? " cvl-bo-primary" : "")
                  }
                  aria-pressed={form.products.includes(p.id)}
                  onClick={() => toggleProduct(p.id)}
                >
                  {p.name} - {formatMoney(p.price)}
                </button>
              ))}
            </div>
            <span className="cvl-bo-muted">
              {form.products.length === 0
                ? e("allSummary")
                : t("groupOrders.editor.countSummary", { count: form.products.length })}
            </span>
          </div>
        </div>
        <div className="cvl-bo-row">
          <button type="button" className="cvl-bo-button" onClick={onClose}>
            {t("groupOrders.cancel")}
          </button>
          <button
            type="button"
            className="cvl-bo-button cvl-bo-primary"
            disabled={busy}
            onClick={() => void save()}
          >
            {e(form.id ? "update" : "create")}
          </button>
        </div>
      </div>
    </div>
  );
}

export function CampaignsTab({
  tenantId,
  campaigns,
  products,
  filter,
  onFilter,
  reload,
}: {
  tenantId: string;
  campaigns: Campaign[];
  products: Product[];
  filter: CampaignFilter;
  onFilter: (f: CampaignFilter) => void;
  reload: () => void;
}) {
  const { t } = useTranslation();
  const [editing, setEditing] = useState<CampaignForm | null>(null);
  const shown = filterCampaigns(campaigns, filter);

  async function toggle(c: Campaign) {
    try {
      await menuService.updateCampaign(tenantId, c.id, { ...c, enabled: !c.enabled });
      reload();
    } catch {
      window.alert(t("groupOrders.campaigns.updateFailed"));
    }
  }

  async function remove(c: Campaign) {
    try {
      await menuService.deleteCampaign(tenantId, c.id);
      reload();
      window.alert(t("groupOrders.campaigns.deleted"));
    } catch {
      window.alert(t("groupOrders.campaigns.deleteFailed"));
    }
  }

  async function save(form: CampaignForm): Promise<boolean> {
    const body = campaignSaveBody(form);
    if (!body) {
      window.alert(t("groupOrders.editor.required"));
      return false;
    }
    const problem = discountProblem(form.discountValue, form.minimumTotal);
    if (problem) {
      window.alert(t(problem.key, problem.values));
      return false;
    }
    try {
      if (form.id) await menuService.updateCampaign(tenantId, form.id, body);
      else await menuService.createCampaign(tenantId, body);
    } catch {
      window.alert(t("groupOrders.editor.saveFailed"));
      return false;
    }
    reload();
    window.alert(t(form.id ? "groupOrders.editor.updated" : "groupOrders.editor.created"));
    return true;
  }

  return (
    <section className="cvl-go-tab">
      <div className="cvl-bo-toolbar">
        <div className="cvl-bo-row" role="group">
          {FILTERS.map((f) => (
            <button
              key={f}
              type="button"
              className={"cvl-bo-button" + (filter === f ? " cvl-bo-primary" : "")}
              aria-pressed={filter === f}
              onClick={() => onFilter(f)}
            >
              {t("groupOrders.campaigns.filters." + f)}
            </button>
          ))}
        </div>
        <span className="cvl-bo-grow" />
        <button
          type="button"
          className="cvl-bo-button cvl-bo-primary"
          onClick={() => setEditing(EMPTY_CAMPAIGN_FORM)}
        >
          + {t("groupOrders.editor.createTitle")}
        </button>
      </div>
      {shown.length === 0 ? (
        <div className="cvl-go-empty">
          <div className="cvl-go-empty-icon">📢</div>
          <h3>
            {t(
              filter === "past" ? "groupOrders.campaigns.pastEmptyTitle" : "groupOrders.campaigns.emptyTitle",
            )}
          </h3>
          <p className="cvl-bo-muted">
            {t(filter === "past" ? "groupOrders.campaigns.pastEmptyText" : "groupOrders.campaigns.emptyText")}
          </p>
        </div>
      ) : (
        <div className="cvl-bo-cards cvl-go-cards">
          {shown.map((c) => (
            <CampaignCard
              key={c.id}
              campaign={c}
              onToggle={() => void toggle(c)}
              onDuplicate={() => setEditing(campaignForm(c, true))}
              onEdit={() => setEditing(campaignForm(c))}
              onDelete={() => void remove(c)}
            />
          ))}
        </div>
      )}
      {editing && (
        <CampaignEditor
          initial={editing}
          products={products}
          onSave={save}
          onClose={() => setEditing(null)}
        />
      )}
    </section>
  );
}
