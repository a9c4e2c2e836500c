// The sales overview: where the period's sales came from, the estimated
// platform commission and what is known of the customers.
import { useTranslation } from "../../i18n/useTranslation";
import { channelLabel, type GrowthOverview } from "./data/growthRecords";
import { GROWTH_PRESETS } from "./data/growthPeriod";
import { formatMoney } from "../../lib/round2";
import AnalyticsPanel from "./analytics/AnalyticsPanel";
import type { GrowthOverviewState } from "./useGrowthOverview";

export interface OverviewTabProps {
  preset: string;
  onPreset: (preset: string) => void;
  state: GrowthOverviewState;
  onSetCommission: () => void;
}

const SHORT_DATE: Intl.DateTimeFormatOptions = { day: "numeric", month: "short" };

function dayText(date: string): string {
  const [y, m, d] = date.split("-").map(Number);
  if (!y || !m || !d) return date;
  return new Date(y, m - 1, d).toLocaleDateString("en-GB", SHORT_DATE);
}

function pct(value: number | null | undefined): string {
  return value === null || value === undefined ? "—" : value.toFixed(1) + "%";
}

export function OverviewTab({ preset, onPreset, state, onSetCommission }: OverviewTabProps) {
  const { t } = useTranslation();
  const { overview, loading, error, refresh } = state;
  return (
    <div className="cvl-gr-overview">
      <div className="cvl-bo-toolbar">
        {GROWTH_PRESETS.map((p) => (
          <button
            key={p}
            type="button"
            className={"cvl-bo-tab" + (p === preset ? " cvl-bo-primary" : "")}
            aria-pressed={p === preset}
            onClick={() => onPreset(p)}
          >
            {t("growth.presets." + p)}
          </button>
        ))}
        <button type="button" className="cvl-bo-button" onClick={refresh} disabled={loading}>
          {t("growth.refresh")}
        </button>
        {overview && (
          <span className="cvl-bo-muted" data-testid="growth-period">
            {dayText(overview.period.from)} – {dayText(overview.period.to)} · {overview.period.timeZone}
          </span>
        )}
      </div>
      {error !== null ? (
        <div className="cvl-bo-error" role="alert">
          <p>{t("growth.loadFailed")}</p>
          <p className="cvl-bo-small">{error}</p>
          <button type="button" className="cvl-bo-button" onClick={refresh}>
            {t("growth.tryAgain")}
          </button>
        </div>
      ) : overview === null ? (
        <p className="cvl-bo-muted">{t("growth.loading")}</p>
      ) : (
        <OverviewFigures overview={overview} onSetCommission={onSetCommission} />
      )}
      <AnalyticsPanel growthPreset={preset} />
    </div>
  );
}

