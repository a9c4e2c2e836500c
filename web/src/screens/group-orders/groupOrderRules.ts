// The rules of the campaign-orders screen: group-order records, their totals
// and invite links, the campaign filters and editor, the analytics figures and
// the group-order settings.
import type { Campaign, CampaignOrderType } from "../../services/catalogue/campaign";
import { firstOf, isObject, listOf, numberOf, present, textOf, type JsonObject } from "../../lib/jsonValues";
import { isInDateRange, type DateRange } from "../../lib/dates/dateRange";
import { orderCreatedAt } from "../../services/orders/listOrdersForRange";
import type { AppOrder } from "../../services/orders/mapCloudOrder";
import { byPriority, isCampaignActive } from "../../services/pricing/campaigns";
import { campaignChannels } from "../../services/pricing/channels";
import { round2 } from "../../lib/round2";
import { MONEY, amountOr, amountTextProblem, type InputProblem } from "../../lib/inputRules";
import type { GroupOrderSettings } from "../../services/settings/restaurantSettings";

export interface GroupOrderItem {
  id: string;
  product_id: string;
  name: string;
  price: number;
  quantity: number;
  added_by: string;
  notes: string;
}

export interface GroupOrderMember {
  name: string;
  phone: string;
  added_at: string;
}

export interface GroupOrderDiscount {
  type: "percentage" | "fixed";
  value: number;
  minimum_total: number;
}

export interface GroupOrder {
  id: string;
  code: string;
  host_name: string;
  host_phone: string;
  status: string;
  items: GroupOrderItem[];
  members: GroupOrderMember[];
  discount: GroupOrderDiscount | null;
  minimum_members: number;
  expires_at: string;
  created_at: string;
  updated_at: string;
  order_id: string;
}

function mapItem(raw: unknown): GroupOrderItem {
  const i = isObject(raw) ? raw : {};
  return {
    id: textOf(i.id),
    product_id: textOf(firstOf(i.product_id, i.productId)),
    name: textOf(firstOf(i.name, i.productName, i.product_name)),
    price: numberOf(i.price) ?? 0,
    quantity: numberOf(i.quantity) ?? 1,
    added_by: textOf(firstOf(i.added_by, i.addedBy)),
    notes: textOf(i.notes),
  };
}

function mapMember(raw: unknown): GroupOrderMember {
  const m = isObject(raw) ? raw : {};
  return {
    name: textOf(m.name),
    phone: textOf(m.phone),
    added_at: textOf(firstOf(m.joinedAt, m.added_at, m.joined_at, m.addedAt)),
  };
}

function mapDiscount(raw: unknown): GroupOrderDiscount | null {
  if (!isObject(raw)) return null;
  return {
    type: raw.type === "fixed" ? "fixed" : "percentage",
    value: numberOf(raw.value) ?? 0,
    minimum_total: numberOf(firstOf(raw.minimum_total, raw.minimumTotal)) ?? 0,
  };
}

/** A group order as the cloud answers it, in either key form. */
export function mapGroupOrder(cloud: unknown): GroupOrder {
  const g = isObject(cloud) ? cloud : {};
  return {
    id: textOf(g.id),
    code: textOf(g.code),
    host_name: textOf(firstOf(g.host_name, g.hostName)),
    host_phone: textOf(firstOf(g.host_phone, g.hostPhone)),
    status: textOf(g.status) || "open",
    items: listOf(g.items).map(mapItem),
    members: listOf(g.members).map(mapMember),
    discount: mapDiscount(g.discount),
    minimum_members: numberOf(firstOf(g.minimum_members, g.minimumMembers)) ?? 2,
    expires_at: textOf(firstOf(g.expires_at, g.expiresAt)),
    created_at: textOf(firstOf(g.created_at, g.createdAt)),
    updated_at: textOf(firstOf(g.updated_at, g.updatedAt)),
    order_id: textOf(firstOf(g.order_id, g.orderId)),
  };
}

export interface GroupTotals {
  itemCount: number;
  subtotal: number;
  saving: number;
  total: number;
}

/** The basket's totals: a discount applies once the minimum is met, and the total never goes below 0. */
export function groupTotals(group: Pick<GroupOrder, "items" | "discount">): GroupTotals {
  const subtotal = round2(group.items.reduce((sum, i) => sum + i.price * i.quantity, 0));
  const itemCount = group.items.reduce((sum, i) => sum + i.quantity, 0);
  const d = group.discount;
  let saving = 0;
  if (d && subtotal >= d.minimum_total) {
    saving = d.type === "fixed" ? d.value : (subtotal * d.value) / 100;
  }
  saving = round2(Math.max(0, saving));
  return { itemCount, subtotal, saving, total: round2(Math.max(0, subtotal - saving)) };
}

/** Two decimals without the "£", for the texts that carry it themselves. */
export function amount(n: number): string {
  return round2(n).toFixed(2);
}

/** Whole minutes until the group expires, never below 0. */
export function minutesLeft(expiresAt: string, now: number = Date.now()): number {
  const end = Date.parse(expiresAt);
  if (!Number.isFinite(end)) return 0;
  return Math.max(0, Math.floor((end - now) / 60000));
}

