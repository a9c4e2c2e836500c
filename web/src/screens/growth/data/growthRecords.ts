// The growth figures as the cloud sends them, read leniently (camelCase or
// snake_case, missing numbers as 0), and the merge of several periods' answers.

import { en } from "../../../i18n/dictionaries/en";

export const SALES_CHANNELS = [
  "pos",
  "tables",
  "kiosk",
  "staff",
  "website",
  "qr",
  "uber_eats",
  "deliveroo",
  "just_eat",
  "woocommerce",
  "other",
] as const;
export type SalesChannel = (typeof SALES_CHANNELS)[number];

/** The channels' English names, from the English dictionary. */
export const CHANNEL_LABELS: Record<SalesChannel, string> = en.growth.salesChannels;

export const CHANNEL_GROUPS = ["direct", "marketplace", "in_store", "other"] as const;
export type ChannelGroup = (typeof CHANNEL_GROUPS)[number];

/** A sales channel's name: in the interface language when `t` is given and knows it. */
export function channelLabel(channel: string, t?: (key: string) => string): string {
  const english = (CHANNEL_LABELS as Record<string, string>)[channel] ?? channel.replace(/_/g, " ");
  if (!t) return english;
  const key = "growth.salesChannels." + channel;
  const text = t(key);
  return text === key ? english : text;
}

export interface GroupFigures {
  total: number;
  direct: number;
  marketplace: number;
  inStore: number;
  other: number;
}

export interface OrderFigures extends GroupFigures {
  cancelled: number;
}

export interface GrowthShares {
  sales: GroupShares;
  orders: GroupShares;
}

export interface GroupShares {
  direct: number | null;
  marketplace: number | null;
  inStore: number | null;
  other: number | null;
}

export interface GrowthPeriod {
  preset: string;
  from: string;
  to: string;
  days: number;
  timeZone: string;
  timeZoneFallback: boolean;
  fromUtc: string;
  toUtc: string;
}

export interface ChannelFigures {
  channel: string;
  sales: number;
  orders: number;
  salesPercent: number | null;
}

export interface GrowthCustomers {
  identifiedOrders: number;
  identifiedOrdersPercent: number | null;
  distinctPhones: number;
  distinctEmails: number;
  identityResolved: boolean;
  basis: string;
  totalCustomers: number;
  newCustomers: number;
  returningCustomers: number;
  repeatRatePercent: number | null;
  atRiskCustomers: number;
  vipCustomers: number;
  notReadyReason: string | null;
}

export type CommissionStatus = "configured" | "partial" | "not_configured";

export interface ChannelCommission {
  channel: string;
  sales: number;
  ratePercent: number | null;
  fixedFee: number | null;
  estimatedCommission: number | null;
  status: CommissionStatus;
}

export interface GrowthCommission {
  available: boolean;
  anyConfigured: boolean;
  estimatedCommissionTotal: number | null;
  channels: ChannelCommission[];
  notConfiguredChannels: string[];
  estimatedAvoidedCommission: { amount: number; ratePercentUsed: number; basisChannel: string } | null;
}

export interface DataCoverage {
  salesBasis: string;
  cancelledExcluded: boolean;
  refundsDeducted: boolean;
  channelSource: string;
  cached: boolean;
  cacheTtlSeconds: number;
  generatedAt: string;
}

export interface GrowthOverview {
  period: GrowthPeriod;
  sales: GroupFigures;
  orders: OrderFigures;
  shares: GrowthShares | null;
  channels: ChannelFigures[];
  customers: GrowthCustomers;
  commission: GrowthCommission;
  dataCoverage: DataCoverage;
}

type Raw = Record<string, unknown>;

function obj(value: unknown): Raw {
  return value !== null && typeof value === "object" && !Array.isArray(value) ? (value as Raw) : {};
}

function field(raw: Raw, camel: string): unknown {
  if (raw[camel] !== undefined) return raw[camel];
  return raw[camel.replace(/[A-Z]/g, (c) => "_" + c.toLowerCase())];
}

function num(raw: Raw, key: string): number {
  const value = Number(field(raw, key));
  return Number.isFinite(value) ? value : 0;
}

function numOrNull(raw: Raw, key: string): number | null {
  const value = field(raw, key);
  if (value === null || value === undefined || value === "") return null;
  const n = Number(value);
  return Number.isFinite(n) ? n : null;
}

