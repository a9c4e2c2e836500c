// Campaign orders: the tenant's campaigns, the open group orders, how the
// campaigns were used, and the group-order settings.
import { useMemo, useState } from "react";
import type { Campaign } from "../../services/catalogue/campaign";
import { useOrders, useProducts } from "../../services/catalogue/liveSources";
import { menuService } from "../../services/catalogue/menuService";
import { usePolledQuery } from "../../clients/cloud/usePolledQuery";
import { growthExclusionRange } from "../../lib/dates/dateRange";
import { useTranslation } from "../../i18n/useTranslation";
import { formatMoney } from "../../lib/round2";
import { useRestaurantSettings } from "../../services/settings/useRestaurantSettings";
import type { GroupOrderSettings } from "../../services/settings/restaurantSettings";
import { BackOfficeTabs } from "../../ui/BackOfficeTabs";
import { useTenant } from "../../services/tenant/tenantContext";
import { CampaignsTab } from "./CampaignsTab";
import { GroupOrdersTab } from "./GroupOrdersTab";
import {
  discountProblem,
  amount,
  campaignAnalytics,
  filterCampaigns,
  groupOrderSettingsOf,
  isActiveNow,
  type CampaignFilter,
  type GroupOrder,
} from "./groupOrderRules";
import { MONEY } from "../../lib/inputRules";
import { AmountField } from "../../ui/AmountField";
import { groupOrderService, saveGroupOrderSettings } from "./groupOrderService";
import "../../ui/styles/backOffice.css";
import "./groupOrders.css";

const TABS = ["campaigns", "groupOrders", "analytics", "settings"] as const;
type Tab = (typeof TABS)[number];

export const GROUP_ORDERS_POLL_MS = 5_000;
/** The campaigns share the pricing's cache key; this screen reads them more often. */
export const CAMPAIGNS_SCREEN_POLL_MS = 20_000;

function AnalyticsTab({
  orders,
  exclude,
  activeCount,
}: {
  orders: ReturnType<typeof useOrders>["orders"];
  exclude: ReturnType<typeof growthExclusionRange>;
  activeCount: number;
}) {
  const { t } = useTranslation();
  const figures = useMemo(() => campaignAnalytics(orders, exclude), [orders, exclude]);
  const types = ["all", "online", "dine_in", "takeaway", "delivery"] as const;
  return (
    <section className="cvl-go-tab">
      <h3>{t("groupOrders.analytics.title")}</h3>
      <div className="cvl-bo-figures">
        <div className="cvl-bo-figure">
          <span>{t("groupOrders.analytics.totalOrders")}</span>
          <strong>{figures.totalOrders}</strong>
        </div>
        <div className="cvl-bo-figure">
          <span>{t("groupOrders.analytics.totalRevenue")}</span>
          <strong>{formatMoney(figures.totalRevenue)}</strong>
        </div>
        <div className="cvl-bo-figure">
          <span>{t("groupOrders.analytics.activeCampaigns")}</span>
          <strong>{activeCount}</strong>
        </div>
      </div>
      <div className="cvl-bo-section">
        <h3>{t("groupOrders.analytics.byType")}</h3>
        <div className="cvl-bo-figures cvl-go-types">
          {types.map((type) => (
            <div key={type} className="cvl-bo-figure" data-order-type={type}>
              <span>{t("groupOrders.analytics.types." + type)}</span>
              <strong>{figures.byType[type]}</strong>
            </div>
          ))}
        </div>
      </div>
      <div className="cvl-bo-section">
        <h3>{t("groupOrders.analytics.performance")}</h3>
        {figures.usage.length === 0 ? (
          <p className="cvl-bo-muted">{t("groupOrders.analytics.none")}</p>
        ) : (
          figures.usage.map((u) => (
            <div key={u.name} className="cvl-go-usage">
              <div className="cvl-bo-spread">
                <b>{u.name}</b>
                <span className="cvl-bo-muted">
                  {t("groupOrders.analytics.usage", { count: u.orders, amount: amount(u.saved) })}
                </span>
              </div>
              <div className="cvl-go-bar">
                <span style={{ width: u.percent + "%" }} />
              </div>
            </div>
          ))
        )}
      </div>
    </section>
  );
}

