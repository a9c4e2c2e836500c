// The growth customers as the cloud sends them. Answers are read with every
// snake_case key turned camelCase first, so older servers' records fit.

export const CUSTOMERS_PAGE_SIZE = 25;
export const CUSTOMER_ORDERS_PAGE_SIZE = 10;

export const VALUE_SEGMENTS = ["new", "regular", "loyal", "vip"] as const;
export const ACTIVITY_STATUSES = ["active", "at_risk", "lost"] as const;
export const CUSTOMER_CHANNELS = ["direct", "marketplace", "in_store"] as const;
export const CUSTOMER_SORTS = [
  "last_order",
  "total_spend",
  "total_orders",
  "average_order",
  "first_seen",
  "name",
] as const;
export const CONSENT_CHANNELS = ["email", "sms", "push"] as const;

export type ValueSegment = (typeof VALUE_SEGMENTS)[number];
export type ActivityStatus = (typeof ACTIVITY_STATUSES)[number];
export type ConsentChannel = (typeof CONSENT_CHANNELS)[number];
export type ConsentStatus = "granted" | "denied" | "unknown";

export interface GrowthCustomer {
  id: string;
  displayName: string | null;
  email: string | null;
  phone: string | null;
  valueSegment: string;
  activityStatus: string;
  daysSinceLastOrder: number | null;
  totalOrders: number;
  totalSpend: number;
  favouriteChannel: string | null;
  loyalty: { member: boolean; points: number } | null;
}

export interface CustomerSummary {
  counts: { totalCustomers: number; new: number; loyal: number; vip: number; atRisk: number; lost: number };
  processing: {
    caughtUp: boolean;
    processedOrders: number;
    remainingOrders: number;
    remainingIsLowerBound: boolean;
    lastError: string | null;
  };
}

export interface Consent {
  status: ConsentStatus;
  source: string | null;
  actorType: string | null;
}
export type Consents = Record<ConsentChannel, Consent>;

export interface ConsentEvent {
  capturedAt: string | null;
  channel: string;
  status: string;
  actorType: string | null;
  source: string | null;
  evidence: string | null;
  createdAt: string | null;
}

export interface CustomerOrder {
  orderId: string;
  createdAt: string;
  channel: string;
  orderNumber: string | null;
  total: number;
  counted: boolean;
  status: string;
}

export interface GrowthCustomerDetail {
  id: string;
  displayName: string | null;
  valueSegment: string;
  activityStatus: string;
  totalOrders: number;
  totalSpend: number;
  averageOrderValue: number;
  daysSinceLastOrder: number | null;
  lastOrderAt: string | null;
  firstOrderAt: string | null;
  cancelledOrders: number;
  mergedCustomers: number;
  openIdentityConflicts: number;
  channels: { channel: string; orders: number; spend: number }[];
  loyalty: { member: boolean; points: number } | null;
  consumerAppLinked: boolean;
  favouriteProducts: { productId: string; name: string; quantity: number }[];
  recentOrders: { items: CustomerOrder[]; total: number };
  email: string | null;
  phone: string | null;
  consents: Consents;
}

export interface SegmentSettings {
  regularMinOrders: number;
  loyalMinOrders: number;
  loyalMinSpend: number;
  loyalMinDirectOrders: number;
  loyalMinTenureDays: number;
  vipMinOrders: number;
  vipMinSpend: number;
  vipRequiresLoyaltyMember: boolean;
  atRiskAfterDays: number;
  lostAfterDays: number;
}

export interface SegmentSettingsAnswer {
  settings: SegmentSettings;
  defaults: SegmentSettings;
  isDefault: boolean;
  updatedAt: string | null;
}

export interface CustomerFilters {
  q: string;
  valueSegment: string;
  activityStatus: string;
  channel: string;
  sort: string;
  direction: string;
}

export interface Page<T> {
  items: T[];
  total: number;
}

type Raw = Record<string, unknown>;

/** The value with every object key in camelCase ("total_spend" → "totalSpend"), deeply. */
export function camelKeys(value: unknown): unknown {
  if (Array.isArray(value)) return value.map(camelKeys);
  if (value === null || typeof value !== "object") return value;
  const out: Raw = {};
  for (const [key, inner] of Object.entries(value as Raw)) {
    const camel = key.replace(/_([a-z0-9])/g, (_, c: string) => c.toUpperCase());
    // A camelCase key wins over its snake_case twin.
    if (camel in out && camel !== key) continue;
    out[camel] = camelKeys(inner);
  }
  return out;
}

const obj = (v: unknown): Raw => (v !== null && typeof v === "object" && !Array.isArray(v) ? (v as Raw) : {});
const num = (v: unknown, fallback = 0): number => {
  const n = typeof v === "number" ? v : typeof v === "string" && v.trim() !== "" ? Number(v) : NaN;
  return Number.isFinite(n) ? n : fallback;
};
const numOrNull = (v: unknown): number | null =>
  (v === null || v === undefined || v === "" ? null : num(v, NaN)) ?? null;
const text = (v: unknown): string | null => (typeof v === "string" && v !== "" ? v : null);
const list = (v: unknown): Raw[] => (Array.isArray(v) ? v.map(obj) : []);

function loyaltyOf(v: unknown): { member: boolean; points: number } | null {
  if (v === null || v === undefined) return null;
  const r = obj(v);
  return { member: r.member === true, points: num(r.points) };
}

