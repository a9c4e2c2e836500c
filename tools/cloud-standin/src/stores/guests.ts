// The guest club's records beside the loyalty points: insights, promotions,
// Vovarez and the moderation flags, kept in memory from the loyalty fixture.
import type { Json, JsonObject } from "../json.js";

export interface GuestsFixture {
  /** One entry per day, `daysAgo` before today, with that day's event counts. */
  insightDays?: (JsonObject & { daysAgo: number })[];
  insightCustomers?: JsonObject[];
  promotions?: JsonObject[];
  gourmet?: {
    visitors?: JsonObject[];
    candidates?: JsonObject[];
    invitations?: JsonObject[];
    reviews?: JsonObject[];
    articleMentions?: JsonObject[];
    ratings?: JsonObject;
    perks?: JsonObject[];
  };
}

const COUNTS = [
  "profileViews",
  "dishViews",
  "restaurantSaves",
  "dishSaves",
  "orderDirectClicks",
  "verifiedVisits",
  "repeatVerifiedVisitors",
  "verifiedReviews",
  "gourmetVisitors",
  "rewardRedemptions",
  "discoveryUnlocks",
] as const;
export const PROMOTION_STATUSES = ["draft", "published", "paused", "archived"];
export const num = (value: Json | undefined) => (typeof value === "number" ? value : 0);

export class GuestsStore {
  insightDays: (JsonObject & { daysAgo: number })[];
  insightCustomers: JsonObject[];
  promotions: JsonObject[];
  visitors: JsonObject[];
  candidates: JsonObject[];
  invitations: JsonObject[];
  reviews: JsonObject[];
  articleMentions: JsonObject[];
  ratings: JsonObject;
  perks: JsonObject[];
  flags: JsonObject[] = [];
  private nextId = 1;

  constructor(fixture: GuestsFixture | undefined) {
    const copy = structuredClone(fixture ?? {});
    this.insightDays = copy.insightDays ?? [];
    this.insightCustomers = copy.insightCustomers ?? [];
    this.promotions = copy.promotions ?? [];
    this.visitors = copy.gourmet?.visitors ?? [];
    this.candidates = copy.gourmet?.candidates ?? [];
    this.invitations = copy.gourmet?.invitations ?? [];
    this.reviews = copy.gourmet?.reviews ?? [];
    this.articleMentions = copy.gourmet?.articleMentions ?? [];
    this.ratings = copy.gourmet?.ratings ?? {};
    this.perks = copy.gourmet?.perks ?? [];
  }

  id(prefix: string): string {
    return prefix + "-" + Date.now().toString(36) + "-" + this.nextId++;
  }

  /** The days inside the last `days` days, newest first, with their dates. */
  daysWithin(days: number): (JsonObject & { day: string })[] {
    const today = new Date();
    return this.insightDays
      .filter((entry) => entry.daysAgo >= 0 && entry.daysAgo < days)
      .sort((a, b) => a.daysAgo - b.daysAgo)
      .map((entry) => {
        const date = new Date(today.getTime() - entry.daysAgo * 86_400_000);
        return { ...entry, day: date.toISOString().slice(0, 10) };
      });
  }

  dashboard(days: number): JsonObject {
    const within = this.daysWithin(days);
    const totals: JsonObject = {};
    for (const key of COUNTS) totals[key] = within.reduce((sum, entry) => sum + num(entry[key]), 0);
    totals.saves = num(totals.restaurantSaves) + num(totals.dishSaves);
    const rated = within.filter((entry) => typeof entry.averageVerifiedRating === "number");
    totals.averageVerifiedRating = rated.length
      ? Math.round((rated.reduce((sum, entry) => sum + num(entry.averageVerifiedRating), 0) / rated.length) * 10) / 10
      : null;
    const trend: JsonObject[] = [];
    for (const entry of within)
      for (const eventType of ["profileViews", "orderDirectClicks", "verifiedVisits"] as const)
        if (num(entry[eventType]) > 0) trend.push({ day: entry.day, eventType, count: num(entry[eventType]) });
    return {
      days,
      ...totals,
      trend,
      disclaimer: "Order-direct clicks are attribution only; they are not orders. Figures count verified service accounts.",
    };
  }

  funnel(days: number): JsonObject {
    const d = this.dashboard(days);
    return {
      days,
      stages: [
        { label: "Profile views", count: d.profileViews ?? 0, note: "Guests who opened the restaurant's page" },
        { label: "Saves", count: d.saves ?? 0, note: "Restaurant and dish saves" },
        { label: "Order-direct clicks", count: d.orderDirectClicks ?? 0, note: "Attribution only" },
        { label: "Verified visits", count: d.verifiedVisits ?? 0, note: "Confirmed at the restaurant" },
      ],
    };
  }
}
