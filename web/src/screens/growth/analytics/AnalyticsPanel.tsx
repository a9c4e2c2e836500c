// Sales analytics for a period: the key figures and bars, the Z report on the
// receipt printer or by e-mail to the owner, the bestsellers, the staff and
// the order archive. Under the growth overview it follows the overview's
// preset and shows every section; on its own it has periods and tabs.
import { useEffect, useRef, useState } from "react";
import { growthExclusionRange } from "../../../lib/dates/dateRange";
import { useTranslation } from "../../../i18n/useTranslation";
import { formatMoney } from "../../../lib/round2";
import { printReceipt } from "../../../services/printing/printReceipt";
import { useRestaurantSettings } from "../../../services/settings/useRestaurantSettings";
import { useStaffMembers } from "../../../services/staff/useStaffData";
import { useOptionalTenant } from "../../../services/tenant/tenantContext";
import { analyticsApi, loadSalesSummary } from "./analyticsApi";
import { Bestsellers, OverviewBars, StaffSection } from "./AnalyticsSections";
import {
  ANALYTICS_PERIODS,
  cashAndCard,
  dayRangeTimes,
  DEFAULT_Z_SECTIONS,
  periodDays,
  periodForGrowthPreset,
  Z_SECTIONS,
  zReportReceipt,
  type SalesSummary,
  type ZSection,
} from "./analyticsRules";
import { OrderArchive } from "./OrderArchive";
import "../../../ui/styles/backOffice.css";
import "./analytics.css";

const TABS = ["overview", "bestsellers", "staff", "archive"] as const;
type Tab = (typeof TABS)[number];

export interface AnalyticsPanelProps {
  /** Set when shown under the growth overview: the overview's preset. */
  growthPreset?: string;
}

interface Loaded {
  key: string;
  summary: SalesSummary | null;
  error: string | null;
}

