// The customers tab: the segment cards, the filters, the list with its pages,
// the detail drawer and the segment settings.
import { useEffect, useState } from "react";
import { growthApi } from "../data/growthApi";
import {
  ACTIVITY_STATUSES,
  CUSTOMERS_PAGE_SIZE,
  CUSTOMER_CHANNELS,
  CUSTOMER_SORTS,
  VALUE_SEGMENTS,
  type CustomerFilters,
  type CustomerSummary,
  type GrowthCustomer,
} from "../data/customerRecords";
import { channelLabel } from "../data/growthRecords";
import { useTranslation } from "../../../i18n/useTranslation";
import { formatMoney } from "../../../lib/round2";
import { CustomerDrawer } from "./CustomerDrawer";
import { SegmentBadges } from "./SegmentBadges";
import { lastOrderText, pageRange, SEARCH_MAX_LENGTH } from "./customerRules";
import { SegmentSettingsForm } from "./SegmentSettingsForm";
import { filtersSet, useCustomerList } from "./useCustomerList";
import "./customers.css";

type Card = { id: string; count: (s: CustomerSummary) => number; patch: Partial<CustomerFilters> };
const CARDS: Card[] = [
  { id: "total", count: (s) => s.counts.totalCustomers, patch: {} },
  { id: "new", count: (s) => s.counts.new, patch: { valueSegment: "new" } },
  { id: "loyal", count: (s) => s.counts.loyal, patch: { valueSegment: "loyal" } },
  { id: "vip", count: (s) => s.counts.vip, patch: { valueSegment: "vip" } },
  { id: "atRisk", count: (s) => s.counts.atRisk, patch: { activityStatus: "at_risk" } },
  { id: "lost", count: (s) => s.counts.lost, patch: { activityStatus: "lost" } },
];

function cardChosen(card: Card, f: CustomerFilters): boolean {
  if (card.id === "total") return !filtersSet(f);
  return Object.entries(card.patch).every(([k, v]) => f[k as keyof CustomerFilters] === v);
}

