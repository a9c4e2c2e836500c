// Consumer insights: what guests did on the service for this restaurant over
// 7, 30 or 90 days, the guests linked to it and the path from view to visit.
import { useState } from "react";
import { useTranslation } from "../../i18n/useTranslation";
import { BackOfficeTabs } from "../../ui/BackOfficeTabs";
import { guestsApi, listOf } from "./guestsApi";
import { insightsEmpty, type Body } from "./guestsRules";
import { ErrorBox, Figure } from "./LoyaltyPanel";
import { useGuestsLoad } from "./useGuestsLoad";

type Tab = "dashboard" | "customers" | "funnel";
const TABS: readonly Tab[] = ["dashboard", "customers", "funnel"];
const PERIODS = [7, 30, 90] as const;
const FIGURES = [
  "profileViews",
  "dishViews",
  "saves",
  "orderDirectClicks",
  "verifiedVisits",
  "repeatVerifiedVisitors",
  "verifiedReviews",
  "averageVerifiedRating",
  "gourmetVisitors",
  "rewardRedemptions",
  "discoveryUnlocks",
] as const;

const text = (value: unknown) => (value === undefined || value === null ? "" : String(value));

export function InsightsPanel({ tenantId }: { tenantId: string }) {
  const { t } = useTranslation();
  const [days, setDays] = useState<number>(30);
  const [tab, setTab] = useState<Tab>("dashboard");
  const failText = t("guests.insights.loadFailed");
  const dashboard = useGuestsLoad(
    tenantId && tab === "dashboard" ? () => guestsApi.insightsDashboard(tenantId, days) : null,
    tenantId + "|" + days + "|" + tab,
    failText,
  );
  const customers = useGuestsLoad(
    tenantId && tab === "customers" ? () => guestsApi.insightsCustomers(tenantId) : null,
    tenantId + "|" + tab,
    failText,
  );
  const funnel = useGuestsLoad(
    tenantId && tab === "funnel" ? () => guestsApi.insightsFunnel(tenantId, days) : null,
    tenantId + "|" + days + "|" + tab,
    failText,
  );
  if (!tenantId) return <p className="cvl-bo-muted">{t("guests.insights.noTenant")}</p>;
  const d = dashboard.data;
  const figure = (key: (typeof FIGURES)[number]) =>
    key === "saves" && d
      ? `${Number(d.restaurantSaves) || 0} + ${Number(d.dishSaves) || 0}`
      : text(d?.[key] ?? 0);

  return (
    <div className="cvl-guests-panel" data-panel="insights">
      <div className="cvl-bo-toolbar">
        {PERIODS.map((period) => (
          <button
            key={period}
            type="button"
            className={period === days ? "cvl-bo-button cvl-bo-primary" : "cvl-bo-button"}
            aria-pressed={period === days}
            onClick={() => setDays(period)}
          >
            {period}d
          </button>
        ))}
      </div>
      <BackOfficeTabs
        tabs={TABS}
        current={tab}
        onChoose={setTab}
        label={(name) => t("guests.insights.tabs." + name)}
      />
      {tab === "dashboard" && (
        <div className="cvl-bo-section">
          <ErrorBox error={dashboard.error} />
          {d && insightsEmpty(d) ? (
            <p className="cvl-bo-muted">{t("guests.insights.empty")}</p>
          ) : (
            d && (
              <>
                <div className="cvl-bo-figures">
                  {FIGURES.map((key) => (
                    <Figure
                      key={key}
                      name={key}
                      label={t("guests.insights.figures." + key)}
                      value={figure(key)}
                    />
                  ))}
                </div>
                <table className="cvl-bo-table">
                  <tbody>
                    {listOf(d.trend).map((row, index) => (
                      <tr key={index}>
                        <td>{text(row.day)}</td>
                        <td>{text(row.eventType)}</td>
                        <td>{text(row.count)}</td>
                      </tr>
                    ))}
                  </tbody>
                </table>
              </>
            )
          )}
          {d?.disclaimer ? <p className="cvl-bo-muted">{text(d.disclaimer)}</p> : null}
        </div>
      )}
      {tab === "customers" && (
        <div className="cvl-bo-section">
          <ErrorBox error={customers.error} />
          <table className="cvl-bo-table">
            <tbody>
              {listOf(customers.data).map((c: Body, index) => (
                <tr key={text(c.id) || index}>
                  <td>{text(c.displayName)}</td>
                  <td>{t("guests.insights.visits", { count: text(c.verifiedVisits ?? 0) })}</td>
                  <td>{text(c.lastVisitAt ?? c.lastVisitDate).slice(0, 10)}</td>
                  <td>{t("guests.insights.reviews", { count: text(c.reviews ?? 0) })}</td>
                  <td>{text(c.gourmetTier)}</td>
                  <td>{text(c.loyaltyPoints ?? 0)}</td>
                </tr>
              ))}
            </tbody>
          </table>
          {customers.data?.privacy ? <p className="cvl-bo-muted">{text(customers.data.privacy)}</p> : null}
        </div>
      )}
      {tab === "funnel" && (
        <div className="cvl-bo-section">
          <ErrorBox error={funnel.error} />
          <table className="cvl-bo-table">
            <tbody>
              {listOf(funnel.data?.stages ?? funnel.data).map((stage, index) => (
                <tr key={index}>
                  <td>{text(stage.label)}</td>
                  <td>{text(stage.count)}</td>
                  <td className="cvl-bo-muted">{text(stage.note)}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}
    </div>
  );
}