function str(raw: Raw, key: string): string {
  const value = field(raw, key);
  return typeof value === "string" ? value : value === null || value === undefined ? "" : String(value);
}

function list(raw: Raw, key: string): Raw[] {
  const value = field(raw, key);
  return Array.isArray(value) ? value.map(obj) : [];
}

function groups(raw: Raw): GroupFigures {
  return {
    total: num(raw, "total"),
    direct: num(raw, "direct"),
    marketplace: num(raw, "marketplace"),
    inStore: num(raw, "inStore"),
    other: num(raw, "other"),
  };
}

function shareSet(raw: Raw): GroupShares {
  return {
    direct: numOrNull(raw, "direct"),
    marketplace: numOrNull(raw, "marketplace"),
    inStore: numOrNull(raw, "inStore"),
    other: numOrNull(raw, "other"),
  };
}

export function emptyCustomers(): GrowthCustomers {
  return {
    identifiedOrders: 0,
    identifiedOrdersPercent: null,
    distinctPhones: 0,
    distinctEmails: 0,
    identityResolved: false,
    basis: "",
    totalCustomers: 0,
    newCustomers: 0,
    returningCustomers: 0,
    repeatRatePercent: null,
    atRiskCustomers: 0,
    vipCustomers: 0,
    notReadyReason: null,
  };
}

export function normaliseOverview(answer: unknown): GrowthOverview {
  const raw = obj(answer);
  const period = obj(raw.period);
  const customers = obj(raw.customers);
  const commission = obj(raw.commission);
  const coverage = obj(field(raw, "dataCoverage"));
  const shares = field(raw, "shares");
  const avoided = field(commission, "estimatedAvoidedCommission");
  const status = (value: string): CommissionStatus =>
    value === "configured" || value === "partial" ? value : "not_configured";
  return {
    period: {
      preset: str(period, "preset"),
      from: str(period, "from"),
      to: str(period, "to"),
      days: num(period, "days"),
      timeZone: str(period, "timeZone"),
      timeZoneFallback: field(period, "timeZoneFallback") === true,
      fromUtc: str(period, "fromUtc"),
      toUtc: str(period, "toUtc"),
    },
    sales: groups(obj(raw.sales)),
    orders: { ...groups(obj(raw.orders)), cancelled: num(obj(raw.orders), "cancelled") },
    shares:
      shares && typeof shares === "object"
        ? { sales: shareSet(obj((shares as Raw).sales)), orders: shareSet(obj((shares as Raw).orders)) }
        : null,
    channels: list(raw, "channels").map((c) => ({
      channel: str(c, "channel"),
      sales: num(c, "sales"),
      orders: num(c, "orders"),
      salesPercent: numOrNull(c, "salesPercent"),
    })),
    customers: {
      identifiedOrders: num(customers, "identifiedOrders"),
      identifiedOrdersPercent: numOrNull(customers, "identifiedOrdersPercent"),
      distinctPhones: num(customers, "distinctPhones"),
      distinctEmails: num(customers, "distinctEmails"),
      identityResolved: field(customers, "identityResolved") === true,
      basis: str(customers, "basis"),
      totalCustomers: num(customers, "totalCustomers"),
      newCustomers: num(customers, "newCustomers"),
      returningCustomers: num(customers, "returningCustomers"),
      repeatRatePercent: numOrNull(customers, "repeatRatePercent"),
      atRiskCustomers: num(customers, "atRiskCustomers"),
      vipCustomers: num(customers, "vipCustomers"),
      notReadyReason: str(customers, "notReadyReason") || null,
    },
    commission: {
      available: field(commission, "available") === true,
      anyConfigured: field(commission, "anyConfigured") === true,
      estimatedCommissionTotal: numOrNull(commission, "estimatedCommissionTotal"),
      channels: list(commission, "channels").map((c) => ({
        channel: str(c, "channel"),
        sales: num(c, "sales"),
        ratePercent: numOrNull(c, "ratePercent"),
        fixedFee: numOrNull(c, "fixedFee"),
        estimatedCommission: numOrNull(c, "estimatedCommission"),
        status: status(str(c, "status")),
      })),
      notConfiguredChannels: (() => {
        const value = field(commission, "notConfiguredChannels");
        return Array.isArray(value) ? value.map(String) : [];
      })(),
      estimatedAvoidedCommission:
        avoided && typeof avoided === "object"
          ? {
              amount: num(obj(avoided), "amount"),
              ratePercentUsed: num(obj(avoided), "ratePercentUsed"),
              basisChannel: str(obj(avoided), "basisChannel"),
            }
          : null,
    },
    dataCoverage: {
      salesBasis: str(coverage, "salesBasis"),
      cancelledExcluded: field(coverage, "cancelledExcluded") === true,
      refundsDeducted: field(coverage, "refundsDeducted") === true,
      channelSource: str(coverage, "channelSource"),
      cached: field(coverage, "cached") === true,
      cacheTtlSeconds: num(coverage, "cacheTtlSeconds"),
      generatedAt: str(coverage, "generatedAt"),
    },
  };
}

