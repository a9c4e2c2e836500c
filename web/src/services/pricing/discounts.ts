// The campaign discount of a cart. The screens differ in small, visible ways
// (which price a campaign is taken on, whether a campaign is used once per
// cart, whether the minimum total counts), so each variant is its own rule.
import {
  byPriority,
  campaignAppliesToProduct,
  campaignDiscountAmount,
  type PricingCampaign,
} from "./campaigns";
import { round2 } from "../../lib/round2";

/** A cart line as pricing sees it: the unit price is the customised price when there is one. */
export interface PricedLine {
  productId: string;
  price: number;
  quantity: number;
}

export type DiscountVariant = "pos" | "waiter" | "kiosk" | "tablesStored" | "tablesShown";

export interface AppliedCampaign {
  id: string;
  name: string;
  discountAmount: number;
}

/** What one line got: the campaign that applied to it (null: none) and its amount. */
export interface LineCampaign {
  campaignId: string | null;
  amount: number;
}

export interface CampaignDiscount {
  amount: number;
  /** The campaigns used, with what each took off (recorded on stored table orders). */
  applied: AppliedCampaign[];
  /** Per line, in the lines' order: the cloud keeps each line's campaign with it. */
  lines: LineCampaign[];
}

export function cartSubtotal(lines: readonly PricedLine[]): number {
  return round2(lines.reduce((sum, l) => sum + l.price * l.quantity, 0));
}

function passesMinimum(campaign: PricingCampaign, subtotal: number): boolean {
  const minimum = Number(campaign.discount?.minimumTotal);
  return !(minimum > 0) || minimum <= subtotal;
}

export function campaignDiscount(
  variant: DiscountVariant,
  lines: readonly PricedLine[],
  campaigns: readonly PricingCampaign[],
): CampaignDiscount {
  const ordered = byPriority(campaigns);
  const subtotal = cartSubtotal(lines);
  const used = new Set<PricingCampaign>();
  const applied = new Map<PricingCampaign, number>();
  let total = 0;
  const perLine: LineCampaign[] = [];
  const take = (campaign: PricingCampaign, amount: number) => {
    total += amount;
    applied.set(campaign, (applied.get(campaign) ?? 0) + amount);
    perLine[perLine.length - 1] = { campaignId: campaign.id, amount: round2(amount) };
  };

  for (const line of lines) {
    perLine.push({ campaignId: null, amount: 0 });
    const applies = (c: PricingCampaign) => campaignAppliesToProduct(c, line.productId);
    // "On the unit price × quantity": the campaign's amount on one unit, times
    // the quantity; the stored table total alone takes it on the line total.
    const perUnit = (c: PricingCampaign) => campaignDiscountAmount(c, line.price) * line.quantity;
    if (variant === "pos") {
      const c = ordered.find(
        (c) => applies(c) && passesMinimum(c, subtotal) && !(c.discount.type === "fixed" && used.has(c)),
      );
      if (!c) continue;
      if (c.discount.type === "fixed") {
        used.add(c);
        take(c, campaignDiscountAmount(c, line.price));
      } else {
        take(c, perUnit(c));
      }
    } else if (variant === "waiter" || variant === "kiosk") {
      const c = ordered.find((c) => !used.has(c) && applies(c) && passesMinimum(c, subtotal));
      if (!c) continue;
      used.add(c);
      take(c, perUnit(c));
    } else if (variant === "tablesStored") {
      const c = ordered.find(applies);
      if (!c || used.has(c)) continue;
      used.add(c);
      take(c, campaignDiscountAmount(c, line.price * line.quantity));
    } else {
      const c = ordered.find((c) => !used.has(c) && applies(c));
      if (!c) continue;
      used.add(c);
      take(c, perUnit(c));
    }
  }

  return {
    amount: round2(total),
    applied: [...applied].map(([c, amount]) => ({ id: c.id, name: c.name, discountAmount: round2(amount) })),
    lines: perLine,
  };
}