export default function AnalyticsPanel({ growthPreset }: AnalyticsPanelProps) {
  const { t } = useTranslation();
  const tenantId = useOptionalTenant()?.tenantId ?? "";
  const { settings } = useRestaurantSettings(tenantId);
  const embedded = growthPreset !== undefined;
  const [ownPeriod, setOwnPeriod] = useState<string>("today");
  const [custom, setCustom] = useState({ from: "", to: "" });
  const [tab, setTab] = useState<Tab>("overview");
  const period = embedded ? periodForGrowthPreset(growthPreset) : ownPeriod;
  const exclusion = growthExclusionRange(settings);
  const [round, setRound] = useState(0);
  const days = periodDays(period, new Date(), custom);
  const { staff } = useStaffMembers(tenantId || null);
  const key = JSON.stringify([tenantId, days, exclusion, round]);
  const [loaded, setLoaded] = useState<Loaded>({ key: "", summary: null, error: null });
  const latest = useRef("");
  const [sections, setSections] = useState(DEFAULT_Z_SECTIONS);
  const [message, setMessage] = useState<string | null>(null);

  useEffect(() => {
    if (tenantId === "") return;
    latest.current = key;
    const [, range, excluded] = JSON.parse(key) as [string, typeof days, typeof exclusion];
    loadSalesSummary(tenantId, range, excluded).then(
      (summary) => latest.current === key && setLoaded({ key, summary, error: null }),
      (e: unknown) =>
        latest.current === key &&
        setLoaded({
          key,
          summary: null,
          error: e instanceof Error && e.message ? e.message : t("analytics.loadFailed"),
        }),
    );
  }, [tenantId, key, t]);

  if (tenantId === "") return <p className="cvl-bo-error">{t("analytics.noTenant")}</p>;
  const summary = loaded.summary;

  const print = async () => {
    if (!summary) return;
    const receipt = zReportReceipt(summary, sections);
    if (!receipt) return;
    try {
      const done = await printReceipt(receipt, tenantId, { force: true, rotateVisitToken: false });
      setMessage(done ? t("analytics.printed") : t("analytics.printFailed"));
    } catch (e) {
      setMessage(e instanceof Error ? e.message : t("analytics.printFailed"));
    }
  };
  const email = async () => {
    try {
      await analyticsApi.emailReport(tenantId, dayRangeTimes(days));
      setMessage(t("analytics.emailed"));
    } catch (e) {
      setMessage(e instanceof Error && e.message ? e.message : t("analytics.emailFailed"));
    }
  };

  const { cash, card } = summary ? cashAndCard(summary) : { cash: 0, card: 0 };
  const top = summary?.topProducts[0];
  return (
    <section className="cvl-bo-section cvl-an" data-panel="analytics">
      <div className="cvl-bo-spread">
        <h3>{t("analytics.title")}</h3>
        <button type="button" className="cvl-bo-button" onClick={() => setRound((r) => r + 1)}>
          {t("analytics.refresh")}
        </button>
      </div>
      {!embedded && (
        <>
          <p className="cvl-bo-muted">{t("analytics.subtitle")}</p>
          <div className="cvl-bo-toolbar">
            {ANALYTICS_PERIODS.map((p) => (
              <button
                key={p}
                type="button"
                className={"cvl-bo-tab" + (p === period ? " cvl-bo-primary" : "")}
                onClick={() => setOwnPeriod(p)}
              >
                {t("analytics.periods." + p)}
              </button>
            ))}
            {period === "custom" && (
              <>
                <label className="cvl-bo-field">
                  <span>{t("analytics.from")}</span>
                  <input
                    type="date"
                    value={custom.from}
                    onChange={(e) => setCustom({ ...custom, from: e.target.value })}
                  />
                </label>
                <label className="cvl-bo-field">
                  <span>{t("analytics.to")}</span>
                  <input
                    type="date"
                    value={custom.to}
                    onChange={(e) => setCustom({ ...custom, to: e.target.value })}
                  />
                </label>
              </>
            )}
          </div>
          <nav className="cvl-bo-tabs" role="tablist">
            {TABS.map((id) => (
              <button
                key={id}
                type="button"
                role="tab"
                aria-selected={id === tab}
                className={"cvl-bo-tab" + (id === tab ? " cvl-bo-primary" : "")}
                onClick={() => setTab(id)}
              >
                {t("analytics.tabs." + id)}
              </button>
            ))}
          </nav>
        </>
      )}
      {loaded.key === key && loaded.error !== null && <p className="cvl-bo-error">{loaded.error}</p>}
      {summary && (embedded || tab === "overview") && (
        <>
          <div className="cvl-bo-figures" data-testid="analytics-cards">
            <div className="cvl-bo-figure">
              <span className="cvl-bo-small">{t("analytics.revenue")}</span>
              <strong>{formatMoney(summary.totalRevenue)}</strong>
            </div>
            <div className="cvl-bo-figure">
              <span className="cvl-bo-small">{t("analytics.orders")}</span>
              <strong>{summary.completedOrders}</strong>
              {summary.cancelledOrders > 0 && (
                <span className="cvl-bo-muted">
                  {t("analytics.cancelled", { count: summary.cancelledOrders })}
                </span>
              )}
            </div>
            <div className="cvl-bo-figure">
              <span className="cvl-bo-small">{t("analytics.average")}</span>
              <strong>{formatMoney(summary.averageOrderValue)}</strong>
            </div>
            <div className="cvl-bo-figure">
              <span className="cvl-bo-small">{t("analytics.topProduct")}</span>
              <strong>{top?.name ?? "—"}</strong>
              {top && <span className="cvl-bo-muted">{t("analytics.sold", { count: top.quantity })}</span>}
            </div>
          </div>
          <OverviewBars summary={summary} />
          <div className="cvl-bo-section" data-testid="z-report">
            <h4>{t("analytics.reportSections")}</h4>
            <p>
              {t("analytics.cash")} {formatMoney(cash)} · {t("analytics.card")} {formatMoney(card)}
            </p>
            <div className="cvl-bo-row">
              {Z_SECTIONS.map((s: ZSection) => (
                <label key={s} className="cvl-bo-check">
                  <input
                    type="checkbox"
                    checked={sections[s]}
                    onChange={(e) => setSections({ ...sections, [s]: e.target.checked })}
                  />{" "}
                  {t("analytics.sections." + s)}
                </label>
              ))}
            </div>
            <div className="cvl-bo-row">
              <button type="button" className="cvl-bo-button cvl-bo-primary" onClick={() => void print()}>
                {t("analytics.print")}
              </button>
              <button type="button" className="cvl-bo-button" onClick={() => void email()}>
                {t("analytics.email")}
              </button>
            </div>
            {message && (
              <p className="cvl-bo-muted" role="status">
                {message}
              </p>
            )}
          </div>
        </>
      )}
      {summary && (embedded || tab === "bestsellers") && <Bestsellers summary={summary} />}
      {summary && (embedded || tab === "staff") && <StaffSection summary={summary} staff={staff} />}
      {(embedded || tab === "archive") && <OrderArchive tenantId={tenantId} exclusion={exclusion} />}
    </section>
  );
}
