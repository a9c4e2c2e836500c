// The guests screen's pure rules: the bodies its forms send and the texts
// built from the cloud's answers.

import { amountOr, amountTextProblem, type InputProblem } from "../../lib/inputRules";

export type Body = Record<string, unknown>;

/** A typed field read as a number (a comma is the point); empty or not a number gives the fallback. */
export function numberOr(text: string | number | null | undefined, fallback: number): number {
  return amountOr(text, fallback);
}

export interface RuleForm {
  pointsPerCurrency: string;
  redeemRate: string;
  vipThresholdPoints: string;
  minSpend: string;
}

export const RULE_DEFAULTS = { pointsPerCurrency: 1, redeemRate: 0.01, vipThresholdPoints: 1000 } as const;

/** The saved rule: defaults for fields that are no number, minSpend only when positive, always active. */
export function ruleBody(form: RuleForm): Body {
  const minSpend = numberOr(form.minSpend, 0);
  return {
    pointsPerCurrency: numberOr(form.pointsPerCurrency, RULE_DEFAULTS.pointsPerCurrency),
    redeemRate: numberOr(form.redeemRate, RULE_DEFAULTS.redeemRate),
    vipThresholdPoints: numberOr(form.vipThresholdPoints, RULE_DEFAULTS.vipThresholdPoints),
    minSpend: minSpend > 0 ? minSpend : null,
    active: true,
  };
}

/** The first rule field typed as something that is not a number, which is refused rather than saved as the default. */
export function ruleProblem(form: RuleForm): InputProblem | null {
  for (const key of ["pointsPerCurrency", "redeemRate", "vipThresholdPoints", "minSpend"] as const) {
    const problem = amountTextProblem(form[key], { negative: true });
    if (problem) return problem;
  }
  return null;
}

/** The form's fields from a stored rule (either spelling of each field). */
export function ruleForm(rule: Body | null): RuleForm {
  const pick = (...keys: string[]) => {
    for (const key of keys)
      if (rule && rule[key] !== undefined && rule[key] !== null) return String(rule[key]);
    return "";
  };
  return {
    pointsPerCurrency:
      pick("pointsPerCurrency", "points_per_currency") || String(RULE_DEFAULTS.pointsPerCurrency),
    redeemRate: pick("redeemRate", "redeem_rate") || String(RULE_DEFAULTS.redeemRate),
    vipThresholdPoints:
      pick("vipThresholdPoints", "vip_threshold_points") || String(RULE_DEFAULTS.vipThresholdPoints),
    minSpend: pick("minSpend", "min_spend"),
  };
}

export interface RewardForm {
  id?: string;
  title: string;
  description: string;
  pointsCost: string;
}

/** The saved reward, or null when the title is empty; the cost is at least 1. */
export function rewardBody(form: RewardForm): Body | null {
  const title = form.title.trim();
  if (title === "") return null;
  const body: Body = {};
  if (form.id) body.id = form.id;
  body.title = title;
  body.description = form.description.trim();
  body.pointsCost = Math.max(1, Math.floor(numberOr(form.pointsCost, 100)));
  body.active = true;
  return body;
}

/** A redeem request: the phone trimmed, 0 points when the field is no number. */
export function redeemBody(phone: string, points: string): Body {
  return { customerPhone: phone.trim(), pointsToUse: numberOr(points, 0) };
}

export const PROMO_TYPES = [
  "restaurant_promotion",
  "limited_time",
  "offer",
  "corvellapoints_multiplier",
  "gourmet_only",
  "announcement",
  "menu_update",
  "menu_launch",
  "event",
  "reward_linked",
] as const;
export type PromoType = (typeof PROMO_TYPES)[number];

export interface PromotionForm {
  id?: string;
  title: string;
  description: string;
  promoType: PromoType;
  status?: string;
  startsAt: string;
  endsAt: string;
  ctaLabel: string;
  ctaUrl: string;
  terms: string;
  multiplier: string;
  audiences: string;
  allowFavorited: boolean;
}

