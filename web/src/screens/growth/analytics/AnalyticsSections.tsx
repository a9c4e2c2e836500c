// The analytics panel's read-only sections: the overview's bars, the
// bestsellers and the staff figures. Each draws one summary; none loads.
import { useTranslation } from "../../../i18n/useTranslation";
import { formatMoney } from "../../../lib/round2";
import type { StaffMember } from "../../../services/staff/staffApi";
import {
  barPercent,
  hourSpan,
  keyLabel,
  staffOverview,
  type KeyFigures,
  type SalesSummary,
} from "./analyticsRules";

interface Bar {
  key: string;
  label: string;
  value: number;
  text: string;
}

export function BarList({ title, bars, testId }: { title: string; bars: Bar[]; testId?: string }) {
  const { t } = useTranslation();
  const largest = Math.max(0, ...bars.map((b) => b.value));
  return (
    <div className="cvl-an-bars" data-testid={testId}>
      <h4>{title}</h4>
      {bars.length === 0 ? (
        <p className="cvl-bo-muted">{t("analytics.noData")}</p>
      ) : (
        <ul>
          {bars.map((b) => (
            <li key={b.key}>
              <span className="cvl-an-bar-label">{b.label}</span>
              <span className="cvl-an-bar-track" aria-hidden="true">
                <span className="cvl-an-bar" style={{ width: barPercent(b.value, largest) + "%" }} />
              </span>
              <span className="cvl-an-bar-value">{b.text}</span>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

const keyBars = (t: (key: string) => string, rows: KeyFigures[], withRevenue: boolean): Bar[] =>
  [...rows]
    .sort((a, b) => b.orders - a.orders)
    .map((r) => ({
      key: r.key,
      label: keyLabel(t, r.key),
      value: r.orders,
      text: withRevenue ? r.orders + " · " + formatMoney(r.revenue) : String(r.orders),
    }));

export function OverviewBars({ summary }: { summary: SalesSummary }) {
  const { t } = useTranslation();
  const days = [...summary.dailySales].sort((a, b) => a.date.localeCompare(b.date));
  return (
    <div className="cvl-an-grid">
      <BarList
        title={t("analytics.dailySales")}
        testId="analytics-daily"
        bars={days.map((d) => ({
          key: d.date,
          label: d.date,
          value: d.revenue,
          text: formatMoney(d.revenue),
        }))}
      />
      <BarList
        title={t("analytics.busiestHours")}
        bars={[...summary.peakHours]
          .sort((a, b) => b.orders - a.orders)
          .slice(0, 5)
          .map((h) => ({
            key: String(h.hour),
            label: hourSpan(h.hour),
            value: h.orders,
            text: String(h.orders),
          }))}
      />
      <BarList title={t("analytics.byChannel")} bars={keyBars(t, summary.bySource, false)} />
      <BarList title={t("analytics.byOrderType")} bars={keyBars(t, summary.byOrderType, false)} />
      <BarList title={t("analytics.byPayment")} bars={keyBars(t, summary.byPayment, true)} />
    </div>
  );
}

export function Bestsellers({ summary }: { summary: SalesSummary }) {
  const { t } = useTranslation();
  const largest = Math.max(0, ...summary.topProducts.map((p) => p.quantity));
  return (
    <section className="cvl-bo-section" data-testid="analytics-bestsellers">
      <h4>{t("analytics.sections.bestsellers")}</h4>
      {summary.topProducts.length === 0 ? (
        <p className="cvl-bo-muted">{t("analytics.noData")}</p>
      ) : (
        <ol className="cvl-an-ranked">
          {summary.topProducts.map((p) => (
            <li key={p.name}>
              <span className="cvl-an-bar-label">{p.name}</span>
              <span className="cvl-an-bar-track" aria-hidden="true">
                <span className="cvl-an-bar" style={{ width: barPercent(p.quantity, largest) + "%" }} />
              </span>
              <span className="cvl-an-bar-value">
                {t("analytics.sold", { count: p.quantity })} · {formatMoney(p.revenue)}
              </span>
            </li>
          ))}
        </ol>
      )}
    </section>
  );
}

export function StaffSection({ summary, staff }: { summary: SalesSummary; staff: readonly StaffMember[] }) {
  const { t } = useTranslation();
  const view = staffOverview(summary, staff);
  return (
    <section className="cvl-bo-section" data-testid="analytics-staff">
      <h4>{t("analytics.sections.staff")}</h4>
      <div className="cvl-bo-figures">
        <div className="cvl-bo-figure">
          <span className="cvl-bo-small">{t("analytics.staffOrders")}</span>
          <strong>{view.totalOrders}</strong>
        </div>
        <div className="cvl-bo-figure">
          <span className="cvl-bo-small">{t("analytics.staffSales")}</span>
          <strong>{formatMoney(view.totalSales)}</strong>
        </div>
        <div className="cvl-bo-figure">
          <span className="cvl-bo-small">{t("analytics.averageRating")}</span>
          <strong>{view.averageRating.toFixed(1)}</strong>
        </div>
        <div className="cvl-bo-figure">
          <span className="cvl-bo-small">{t("analytics.averageEfficiency")}</span>
          <strong>{view.averageEfficiency}%</strong>
        </div>
      </div>
      <div className="cvl-an-grid">
        <BarList
          title={t("analytics.topPerformers")}
          bars={view.topPerformers.map((s) => ({
            key: s.staffId || s.name,
            label: s.name,
            value: s.efficiencyScore,
            text: s.efficiencyScore + "%",
          }))}
        />
        <div className="cvl-an-bars">
          <h4>{t("analytics.team")}</h4>
          <p>
            {t("analytics.totalStaff")}: <strong>{view.totalStaff}</strong> · {t("analytics.activeStaff")}:{" "}
            <strong>{view.activeStaff}</strong>
          </p>
          <ul>
            {view.roleCounts.map((r) => (
              <li key={r.role}>
                <span className="cvl-an-bar-label">{t("analytics.roles." + r.role)}</span>
                <span className="cvl-an-bar-track" aria-hidden="true">
                  <span
                    className="cvl-an-bar"
                    style={{ width: barPercent(r.count, view.totalStaff) + "%" }}
                  />
                </span>
                <span className="cvl-an-bar-value">{r.count}</span>
              </li>
            ))}
          </ul>
        </div>
      </div>
      {view.rows.length > 0 && (
        <table className="cvl-bo-table">
          <thead>
            <tr>
              <th>{t("analytics.column.name")}</th>
              <th>{t("analytics.column.role")}</th>
              <th>{t("analytics.orders")}</th>
              <th>{t("analytics.column.sales")}</th>
              <th>{t("analytics.average")}</th>
              <th>{t("analytics.column.rating")}</th>
              <th>{t("analytics.column.efficiency")}</th>
            </tr>
          </thead>
          <tbody>
            {view.rows.map((r) => (
              <tr key={r.staffId || r.name}>
                <td>{r.name}</td>
                <td>{r.role}</td>
                <td>{r.orders}</td>
                <td>{formatMoney(r.revenue)}</td>
                <td>{formatMoney(r.averageOrderValue)}</td>
                <td>{r.rating === null ? "—" : r.rating.toFixed(1)}</td>
                <td>{r.efficiencyScore}%</td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
      <BarList
        title={t("analytics.staffRatings")}
        bars={view.topRated.map((s) => ({
          key: s.id,
          label: s.name,
          value: s.rating,
          text: s.rating.toFixed(1),
        }))}
      />
    </section>
  );
}
