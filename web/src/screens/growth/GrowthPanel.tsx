// Where the restaurant's sales come from, what the platforms cost it, and the
// tools to bring guests back and grow direct orders.
import { useCallback, useEffect, useRef, useState } from "react";
import { DEFAULT_GROWTH_PRESET } from "./data/growthPeriod";
import { useTranslation } from "../../i18n/useTranslation";
import { useRestaurantSettings } from "../../services/settings/useRestaurantSettings";
import { useTenant } from "../../services/tenant/tenantContext";
import { BrandCentre } from "./BrandCentre";
import { CommissionsTab } from "./CommissionsTab";
import { CustomersTab } from "./customers/CustomersTab";
import { CampaignsPanel, type MarketingView } from "./marketing/CampaignsPanel";
import QRMenuSystem from "./qr-menu/QRMenuSystem";
import { DirectTab } from "./DirectTab";
import { OverviewTab } from "./OverviewTab";
import { useGrowthOverview } from "./useGrowthOverview";
import "../../ui/styles/backOffice.css";
import "./growth.css";

const GROWTH_TABS = [
  { id: "overview", subTabs: [] },
  { id: "customers", subTabs: [] },
  { id: "marketing", subTabs: ["campaigns", "automations"] },
  { id: "direct", subTabs: ["performance", "qr", "commissions"] },
  { id: "brand", subTabs: ["profile", "materials"] },
] as const;

type TabId = (typeof GROWTH_TABS)[number]["id"];

/** The campaigns stay visible but untouchable until the restaurant switches on a messaging pack. */
function SoonCard({ children }: { children: React.ReactNode }) {
  const { t } = useTranslation();
  const blurred = useRef<HTMLDivElement>(null);
  useEffect(() => {
    blurred.current?.setAttribute("inert", "");
  }, []);
  return (
    <div className="cvl-gr-soon">
      <div ref={blurred} className="cvl-gr-soon-content" aria-hidden="true">
        {children}
      </div>
      <div className="cvl-bo-card cvl-gr-soon-card">
        <span className="cvl-bo-badge">{t("growth.soon.badge")}</span>
        <h3>{t("growth.soon.title")}</h3>
        <p>{t("growth.soon.body")}</p>
      </div>
    </div>
  );
}

export default function GrowthPanel({ onNavigate }: { onNavigate?: (screenId: string) => void }) {
  const { t } = useTranslation();
  const { tenantId } = useTenant();
  const { settings } = useRestaurantSettings(tenantId);
  const [tab, setTab] = useState<TabId>("overview");
  const [subTab, setSubTab] = useState("");
  const [preset, setPreset] = useState<string>(DEFAULT_GROWTH_PRESET);
  const overview = useGrowthOverview(tenantId, preset, settings);
  const refreshOverview = overview.refresh;

  const open = useCallback((id: TabId, sub?: string) => {
    setTab(id);
    setSubTab(sub ?? GROWTH_TABS.find((g) => g.id === id)?.subTabs[0] ?? "");
  }, []);
  const subTabs = GROWTH_TABS.find((g) => g.id === tab)?.subTabs ?? [];

  return (
    <div className="cvl-bo cvl-gr" data-screen="growth">
      <header>
        <h2>{t("growth.title")}</h2>
        <p className="cvl-bo-muted">{t("growth.subtitle")}</p>
      </header>
      <nav className="cvl-bo-tabs" role="tablist">
        {GROWTH_TABS.map((g) => (
          <button
            key={g.id}
            type="button"
            role="tab"
            aria-selected={g.id === tab}
            className={"cvl-bo-tab" + (g.id === tab ? " cvl-bo-primary" : "")}
            onClick={() => open(g.id)}
          >
            {t("growth.tabs." + g.id)}
          </button>
        ))}
      </nav>
      {subTabs.length > 0 && (
        <nav className="cvl-bo-toolbar" role="tablist">
          {subTabs.map((s) => (
            <button
              key={s}
              type="button"
              role="tab"
              aria-selected={s === subTab}
              className={"cvl-bo-tab" + (s === subTab ? " cvl-bo-primary" : "")}
              onClick={() => setSubTab(s)}
            >
              {t("growth.subTabs." + s)}
            </button>
          ))}
        </nav>
      )}
      {tab === "overview" && (
        <OverviewTab
          preset={preset}
          onPreset={setPreset}
          state={overview}
          onSetCommission={() => open("direct", "commissions")}
        />
      )}
      {tab === "customers" && <CustomersTab tenantId={tenantId} />}
      {tab === "marketing" && (
        <SoonCard>
          <CampaignsPanel tenantId={tenantId} view={subTab as MarketingView} />
        </SoonCard>
      )}
      {tab === "direct" && subTab === "commissions" && (
        <CommissionsTab tenantId={tenantId} onChanged={refreshOverview} />
      )}
      {tab === "direct" && subTab === "qr" && <QRMenuSystem />}
      {tab === "brand" && <BrandCentre tenantId={tenantId} view={subTab} />}
      {tab === "direct" && subTab === "performance" && (
        <DirectTab
          tenantId={tenantId}
          preset={preset}
          onAction={(action) =>
            action === "campaign"
              ? open("marketing")
              : action === "loyalty"
                ? onNavigate?.("loyalty")
                : open("direct", "qr")
          }
        />
      )}
    </div>
  );
}