export const EMPTY_PROMOTION: PromotionForm = {
  title: "",
  description: "",
  promoType: "restaurant_promotion",
  startsAt: "",
  endsAt: "",
  ctaLabel: "",
  ctaUrl: "",
  terms: "",
  multiplier: "2",
  audiences: "verified_visitors",
  allowFavorited: false,
};

/** A local date-time field as ISO, or null when empty or not a date. */
export function isoOrNull(local: string): string | null {
  if (local.trim() === "") return null;
  const date = new Date(local);
  return Number.isNaN(date.getTime()) ? null : date.toISOString();
}

/** The audiences field as a list: comma-separated, trimmed, empty ones dropped. */
export function audienceList(text: string): string[] {
  return text
    .split(",")
    .map((part) => part.trim())
    .filter((part) => part !== "");
}

/** The promotion as saved; `publish` sends "published", a new one is otherwise a draft. */
export function promotionBody(form: PromotionForm, publish: boolean): Body {
  const body: Body = {};
  if (form.id) body.id = form.id;
  body.title = form.title.trim();
  const description = form.description.trim();
  if (description !== "") body.description = description;
  body.promoType = form.promoType;
  body.status = publish ? "published" : (form.status ?? "draft");
  body.startsAt = isoOrNull(form.startsAt);
  body.endsAt = isoOrNull(form.endsAt);
  for (const key of ["ctaLabel", "ctaUrl", "terms"] as const) {
    const value = form[key].trim();
    if (value !== "") body[key] = value;
  }
  body.corvellaPointsMultiplier =
    form.promoType === "corvellapoints_multiplier" ? numberOr(form.multiplier, 2) : null;
  const eligibility: Body = { audiences: audienceList(form.audiences) };
  if (form.allowFavorited) eligibility.allowFavorited = true;
  body.eligibility = eligibility;
  return body;
}

export const INVITATION_TYPES = [
  "tasting",
  "new_menu_preview",
  "opening",
  "event",
  "special_experience",
] as const;

export interface InvitationForm {
  inviteeUserId: string;
  invitationType: (typeof INVITATION_TYPES)[number];
  title: string;
  startsAt: string;
  locationLabel: string;
  capacity: string;
}

/** An invitation: location and capacity only when given. */
export function invitationBody(form: InvitationForm): Body {
  const body: Body = {
    inviteeUserId: form.inviteeUserId,
    invitationType: form.invitationType,
    title: form.title.trim(),
    startsAt: isoOrNull(form.startsAt),
  };
  if (form.locationLabel.trim() !== "") body.locationLabel = form.locationLabel.trim();
  const capacity = numberOr(form.capacity, NaN);
  if (Number.isFinite(capacity)) body.capacity = capacity;
  return body;
}

export function flagBody(targetType: "review" | "article", targetId: string): Body {
  return { targetType, targetId, reason: "other", details: "restaurant_flag" };
}

/** "+12" for a gain, "-5" for a spend. */
export function signedPoints(points: unknown): string {
  const value = Number(points) || 0;
  return value > 0 ? "+" + value : String(value);
}

export function pounds(amount: unknown): string {
  return "£" + (Number(amount) || 0).toFixed(2);
}

/** The insights dashboard is empty when views, order clicks and verified visits are all 0. */
export function insightsEmpty(dashboard: Body | null): boolean {
  if (!dashboard) return true;
  return ["profileViews", "orderDirectClicks", "verifiedVisits"].every(
    (key) => !(Number(dashboard[key]) > 0),
  );
}

/** A load or save failure's own message, else the panel's text. */
export function errorText(error: unknown, fallback: string): string {
  const message = error instanceof Error ? error.message : typeof error === "string" ? error : "";
  return message.trim() !== "" ? message : fallback;
}