function SettingsTab({ tenantId, stored }: { tenantId: string; stored: GroupOrderSettings }) {
  const { t } = useTranslation();
  const [form, setForm] = useState({
    enabled: stored.enabled,
    timeLimit: String(stored.timeLimit),
    minimumMembers: String(stored.minimumMembers),
    autoDiscount: {
      enabled: stored.autoDiscount.enabled,
      type: stored.autoDiscount.type,
      value: String(stored.autoDiscount.value),
      minimumTotal: String(stored.autoDiscount.minimumTotal),
    },
  });
  const [busy, setBusy] = useState(false);
  const auto = (patch: Partial<typeof form.autoDiscount>) =>
    setForm((f) => ({ ...f, autoDiscount: { ...f.autoDiscount, ...patch } }));
  const s = (key: string) => t("groupOrders.settings." + key);

  async function save() {
    const problem = discountProblem(form.autoDiscount.value, form.autoDiscount.minimumTotal);
    if (problem) {
      window.alert(t(problem.key, problem.values));
      return;
    }
    setBusy(true);
    try {
      await saveGroupOrderSettings(tenantId, form);
      window.alert(t("groupOrders.settings.saved"));
    } catch {
      window.alert(t("groupOrders.settings.failed"));
    } finally {
      setBusy(false);
    }
  }

  return (
    <section className="cvl-go-tab">
      <p className="cvl-bo-warning">{s("note")}</p>
      <div className="cvl-bo-section">
        <h3>{s("basic")}</h3>
        <div className="cvl-bo-fields">
          <label className="cvl-bo-check">
            <input
              type="checkbox"
              checked={form.enabled}
              onChange={(e) => setForm((f) => ({ ...f, enabled: e.target.checked }))}
            />
            {s("enable")}
          </label>
          <label className="cvl-bo-field">
            {s("timeLimit")}
            <input
              type="number"
              min={5}
              max={120}
              value={form.timeLimit}
              onChange={(e) => setForm((f) => ({ ...f, timeLimit: e.target.value }))}
            />
          </label>
          <label className="cvl-bo-field">
            {s("minimumMembers")}
            <input
              type="number"
              min={2}
              max={50}
              value={form.minimumMembers}
              onChange={(e) => setForm((f) => ({ ...f, minimumMembers: e.target.value }))}
            />
          </label>
        </div>
      </div>
      <div className="cvl-bo-section">
        <h3>{s("autoDiscount")}</h3>
        <div className="cvl-go-pair">
          <label className="cvl-bo-field">
            {t("groupOrders.editor.discountType")}
            <select
              value={form.autoDiscount.type}
              onChange={(e) => auto({ type: e.target.value === "fixed" ? "fixed" : "percentage" })}
            >
              <option value="percentage">{t("groupOrders.percentage")}</option>
              <option value="fixed">{t("groupOrders.fixed")}</option>
            </select>
          </label>
          <label className="cvl-bo-field">
            {s("discountValue")}
            <AmountField
              name="autoDiscount.value"
              rule={MONEY}
              value={form.autoDiscount.value}
              onChange={(value) => auto({ value })}
            />
          </label>
          <label className="cvl-bo-field">
            {s("minimumTotal")}
            <AmountField
              name="autoDiscount.minimumTotal"
              rule={MONEY}
              value={form.autoDiscount.minimumTotal}
              onChange={(minimumTotal) => auto({ minimumTotal })}
            />
          </label>
        </div>
      </div>
      <div className="cvl-bo-toolbar">
        <button
          type="button"
          className="cvl-bo-button cvl-bo-primary"
          disabled={busy}
          onClick={() => void save()}
        >
          {s("save")}
        </button>
      </div>
    </section>
  );
}

export function GroupOrdersPanel() {
  const { t } = useTranslation();
  const { tenantId } = useTenant();
  const [tab, setTab] = useState<Tab>("campaigns");
  const [filter, setFilter] = useState<CampaignFilter>("active");
  const { settings } = useRestaurantSettings(tenantId);
  const { products } = useProducts(tenantId);
  const { orders } = useOrders(tenantId);
  const groupsQuery = usePolledQuery<GroupOrder[]>(
    tenantId === "" ? "" : "group-orders:" + tenantId,
    (signal) => groupOrderService.list(tenantId, undefined, signal),
    { intervalMs: GROUP_ORDERS_POLL_MS },
  );
  const campaignsQuery = usePolledQuery<Campaign[]>(
    tenantId === "" ? "" : "campaigns:" + tenantId,
    () => menuService.getCampaigns(tenantId),
    { intervalMs: CAMPAIGNS_SCREEN_POLL_MS },
  );
  const campaigns = campaignsQuery.data ?? [];
  const groupSettings = groupOrderSettingsOf(settings);

  return (
    <div className="cvl-bo cvl-go" data-screen="group-orders">
      <header>
        <h2>{t("groupOrders.title")}</h2>
        <p className="cvl-bo-muted">{t("groupOrders.subtitle")}</p>
      </header>
      <BackOfficeTabs
        tabs={TABS}
        current={tab}
        onChoose={setTab}
        label={(name) => t("groupOrders.tabs." + name)}
      />
      {tab === "campaigns" && (
        <CampaignsTab
          tenantId={tenantId}
          campaigns={campaigns}
          products={products}
          filter={filter}
          onFilter={setFilter}
          reload={campaignsQuery.refresh}
        />
      )}
      {tab === "groupOrders" && (
        <GroupOrdersTab
          tenantId={tenantId}
          settings={settings}
          groups={groupsQuery.data ?? []}
          minimumMembers={groupSettings.minimumMembers}
          timeLimit={groupSettings.timeLimit}
          refresh={groupsQuery.refresh}
        />
      )}
      {tab === "analytics" && (
        <AnalyticsTab
          orders={orders}
          exclude={growthExclusionRange(settings)}
          activeCount={filterCampaigns(campaigns, filter).filter((c) => isActiveNow(c)).length}
        />
      )}
      {tab === "settings" && (
        <SettingsTab key={JSON.stringify(groupSettings)} tenantId={tenantId} stored={groupSettings} />
      )}
    </div>
  );
}
