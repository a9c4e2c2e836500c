// The rules that decide whether a campaign is running, where it applies and
// how much it takes off.
import type { Campaign } from "../catalogue/campaign";
import { campaignChannels } from "./channels";
import { round2 } from "../../lib/round2";

/** What the pricing rules read of a campaign record. */
export type PricingCampaign = Pick<
  Campaign,
  | "id"
  | "name"
  | "startDate"
  | "endDate"
  | "discount"
  | "products"
  | "allProducts"
  | "orderType"
  | "channels"
  | "enabled"
> & { priority?: number | null };

/**
 * Running at `now`: enabled, and within its dates when both are set. Both dates
 * are instants; a date without a time is midnight UTC at the start of that day,
 * for the end date too, because that is how the cloud prices the order.
 */
export function isCampaignActive(
  campaign: Pick<PricingCampaign, "enabled" | "startDate" | "endDate">,
  now: Date = new Date(),
): boolean {
  if (campaign.enabled === false) return false;
  const { startDate, endDate } = campaign;
  if (!startDate || !endDate) return true;
  const start = Date.parse(startDate);
  const end = Date.parse(endDate);
  const at = now.getTime();
  return start <= at && at <= end;
}

export function campaignMatchesChannel(channels: readonly string[], screenChannel: string): boolean {
  return channels.includes("all") || channels.includes(screenChannel);
}

function readOrderType(orderType: string): string {
  const t = String(orderType ?? "")
    .trim()
    .toLowerCase();
  if (t === "dine-in" || t === "dine_in") return "dine_in";
  if (t === "delivery" || t === "takeaway") return t;
  return "online";
}

export function campaignMatchesOrderType(campaignType: string, orderType: string): boolean {
  const order = readOrderType(orderType);
  if (campaignType === "all") return true;
  if (campaignType === "online" && (order === "delivery" || order === "takeaway")) return true;
  return campaignType === order;
}

/**
 * The discount of one campaign on an amount. A negative value counts as 0 and a
 * percentage above 100 as 100, so a typo in the editor never raises a price.
 */
export function campaignDiscountAmount(campaign: Pick<PricingCampaign, "discount">, amount: number): number {
  const raw = Number(campaign.discount?.value);
  const value = Number.isFinite(raw) && raw > 0 ? raw : 0;
  if (campaign.discount?.type === "fixed") return round2(Math.min(value, amount));
  return round2((amount * Math.min(value, 100)) / 100);
}

/** Highest priority first (missing counts 1); equal priorities keep the listed order. */
export function byPriority<T extends Pick<PricingCampaign, "priority">>(campaigns: readonly T[]): T[] {
  const priority = (c: T) => (typeof c.priority === "number" && Number.isFinite(c.priority) ? c.priority : 1);
  return campaigns
    .map((c, i) => ({ c, i }))
    .sort((a, b) => priority(b.c) - priority(a.c) || a.i - b.i)
    .map((x) => x.c);
}

export function campaignAppliesToProduct(
  campaign: Pick<PricingCampaign, "allProducts" | "products">,
  productId: string,
): boolean {
  return campaign.allProducts === true || (campaign.products ?? []).map(String).includes(String(productId));
}

/** The campaigns a screen applies: running now, on its channel and, unless "both", its order type. */
export function activeCampaignsFor<T extends PricingCampaign>(
  campaigns: readonly T[],
  channel: string,
  orderType: string = "both",
  now: Date = new Date(),
): T[] {
  const type = orderType === "dine-in" ? "dine_in" : orderType;
  return campaigns.filter(
    (c) =>
      isCampaignActive(c, now) &&
      campaignMatchesChannel(campaignChannels(c), channel) &&
      (type === "both" || campaignMatchesOrderType(c.orderType, type)),
  );
}