/**
 * The default site of a tenant on the service's domain, used when the settings
 * name neither a subdomain nor a website.
 */
export const DEFAULT_SITE_ADDRESS = "https://{tenant}.sites.corvella.app";

export function tenantSiteAddress(settings: unknown, tenantId: string): string {
  const s = isObject(settings) ? settings : {};
  const site = isObject(s.site) ? s.site : {};
  const own = [site.subdomainUrl, s.websiteUrl].map((v) => textOf(v).trim()).find((v) => v !== "");
  const address = own ?? DEFAULT_SITE_ADDRESS.replace("{tenant}", encodeURIComponent(tenantId));
  return address.replace(/\/+$/, "");
}

/** The address a guest opens to join the group on the restaurant's website. */
export function inviteLink(settings: unknown, tenantId: string, code: string): string {
  return (
    tenantSiteAddress(settings, tenantId) +
    "/group/" +
    encodeURIComponent(code) +
    "?tenant=" +
    encodeURIComponent(tenantId)
  );
}

export const GROUP_ORDER_DEFAULTS: GroupOrderSettings = {
  enabled: true,
  timeLimit: 30,
  minimumMembers: 2,
  autoDiscount: { enabled: true, type: "percentage", value: 10, minimumTotal: 0 },
};

/** The stored group-order settings over the defaults. */
export function groupOrderSettingsOf(settings: unknown): GroupOrderSettings {
  const s = isObject(settings) ? settings : {};
  const g = isObject(s.groupOrders) ? s.groupOrders : {};
  const auto = isObject(g.autoDiscount) ? g.autoDiscount : {};
  const d = GROUP_ORDER_DEFAULTS;
  return {
    enabled: g.enabled !== false,
    timeLimit: numberOf(g.timeLimit) ?? d.timeLimit,
    minimumMembers: numberOf(g.minimumMembers) ?? d.minimumMembers,
    autoDiscount: {
      enabled: present(auto.enabled) ? auto.enabled !== false : d.autoDiscount.enabled,
      type: auto.type === "fixed" ? "fixed" : "percentage",
      value: numberOf(auto.value) ?? d.autoDiscount.value,
      minimumTotal: numberOf(auto.minimumTotal) ?? d.autoDiscount.minimumTotal,
    },
  };
}

function limited(value: unknown, fallback: number, min: number, max: number): number {
  const n = numberOf(value);
  return n === undefined ? fallback : Math.min(max, Math.max(min, Math.round(n)));
}

function heldAmount(value: unknown): number {
  return typeof value === "number" || typeof value === "string" ? amountOr(value, 0) : 0;
}

/**
 * Why a discount and its minimum total cannot be saved as typed, or null; a
 * comma is the decimal point, and what does not read is refused, not sent as 0.
 */
export function discountProblem(value: string, minimumTotal: string): InputProblem | null {
  return amountTextProblem(value, MONEY) ?? amountTextProblem(minimumTotal, MONEY);
}

/**
 * The settings update of "Save Settings": only `groupOrders`, so what other
 * screens changed in the rest of the record since the last load is kept.
 */
export function groupSettingsUpdate(form: {
  enabled: unknown;
  timeLimit: unknown;
  minimumMembers: unknown;
  autoDiscount: { enabled?: unknown; type?: unknown; value?: unknown; minimumTotal?: unknown };
}): { groupOrders: GroupOrderSettings } {
  const auto = form.autoDiscount;
  return {
    groupOrders: {
      enabled: form.enabled !== false,
      timeLimit: limited(form.timeLimit, 30, 5, 120),
      minimumMembers: limited(form.minimumMembers, 2, 2, 50),
      autoDiscount: {
        enabled: auto.enabled !== false,
        type: auto.type === "fixed" ? "fixed" : "percentage",
        value: heldAmount(auto.value),
        minimumTotal: heldAmount(auto.minimumTotal),
      },
      campaigns: [],
    },
  };
}

// Campaigns.

export type CampaignFilter = "active" | "all" | "past";

/** When a campaign ends, read as the pricing reads it (a bare date is its midnight UTC). */
function endTime(campaign: Pick<Campaign, "endDate">): number {
  return Date.parse(campaign.endDate ?? "");
}

/** Running now on this screen: enabled and between both dates; a campaign without dates is not. */
export function isActiveNow(campaign: Campaign, now: Date = new Date()): boolean {
  return Boolean(campaign.startDate && campaign.endDate) && isCampaignActive(campaign, now);
}

function startTime(campaign: Campaign): number {
  const at = Date.parse(campaign.startDate ?? "");
  return Number.isFinite(at) ? at : -Infinity;
}

export function filterCampaigns(
  campaigns: readonly Campaign[],
  filter: CampaignFilter,
  now: Date = new Date(),
): Campaign[] {
  if (filter === "active") return byPriority(campaigns.filter((c) => isActiveNow(c, now)));
  if (filter === "past") {
    return campaigns.filter((c) => endTime(c) < now.getTime()).sort((a, b) => endTime(b) - endTime(a));
  }
  return [...campaigns].sort((a, b) => b.priority - a.priority || startTime(b) - startTime(a));
}

