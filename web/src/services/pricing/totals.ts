// Cart totals of the ordering screens: subtotal, discounts, VAT and total.
import type { RestaurantSettings } from "../settings/restaurantSettings";
import { campaignDiscountAmount, type PricingCampaign } from "./campaigns";
import {
  campaignDiscount,
  cartSubtotal,
  type AppliedCampaign,
  type LineCampaign,
  type PricedLine,
} from "./discounts";
import { round2 } from "../../lib/round2";

/** What the totals read of the restaurant settings. */
export type VatSettings = { [K in "vatRate" | "vatInclusive" | "showVAT"]?: RestaurantSettings[K] | null };

export const DEFAULT_VAT_RATE = 20;

/**
 * The settings' VAT rate; only a missing one falls back to 20. A rate of 0 is
 * honoured on every screen, so a zero-rated restaurant never charges VAT.
 */
export function vatRateOf(settings: VatSettings | null | undefined): number {
  const rate = settings?.vatRate;
  return typeof rate === "number" && Number.isFinite(rate) ? rate : DEFAULT_VAT_RATE;
}

/** Prices contain the VAT unless the settings say it is added on top. */
export function isVatInclusive(settings: VatSettings | null | undefined): boolean {
  return settings?.vatInclusive !== false;
}

/** VAT of a net amount: contained in it for inclusive prices, else added on top. */
export function vatOf(net: number, rate: number, inclusive: boolean): number {
  return inclusive ? round2((net / (1 + rate / 100)) * (rate / 100)) : round2((net * rate) / 100);
}

export interface CartTotals {
  subtotal: number;
  campaignDiscount: number;
  couponDiscount: number;
  manualDiscount: number;
  discount: number;
  tax: number;
  total: number;
}

export interface ManualDiscount {
  value: number | string;
  type: "fixed" | "percentage";
}

function finishTotals(subtotal: number, discount: number, settings: VatSettings | null | undefined) {
  const rate = vatRateOf(settings);
  const inclusive = isVatInclusive(settings);
  const tax = vatOf(round2(subtotal - discount), rate, inclusive);
  const total = inclusive
    ? round2(Math.max(0, subtotal - discount))
    : round2(Math.max(0, subtotal + tax - discount));
  return { tax, total };
}

/** The point of sale's totals: campaigns, then a coupon, then the manual discount. */
export function posTotals(input: {
  lines: readonly PricedLine[];
  campaigns: readonly PricingCampaign[];
  coupon?: string;
  manual?: ManualDiscount | null;
  settings?: VatSettings | null;
}): CartTotals {
  const S = cartSubtotal(input.lines);
  const C = campaignDiscount("pos", input.lines, input.campaigns).amount;
  const code = (input.coupon ?? "").trim().toLowerCase();
  const couponCampaign =
    code === ""
      ? undefined
      : input.campaigns.find(
          (c) =>
            String(c.name ?? "")
              .trim()
              .toLowerCase() === code,
        );
  const K = couponCampaign ? campaignDiscountAmount(couponCampaign, Math.max(0, S - C)) : 0;
  const v = Number(input.manual?.value);
  let M = 0;
  if (input.manual && Number.isFinite(v) && v > 0) {
    const B = Math.max(0, S - C - K);
    M = input.manual.type === "percentage" ? round2(Math.min(B, (B * v) / 100)) : round2(Math.min(B, v));
  }
  const D = round2(C + K + M);
  return {
    subtotal: S,
    campaignDiscount: C,
    couponDiscount: K,
    manualDiscount: M,
    discount: D,
    ...finishTotals(S, D, input.settings),
  };
}

/** The waiter's and the kiosk's totals: campaigns only, each used once per cart. */
export function waiterKioskTotals(input: {
  lines: readonly PricedLine[];
  campaigns: readonly PricingCampaign[];
  settings?: VatSettings | null;
}): CartTotals {
  const S = cartSubtotal(input.lines);
  const C = campaignDiscount("waiter", input.lines, input.campaigns).amount;
  return {
    subtotal: S,
    campaignDiscount: C,
    couponDiscount: 0,
    manualDiscount: 0,
    discount: C,
    ...finishTotals(S, C, input.settings),
  };
}

/** The total stored with a table order, never below 0, and the campaigns it used. */
export function tablesStoredTotal(input: {
  lines: readonly PricedLine[];
  campaigns: readonly PricingCampaign[];
  settings?: VatSettings | null;
}): { total: number; discount: number; appliedCampaigns: AppliedCampaign[]; lines: LineCampaign[] } {
  const S = input.lines.reduce((sum, l) => sum + l.price * l.quantity, 0);
  const { amount: C, applied, lines } = campaignDiscount("tablesStored", input.lines, input.campaigns);
  return { total: tablesStoredFinish(S, C, input.settings), discount: C, appliedCampaigns: applied, lines };
}

/** A table order's total from its lines' sum and its campaign discount: VAT added on top unless included. */
export function tablesStoredFinish(
  subtotal: number,
  discount: number,
  settings: VatSettings | null | undefined,
): number {
  const A = Math.max(0, round2(subtotal) - discount);
  const r = vatRateOf(settings);
  return isVatInclusive(settings) ? round2(A) : round2(A + round2((A * r) / 100));
}

/** The tables order dialog's shown total: subtotal less campaigns, without VAT. */
export function tablesShownTotal(lines: readonly PricedLine[], campaigns: readonly PricingCampaign[]) {
  const S = cartSubtotal(lines);
  const C = campaignDiscount("tablesShown", lines, campaigns).amount;
  return { subtotal: S, discount: C, total: round2(S - C) };
}

/** Tax as the customer screen feed and the VAT line show it: only when `showVAT` is on. */
export function shownTax(tax: number, settings: VatSettings | null | undefined): number {
  return settings?.showVAT === true ? tax : 0;
}

export function showVatLine(settings: VatSettings | null | undefined): boolean {
  return settings?.showVAT === true;
}