export function CustomersTab({ tenantId }: { tenantId: string }) {
  const { t } = useTranslation();
  const list = useCustomerList(tenantId);
  const [summary, setSummary] = useState<CustomerSummary | null>(null);
  const [openId, setOpenId] = useState<string | null>(null);
  const [segments, setSegments] = useState(false);

  useEffect(() => {
    let live = true;
    growthApi.getCustomerSummary(tenantId).then(
      (s) => live && setSummary(s),
      () => live && setSummary(null),
    );
    return () => {
      live = false;
    };
  }, [tenantId]);

  if (segments) return <SegmentSettingsForm tenantId={tenantId} onClose={() => setSegments(false)} />;

  const f = list.filters;
  const processing = summary && !summary.processing.caughtUp ? summary.processing : null;
  const rows = list.list?.items ?? [];
  const total = list.list?.total ?? 0;
  const range = pageRange(list.page, CUSTOMERS_PAGE_SIZE, rows.length, total);
  const select = (name: keyof CustomerFilters, options: readonly string[], labelKey: string) => (
    <label className="cvl-bo-field">
      {t("growthCustomers.filters." + name)}
      <select
        name={name}
        value={f[name]}
        onChange={(e) => list.change({ [name]: e.target.value } as Partial<CustomerFilters>)}
      >
        {name !== "sort" && <option value="">{t("growthCustomers.filters.all")}</option>}
        {options.map((o) => (
          <option key={o} value={o}>
            {labelKey === "channel" ? t("growthCustomers.channels." + o) : t(labelKey + o)}
          </option>
        ))}
      </select>
    </label>
  );

  return (
    <div className="cvl-gc" data-testid="growth-customers">
      {summary && (
        <div className="cvl-bo-figures cvl-gc-cards">
          {CARDS.map((card) => (
            <button
              key={card.id}
              type="button"
              data-card={card.id}
              aria-pressed={cardChosen(card, f)}
              className={"cvl-bo-figure cvl-gc-card" + (cardChosen(card, f) ? " cvl-gc-card-on" : "")}
              onClick={() =>
                card.id === "total"
                  ? list.clear()
                  : list.change({ valueSegment: "", activityStatus: "", ...card.patch })
              }
            >
              <span className="cvl-bo-small">{t("growthCustomers.cards." + card.id)}</span>
              <strong>{card.count(summary)}</strong>
            </button>
          ))}
        </div>
      )}
      {processing && (
        <div className="cvl-bo-warning" role="status" data-testid="customers-processing">
          <strong>{t("growthCustomers.processing.title")}</strong>
          <p>
            {t(
              processing.remainingIsLowerBound
                ? "growthCustomers.processing.bodyMore"
                : "growthCustomers.processing.body",
              { processed: processing.processedOrders, remaining: processing.remainingOrders },
            )}
          </p>
          {processing.lastError && <p>{t("growthCustomers.processing.failed")}</p>}
        </div>
      )}
      <div className="cvl-bo-toolbar cvl-gc-filters">
        <label className="cvl-bo-field cvl-gc-search">
          {t("growthCustomers.filters.search")}
          <input
            type="search"
            name="q"
            maxLength={SEARCH_MAX_LENGTH}
            value={list.typed}
            placeholder={t("growthCustomers.filters.searchHint")}
            onChange={(e) => list.type(e.target.value)}
          />
        </label>
        {select("valueSegment", VALUE_SEGMENTS, "growthCustomers.segments.")}
        {select("activityStatus", ACTIVITY_STATUSES, "growthCustomers.statuses.")}
        {select("channel", CUSTOMER_CHANNELS, "channel")}
        {select("sort", CUSTOMER_SORTS, "growthCustomers.sorts.")}
        <button type="button" className="cvl-bo-button" onClick={() => setSegments(true)}>
          {t("growthCustomers.segments.settings")}
        </button>
      </div>
      {list.error !== null ? (
        <div className="cvl-bo-error" role="alert">
          <p>{list.error}</p>
          <button type="button" className="cvl-bo-button" onClick={list.retry}>
            {t("growth.tryAgain")}
          </button>
        </div>
      ) : list.list === null ? (
        <p className="cvl-bo-muted">{t("growth.loading")}</p>
      ) : rows.length === 0 ? (
        <div className="cvl-bo-section cvl-gc-empty" data-testid="customers-empty">
          {filtersSet(f) ? (
            <>
              <h3>{t("growthCustomers.empty.filtered")}</h3>
              <button type="button" className="cvl-bo-button" onClick={list.clear}>
                {t("growthCustomers.empty.clear")}
              </button>
            </>
          ) : (
            <>
              <h3>{t("growthCustomers.empty.none")}</h3>
              <p className="cvl-bo-muted">{t("growthCustomers.empty.explain")}</p>
            </>
          )}
        </div>
      ) : (
        <>
          <table className="cvl-bo-table cvl-gc-table" aria-busy={list.loading}>
            <thead>
              <tr>
                <th>{t("growthCustomers.columns.customer")}</th>
                <th>{t("growthCustomers.columns.segment")}</th>
                <th>{t("growthCustomers.columns.lastOrder")}</th>
                <th>{t("growthCustomers.columns.orders")}</th>
                <th>{t("growthCustomers.columns.spend")}</th>
                <th>{t("growthCustomers.columns.channel")}</th>
                <th>{t("growthCustomers.columns.loyalty")}</th>
              </tr>
            </thead>
            <tbody>
              {rows.map((c) => (
                <CustomerRow key={c.id} customer={c} onOpen={() => setOpenId(c.id)} />
              ))}
            </tbody>
          </table>
          <div className="cvl-bo-spread cvl-gc-paging">
            <span data-testid="customers-range">{t("growthCustomers.range", range)}</span>
            <div className="cvl-bo-row">
              <button
                type="button"
                className="cvl-bo-button"
                disabled={list.page <= 1}
                onClick={() => list.goTo(list.page - 1)}
              >
                {t("growthCustomers.previous")}
              </button>
              <button
                type="button"
                className="cvl-bo-button"
                disabled={range.to >= total}
                onClick={() => list.goTo(list.page + 1)}
              >
                {t("growthCustomers.next")}
              </button>
            </div>
          </div>
        </>
      )}
      {openId !== null && (
        <CustomerDrawer
          key={openId}
          tenantId={tenantId}
          customerId={openId}
          onClose={() => setOpenId(null)}
        />
      )}
    </div>
  );
}

function CustomerRow({ customer: c, onOpen }: { customer: GrowthCustomer; onOpen: () => void }) {
  const { t } = useTranslation();
  const last = lastOrderText(c.daysSinceLastOrder);
  return (
    <tr
      tabIndex={0}
      data-customer={c.id}
      className="cvl-gc-row"
      onClick={onOpen}
      onKeyDown={(e) => {
        if (e.key === "Enter" || e.key === " ") {
          e.preventDefault();
          onOpen();
        }
      }}
    >
      <td>
        <strong>{c.displayName ?? t("growthCustomers.unnamed")}</strong>
        <div className="cvl-bo-muted">{c.email ?? c.phone ?? ""}</div>
      </td>
      <td>
        <SegmentBadges segment={c.valueSegment} status={c.activityStatus} />
      </td>
      <td>{last ? t(last.key, last.values) : "—"}</td>
      <td>{c.totalOrders}</td>
      <td>{formatMoney(c.totalSpend)}</td>
      <td>{c.favouriteChannel ? channelLabel(c.favouriteChannel, t) : "—"}</td>
      <td>{c.loyalty?.member ? t("growthCustomers.points", { points: c.loyalty.points }) : "—"}</td>
    </tr>
  );
}