export function readCustomer(value: unknown): GrowthCustomer {
  const r = obj(camelKeys(value));
  return {
    id: String(r.id ?? ""),
    displayName: text(r.displayName),
    email: text(r.email),
    phone: text(r.phone),
    valueSegment: String(r.valueSegment ?? "new"),
    activityStatus: String(r.activityStatus ?? "active"),
    daysSinceLastOrder: finiteOrNull(r.daysSinceLastOrder),
    totalOrders: num(r.totalOrders),
    totalSpend: num(r.totalSpend),
    favouriteChannel: text(r.favouriteChannel),
    loyalty: loyaltyOf(r.loyalty),
  };
}

function finiteOrNull(v: unknown): number | null {
  const n = numOrNull(v);
  return n !== null && Number.isFinite(n) ? n : null;
}

export function readPage<T>(value: unknown, read: (item: unknown) => T): Page<T> {
  const r = obj(value);
  const items = Array.isArray(r.items) ? r.items.map(read) : [];
  return { items, total: num(r.total, items.length) };
}

export function readSummary(value: unknown): CustomerSummary {
  const r = obj(camelKeys(value));
  const c = obj(r.counts);
  const p = obj(r.processing);
  return {
    counts: {
      totalCustomers: num(c.totalCustomers),
      new: num(c.new),
      loyal: num(c.loyal),
      vip: num(c.vip),
      atRisk: num(c.atRisk),
      lost: num(c.lost),
    },
    processing: {
      caughtUp: p.caughtUp !== false,
      processedOrders: num(p.processedOrders),
      remainingOrders: num(p.remainingOrders),
      remainingIsLowerBound: p.remainingIsLowerBound === true,
      lastError: text(p.lastError),
    },
  };
}

function readConsent(v: unknown): Consent {
  const r = obj(v);
  const status = r.status === "granted" || r.status === "denied" ? r.status : "unknown";
  return { status, source: text(r.source), actorType: text(r.actorType) };
}

export function readConsents(value: unknown): Consents {
  const r = obj(value);
  return { email: readConsent(r.email), sms: readConsent(r.sms), push: readConsent(r.push) };
}

export function readConsentAnswer(value: unknown): { current: Consents; events: ConsentEvent[] } {
  const r = obj(camelKeys(value));
  return {
    current: readConsents(r.current),
    events: list(r.events).map((e) => ({
      capturedAt: text(e.capturedAt),
      channel: String(e.channel ?? ""),
      status: String(e.status ?? ""),
      actorType: text(e.actorType),
      source: text(e.source),
      evidence: text(e.evidence),
      createdAt: text(e.createdAt),
    })),
  };
}

export function readOrder(value: unknown): CustomerOrder {
  const r = obj(camelKeys(value));
  return {
    orderId: String(r.orderId ?? r.id ?? ""),
    createdAt: String(r.createdAt ?? ""),
    channel: String(r.channel ?? ""),
    orderNumber: r.orderNumber === null || r.orderNumber === undefined ? null : String(r.orderNumber),
    total: num(r.total),
    counted: r.counted !== false,
    status: String(r.status ?? ""),
  };
}

export function readCustomerDetail(value: unknown): GrowthCustomerDetail {
  const r = obj(camelKeys(value));
  return {
    ...readCustomer(r),
    averageOrderValue: num(r.averageOrderValue),
    lastOrderAt: text(r.lastOrderAt),
    firstOrderAt: text(r.firstOrderAt),
    cancelledOrders: num(r.cancelledOrders),
    mergedCustomers: num(r.mergedCustomers),
    openIdentityConflicts: num(r.openIdentityConflicts),
    channels: list(r.channels).map((c) => ({
      channel: String(c.channel ?? ""),
      orders: num(c.orders),
      spend: num(c.spend),
    })),
    consumerAppLinked: r.consumerAppLinked === true,
    favouriteProducts: list(r.favouriteProducts).map((p) => ({
      productId: String(p.productId ?? ""),
      name: String(p.name ?? ""),
      quantity: num(p.quantity),
    })),
    recentOrders: readPage(r.recentOrders, readOrder),
    consents: readConsents(r.consents),
  };
}

function readSegmentSettings(v: unknown): SegmentSettings {
  const r = obj(v);
  return {
    regularMinOrders: num(r.regularMinOrders),
    loyalMinOrders: num(r.loyalMinOrders),
    loyalMinSpend: num(r.loyalMinSpend),
    loyalMinDirectOrders: num(r.loyalMinDirectOrders),
    loyalMinTenureDays: num(r.loyalMinTenureDays),
    vipMinOrders: num(r.vipMinOrders),
    vipMinSpend: num(r.vipMinSpend),
    vipRequiresLoyaltyMember: r.vipRequiresLoyaltyMember === true,
    atRiskAfterDays: num(r.atRiskAfterDays),
    lostAfterDays: num(r.lostAfterDays),
  };
}

/** The settings sit under `settings`, or are the answer's own fields. */
export function readSegmentAnswer(value: unknown): SegmentSettingsAnswer {
  const r = obj(camelKeys(value));
  return {
    settings: readSegmentSettings(r.settings ?? r),
    defaults: readSegmentSettings(r.defaults ?? r.settings ?? r),
    isDefault: r.isDefault === true,
    updatedAt: text(r.updatedAt),
  };
}

/** The list query after "tenantId=": page and size, then each filter that is set. */
export function customersQuery(filters: CustomerFilters, page: number): string {
  const parts: [string, string][] = [
    ["page", String(page)],
    ["pageSize", String(CUSTOMERS_PAGE_SIZE)],
  ];
  const q = filters.q.trim();
  if (q !== "") parts.push(["q", q]);
  for (const key of ["valueSegment", "activityStatus", "channel", "sort", "direction"] as const)
    if (filters[key] !== "") parts.push([key, filters[key]]);
  return parts.map(([k, v]) => "&" + k + "=" + encodeURIComponent(v)).join("");
}