/** "All channels" stands alone; any other choice replaces it, and nothing chosen means all. */
export function toggleChannel(channels: readonly string[], channel: string): string[] {
  if (channel === "all") return ["all"];
  const others = channels.filter((c) => c !== "all");
  const next = others.includes(channel) ? others.filter((c) => c !== channel) : [...others, channel];
  return next.length === 0 ? ["all"] : next;
}

export interface CampaignForm {
  id: string | null;
  name: string;
  description: string;
  startDate: string;
  endDate: string;
  discountType: "percentage" | "fixed";
  discountValue: string;
  minimumTotal: string;
  products: string[];
  orderType: CampaignOrderType;
  channels: string[];
  priority: string;
  enabled: boolean;
}

export const EMPTY_CAMPAIGN_FORM: CampaignForm = {
  id: null,
  name: "",
  description: "",
  startDate: "",
  endDate: "",
  discountType: "percentage",
  discountValue: "10",
  minimumTotal: "0",
  products: [],
  orderType: "all",
  channels: ["all"],
  priority: "1",
  enabled: true,
};

function dateInput(value: string | null): string {
  return value ? value.slice(0, 10) : "";
}

/** The editor filled from a stored campaign; a duplicate is a new, enabled campaign named "… (Copy)". */
export function campaignForm(campaign: Campaign, duplicate = false): CampaignForm {
  const channels = campaignChannels(campaign);
  return {
    id: duplicate ? null : campaign.id,
    name: duplicate ? campaign.name + " (Copy)" : campaign.name,
    description: campaign.description,
    startDate: dateInput(campaign.startDate),
    endDate: dateInput(campaign.endDate),
    discountType: campaign.discount.type,
    discountValue: String(campaign.discount.value),
    minimumTotal: String(campaign.discount.minimumTotal),
    products: [...campaign.products],
    orderType: campaign.orderType,
    channels: channels.length > 0 ? channels : ["all"],
    priority: String(campaign.priority),
    enabled: duplicate ? true : campaign.enabled,
  };
}

/** The editor's campaign record; null while a required field is missing. */
export function campaignSaveBody(form: CampaignForm): (Partial<Campaign> & JsonObject) | null {
  if (form.name.trim() === "" || form.startDate === "" || form.endDate === "") return null;
  return {
    name: form.name,
    description: form.description,
    startDate: form.startDate,
    endDate: form.endDate,
    discount: {
      type: form.discountType,
      value: amountOr(form.discountValue, 0),
      minimumTotal: amountOr(form.minimumTotal, 0),
    },
    products: form.products,
    allProducts: form.products.length === 0,
    orderType: form.orderType,
    channels: form.channels.length > 0 ? form.channels : ["all"],
    priority: limited(form.priority, 1, 1, 10),
    enabled: form.enabled,
  };
}

// Analytics.

export interface CampaignUsage {
  name: string;
  orders: number;
  saved: number;
  /** Share of all orders, 0 to 100. */
  percent: number;
}

export interface CampaignAnalytics {
  totalOrders: number;
  totalRevenue: number;
  byType: Record<"all" | "online" | "dine_in" | "takeaway" | "delivery", number>;
  usage: CampaignUsage[];
}

function orderTypeOf(order: AppOrder): string {
  const t = textOf(order.order_type).trim().toLowerCase().replace("-", "_");
  return t === "" ? "online" : t;
}

/** The live orders outside the excluded range, and how often each campaign was used in them. */
export function campaignAnalytics(orders: readonly AppOrder[], exclude: DateRange | null): CampaignAnalytics {
  const counted = exclude ? orders.filter((o) => !isInDateRange(orderCreatedAt(o), exclude)) : [...orders];
  const byType = { all: counted.length, online: 0, dine_in: 0, takeaway: 0, delivery: 0 };
  const usage = new Map<string, { orders: number; saved: number }>();
  let revenue = 0;
  for (const order of counted) {
    revenue += numberOf(firstOf(order.total_amount, order.total)) ?? 0;
    const type = orderTypeOf(order);
    if (type in byType && type !== "all") byType[type as keyof typeof byType] += 1;
    const seen = new Set<string>();
    for (const applied of listOf(order.applied_campaigns)) {
      const a = isObject(applied) ? applied : { name: applied };
      const name = textOf(firstOf(a.name, a.campaignName, a.campaign_name)).trim();
      if (name === "") continue;
      const entry = usage.get(name) ?? { orders: 0, saved: 0 };
      if (!seen.has(name)) entry.orders += 1;
      seen.add(name);
      entry.saved += numberOf(firstOf(a.discountAmount, a.discount_amount)) ?? 0;
      usage.set(name, entry);
    }
  }
  const total = counted.length;
  return {
    totalOrders: total,
    totalRevenue: round2(revenue),
    byType,
    usage: [...usage].map(([name, u]) => ({
      name,
      orders: u.orders,
      saved: round2(u.saved),
      percent: total > 0 ? Math.min(100, (u.orders / total) * 100) : 0,
    })),
  };
}