/** The overview of a period that is wholly excluded: zeros, no shares, no channels. */
export function emptyOverview(period: {
  preset: string;
  from: string;
  to: string;
  timeZone: string;
}): GrowthOverview {
  const overview = normaliseOverview({});
  overview.period = { ...overview.period, ...period };
  return overview;
}

/** value / total × 100 with one decimal; null when the total is 0. */
export function sharePercent(value: number, total: number): number | null {
  if (!total) return null;
  return Math.round((value / total) * 1000) / 10;
}

function round2(value: number): number {
  return Math.round((value + Number.EPSILON) * 100) / 100;
}

function sumGroups<T extends GroupFigures>(rows: T[], extra: (keyof T)[] = []): T {
  const keys = ["total", "direct", "marketplace", "inStore", "other", ...extra] as (keyof T)[];
  const out = {} as T;
  for (const key of keys) out[key] = round2(rows.reduce((s, r) => s + Number(r[key]), 0)) as T[keyof T];
  return out;
}

function sharesOf(figures: GroupFigures): GroupShares {
  return {
    direct: sharePercent(figures.direct, figures.total),
    marketplace: sharePercent(figures.marketplace, figures.total),
    inStore: sharePercent(figures.inStore, figures.total),
    other: sharePercent(figures.other, figures.total),
  };
}

/**
 * Several parts' overviews as one: counts summed per group and channel, shares
 * recomputed, and customers, period, commission and coverage from the part
 * that ends last (with its identified, new and returning counts summed).
 */
export function mergeOverviews(parts: GrowthOverview[]): GrowthOverview {
  if (parts.length === 1) return parts[0];
  const latest = parts.reduce((a, b) => (b.period.to >= a.period.to ? b : a));
  const sales = sumGroups(parts.map((p) => p.sales));
  const orders = sumGroups(
    parts.map((p) => p.orders),
    ["cancelled"],
  );
  const byChannel = new Map<string, ChannelFigures>();
  for (const part of parts) {
    for (const row of part.channels) {
      const entry = byChannel.get(row.channel) ?? {
        channel: row.channel,
        sales: 0,
        orders: 0,
        salesPercent: null,
      };
      entry.sales = round2(entry.sales + row.sales);
      entry.orders += row.orders;
      byChannel.set(row.channel, entry);
    }
  }
  const channels = [...byChannel.values()].map((c) => ({
    ...c,
    salesPercent: sharePercent(c.sales, sales.total),
  }));
  const sum = (pick: (c: GrowthCustomers) => number) => parts.reduce((s, p) => s + pick(p.customers), 0);
  // The period reads from the first part's start, so the screen names the whole span asked for.
  const first = parts.reduce((a, b) => (b.period.from < a.period.from ? b : a));
  return {
    period: { ...latest.period, from: first.period.from, days: parts.reduce((s, p) => s + p.period.days, 0) },
    sales,
    orders,
    shares: { sales: sharesOf(sales), orders: sharesOf(orders) },
    channels,
    customers: {
      ...latest.customers,
      identifiedOrders: sum((c) => c.identifiedOrders),
      newCustomers: sum((c) => c.newCustomers),
      returningCustomers: sum((c) => c.returningCustomers),
      identifiedOrdersPercent: sharePercent(
        sum((c) => c.identifiedOrders),
        orders.total,
      ),
    },
    commission: latest.commission,
    dataCoverage: latest.dataCoverage,
  };
}