function OverviewFigures({
  overview,
  onSetCommission,
}: {
  overview: GrowthOverview;
  onSetCommission: () => void;
}) {
  const { t } = useTranslation();
  const { sales, orders, shares, commission, customers, period } = overview;
  const fallbackNote = period.timeZoneFallback ? (
    <p className="cvl-bo-warning">{t("growth.zoneFallback", { tz: period.timeZone })}</p>
  ) : null;
  if (orders.total === 0) {
    return (
      <div className="cvl-bo-section cvl-gr-empty" data-testid="growth-empty">
        {fallbackNote}
        <h3>{t("growth.empty.title")}</h3>
        <p className="cvl-bo-muted">{t("growth.empty.body")}</p>
      </div>
    );
  }
  const platformOrders = orders.marketplace > 0;
  const showEstimate = commission.available && commission.anyConfigured;
  const mix = [
    { key: "direct", label: t("growth.mix.direct"), value: sales.direct, orders: orders.direct },
    {
      key: "marketplace",
      label: t("growth.mix.marketplace"),
      value: sales.marketplace,
      orders: orders.marketplace,
    },
    { key: "inStore", label: t("growth.mix.inStore"), value: sales.inStore, orders: orders.inStore },
    { key: "other", label: t("growth.mix.other"), value: sales.other, orders: orders.other },
  ].filter((m) => m.key !== "other" || m.orders > 0);
  return (
    <>
      {fallbackNote}
      <div className="cvl-bo-figures cvl-gr-cards">
        <div className="cvl-bo-figure" data-card="total">
          <span className="cvl-bo-small">{t("growth.cards.total")}</span>
          <strong>{formatMoney(sales.total)}</strong>
          <span className="cvl-bo-muted">{t("growth.cards.orders", { count: orders.total })}</span>
        </div>
        <div className="cvl-bo-figure" data-card="direct">
          <span className="cvl-bo-small">{t("growth.cards.direct")}</span>
          <strong>{formatMoney(sales.direct)}</strong>
          <span className="cvl-bo-muted">
            {t("growth.cards.share", {
              pct: pct(shares?.sales.direct).replace("%", ""),
              count: orders.direct,
            })}
          </span>
        </div>
        <div className="cvl-bo-figure" data-card="platform">
          <span className="cvl-bo-small">{t("growth.cards.platform")}</span>
          <strong>{formatMoney(sales.marketplace)}</strong>
          <span className="cvl-bo-muted">
            {t("growth.cards.share", {
              pct: pct(shares?.sales.marketplace).replace("%", ""),
              count: orders.marketplace,
            })}
          </span>
        </div>
        <div className="cvl-bo-figure" data-card="commission">
          <span className="cvl-bo-small">{t("growth.cards.commission")}</span>
          <strong>
            {showEstimate
              ? formatMoney(commission.estimatedCommissionTotal ?? 0)
              : platformOrders
                ? t("growth.notConfigured")
                : "—"}
          </strong>
          {commission.available && (!showEstimate || commission.notConfiguredChannels.length > 0) && (
            <button type="button" className="cvl-bo-button cvl-bo-small" onClick={onSetCommission}>
              {t("growth.setRate")}
            </button>
          )}
        </div>
      </div>

      <div className="cvl-bo-section">
        <div className="cvl-gr-mix" aria-hidden="true">
          {mix.map((m) => (
            <span
              key={m.key}
              className={"cvl-gr-mix-" + m.key}
              style={{ width: sales.total ? (m.value / sales.total) * 100 + "%" : 0 }}
            />
          ))}
        </div>
        <ul className="cvl-gr-legend">
          {mix.map((m) => (
            <li key={m.key}>
              <span className={"cvl-gr-dot cvl-gr-mix-" + m.key} /> {m.label} · {formatMoney(m.value)}
            </li>
          ))}
        </ul>
        <table className="cvl-bo-table" data-testid="growth-channels">
          <thead>
            <tr>
              <th>{t("growth.table.channel")}</th>
              <th>{t("growth.table.sales")}</th>
              <th>{t("growth.table.orders")}</th>
              <th>{t("growth.table.share")}</th>
            </tr>
          </thead>
          <tbody>
            {overview.channels.map((c) => (
              <tr key={c.channel} data-channel={c.channel}>
                <td>{channelLabel(c.channel, t)}</td>
                <td>{formatMoney(c.sales)}</td>
                <td>{c.orders}</td>
                <td>{pct(c.salesPercent)}</td>
              </tr>
            ))}
          </tbody>
        </table>
      </div>

      <div className="cvl-bo-section" data-testid="growth-commission">
        <h3>{t("growth.commission.title")}</h3>
        {!commission.available ? (
          <p className="cvl-bo-muted">{t("growth.commission.unavailable")}</p>
        ) : commission.channels.length === 0 ? (
          <p className="cvl-bo-muted">{t("growth.commission.noPlatformOrders")}</p>
        ) : (
          <table className="cvl-bo-table">
            <thead>
              <tr>
                <th>{t("growth.table.channel")}</th>
                <th>{t("growth.commission.rate")}</th>
                <th>{t("growth.commission.fee")}</th>
                <th>{t("growth.commission.estimate")}</th>
                <th>{t("growth.commission.status")}</th>
              </tr>
            </thead>
            <tbody>
              {commission.channels.map((c) => (
                <tr key={c.channel} data-channel={c.channel}>
                  <td>{channelLabel(c.channel, t)}</td>
                  <td>{c.ratePercent === null ? "—" : c.ratePercent + "%"}</td>
                  <td>{c.fixedFee === null ? "—" : formatMoney(c.fixedFee)}</td>
                  <td>{c.estimatedCommission === null ? "—" : formatMoney(c.estimatedCommission)}</td>
                  <td>{t("growth.commission.statuses." + c.status)}</td>
                </tr>
              ))}
            </tbody>
          </table>
        )}
        {commission.estimatedAvoidedCommission && (
          <p>
            <strong>≈ {formatMoney(commission.estimatedAvoidedCommission.amount)}</strong>{" "}
            <span className="cvl-bo-muted">
              {t("growth.commission.avoided", {
                rate: commission.estimatedAvoidedCommission.ratePercentUsed,
                channel: channelLabel(commission.estimatedAvoidedCommission.basisChannel, t),
              })}
            </span>
          </p>
        )}
      </div>

      <div className="cvl-bo-section" data-testid="growth-customers">
        <h3>{t("growth.customers.title")}</h3>
        {customers.identityResolved && customers.basis === "growth_customers" ? (
          <div className="cvl-bo-figures">
            {(
              [
                ["total", customers.totalCustomers],
                ["new", customers.newCustomers],
                ["returning", customers.returningCustomers],
                ["repeatRate", pct(customers.repeatRatePercent)],
                ["atRisk", customers.atRiskCustomers],
                ["vip", customers.vipCustomers],
              ] as const
            ).map(([key, value]) => (
              <div className="cvl-bo-figure" key={key}>
                <span className="cvl-bo-small">{t("growth.customers." + key)}</span>
                <strong>{value}</strong>
              </div>
            ))}
          </div>
        ) : (
          <>
            <p>
              {t("growth.customers.identified", {
                count: customers.identifiedOrders,
                pct: pct(customers.identifiedOrdersPercent),
              })}
            </p>
            <p className="cvl-bo-muted">{t("growth.customers.notDeduplicated")}</p>
            {customers.notReadyReason && <p className="cvl-bo-muted">{t("growth.customers.preparing")}</p>}
          </>
        )}
      </div>
      <p className="cvl-bo-small cvl-bo-muted">{t("growth.footer", { tz: period.timeZone })}</p>
    </>
  );
}
