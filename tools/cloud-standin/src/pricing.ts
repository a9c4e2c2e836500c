// Campaigns and the VAT mode on an order, as the screen that took it priced
// the cart: the page's own pricing rules are imported, so what a guest is
// shown and what the table is billed cannot drift apart.
import { mapCampaign } from "../../../web/src/services/catalogue/campaign.js";
import { activeCampaignsFor, campaignDiscountAmount } from "../../../web/src/services/pricing/campaigns.js";
import { campaignDiscount, cartSubtotal, type LineCampaign, type PricedLine } from "../../../web/src/services/pricing/discounts.js";
import {
  isVatInclusive,
  posTotals,
  tablesStoredFinish,
  tablesStoredTotal,
  vatOf,
  vatRateOf,
  waiterKioskTotals,
  type VatSettings,
} from "../../../web/src/services/pricing/totals.js";
import { round2 } from "../../../web/src/lib/round2.js";
import type { JsonObject } from "./json.js";

export type { PricedLine };

export interface OrderPrice {
  subtotal: number;
  campaignDiscount: number;
  tax: number;
  total: number;
  appliedCampaigns: { id: string; name: string; discountAmount: number }[];
  /** Per line, in order: its campaign and what it took off. */
  lines: LineCampaign[];
}

/** The screens that price a cart, by the `source` their orders carry. */
type Screen = "pos" | "tables" | "staff" | "kiosk";
const SCREENS: readonly Screen[] = ["pos", "tables", "staff", "kiosk"];

function screenOf(source: unknown): Screen | null {
  return SCREENS.find((s) => s === source) ?? null;
}

function vatSettings(settings: JsonObject): VatSettings {
  return settings as VatSettings;
}

/** The campaigns the screen loads for this order: running now, on its channel and order type. */
function screenCampaigns(screen: Screen, orderType: string, campaigns: readonly JsonObject[], now: Date) {
  const all = campaigns.map(mapCampaign);
  const type = orderType === "dine_in" ? "dine-in" : orderType;
  switch (screen) {
    case "pos":
      return activeCampaignsFor(all, "pos", type, now);
    case "tables":
      return activeCampaignsFor(all, "pos", "dine-in", now);
    case "staff":
      return activeCampaignsFor(all, "staff", "dine-in", now);
    case "kiosk":
      return activeCampaignsFor(all, "kiosk", type === "dine-in" ? "dine-in" : "takeaway", now);
  }
}

/**
 * The price of a new order from the screen named by `source` ("pos",
 * "tables", "staff" for the waiter, "kiosk"); null for any other source,
 * whose lines are simply summed.
 */
export function priceOrder(input: {
  source: unknown;
  orderType: string;
  lines: readonly PricedLine[];
  campaigns: readonly JsonObject[];
  settings: JsonObject;
  now?: Date;
}): OrderPrice | null {
  const screen = screenOf(input.source);
  if (!screen) return null;
  const campaigns = screenCampaigns(screen, input.orderType, input.campaigns, input.now ?? new Date());
  const settings = vatSettings(input.settings);
  const { lines } = input;
  if (screen === "tables") {
    const stored = tablesStoredTotal({ lines, campaigns, settings });
    return {
      subtotal: cartSubtotal(lines),
      campaignDiscount: stored.discount,
      tax: tableTax(lines, stored.discount, settings),
      total: stored.total,
      appliedCampaigns: stored.appliedCampaigns,
      lines: stored.lines,
    };
  }
  const variant = screen === "pos" ? "pos" : screen === "staff" ? "waiter" : "kiosk";
  const totals = screen === "pos" ? posTotals({ lines, campaigns, settings }) : waiterKioskTotals({ lines, campaigns, settings });
  const discount = campaignDiscount(variant, lines, campaigns);
  return {
    subtotal: totals.subtotal,
    campaignDiscount: totals.campaignDiscount,
    tax: totals.tax,
    total: totals.total,
    appliedCampaigns: discount.applied,
    lines: discount.lines,
  };
}

function tableTax(lines: readonly PricedLine[], discount: number, settings: VatSettings): number {
  const net = Math.max(0, cartSubtotal(lines) - discount);
  return vatOf(net, vatRateOf(settings), isVatInclusive(settings));
}

/**
 * The price of an open order whose lines were replaced: every line keeps the
 * campaign it names (a line added later brings the one its dialog applied),
 * taken on the line total as a stored table order takes it, whether or not
 * the campaign still runs; the VAT mode as for a table order.
 */
export function priceNamedCampaigns(input: {
  lines: readonly (PricedLine & { campaignId: string | null })[];
  campaigns: readonly JsonObject[];
  settings: JsonObject;
}): OrderPrice {
  const known = new Map(input.campaigns.map(mapCampaign).map((c) => [c.id, c]));
  const used = new Map<string, { name: string; amount: number }>();
  const lines: LineCampaign[] = input.lines.map((line) => {
    const campaign = line.campaignId ? known.get(line.campaignId) : undefined;
    if (!campaign) return { campaignId: null, amount: 0 };
    const amount = campaignDiscountAmount(campaign, line.price * line.quantity);
    const entry = used.get(campaign.id) ?? { name: campaign.name, amount: 0 };
    used.set(campaign.id, { name: entry.name, amount: entry.amount + amount });
    return { campaignId: campaign.id, amount };
  });
  const settings = vatSettings(input.settings);
  const discount = round2(lines.reduce((sum, l) => sum + l.amount, 0));
  const S = input.lines.reduce((sum, l) => sum + l.price * l.quantity, 0);
  return {
    subtotal: cartSubtotal(input.lines),
    campaignDiscount: discount,
    tax: tableTax(input.lines, discount, settings),
    total: tablesStoredFinish(S, discount, settings),
    appliedCampaigns: [...used].map(([id, u]) => ({ id, name: u.name, discountAmount: round2(u.amount) })),
    lines,
  };
}
