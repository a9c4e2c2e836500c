// The guest club's back end beside the loyalty points: consumer insights,
// promotions, Vovarez (visitors, invitations, reviews, ratings, perks) and
// the moderation flags, over the records in stores/guests.ts.
import type { JsonObject } from "../state.js";
import { num, PROMOTION_STATUSES, type GuestsStore } from "../stores/guests.js";
import { API, ok, type Reply, type Route, type RouteContext } from "./route.js";

const fail = (status: number, error: string): Reply => ({ status, body: { error } });
const L = API + "/loyalty";
type Handler = (store: GuestsStore, context: RouteContext) => Reply | Promise<Reply>;
const row = (method: Route["method"], path: string | RegExp, handle: Handler): Route => ({
  method,
  access: "session",
  path,
  handle: (context) => handle(context.state.loyalty.guests, context),
});
const pattern = (path: string) => new RegExp("^" + L + path + "$");

function periodOf(url: URL): number {
  const days = Number(url.searchParams.get("days") ?? 30);
  return days === 7 || days === 30 || days === 90 ? days : 30;
}

function limitOf(url: URL, fallback: number): number {
  const limit = Number(url.searchParams.get("limit") ?? fallback);
  return Number.isFinite(limit) && limit > 0 ? Math.floor(limit) : fallback;
}

export const guestsRoutes: Route[] = [
  row("GET", L + "/insights/dashboard", (store, { url }) => ok(store.dashboard(periodOf(url)))),
  row("GET", L + "/insights/funnel", (store, { url }) => ok(store.funnel(periodOf(url)))),
  row("GET", L + "/insights/customers", (store, { url }) =>
    ok({
      items: store.insightCustomers.slice(0, limitOf(url, 50)),
      privacy: "Only guests who chose to share their visits with this restaurant are listed.",
    }),
  ),

  row("GET", L + "/promotions", (store, { url }) => {
    const status = url.searchParams.get("status") ?? "";
    return ok({ items: store.promotions.filter((p) => status === "" || p.status === status) });
  }),
  row("PUT", L + "/promotions", async (store, { body }) => {
    const input = await body();
    if (typeof input.title !== "string" || input.title.trim() === "") return fail(400, "title is required");
    if (input.status !== undefined && !PROMOTION_STATUSES.includes(String(input.status)))
      return fail(400, "Unknown status");
    const existing = store.promotions.find((p) => input.id !== undefined && p.id === input.id);
    if (existing) {
      // Fields left out of the body are cleared, as a saved form replaces the promotion.
      for (const key of Object.keys(existing)) if (!["id", "createdAt"].includes(key)) delete existing[key];
      Object.assign(existing, input, { updatedAt: new Date().toISOString() });
      return ok({ promotion: existing });
    }
    const promotion = { status: "draft", ...input, id: store.id("promo"), createdAt: new Date().toISOString() };
    store.promotions.unshift(promotion);
    return ok({ promotion });
  }),
  row("POST", pattern("/promotions/preview-audience"), async (store, { body }) => {
    const eligibility = ((await body()).eligibility ?? {}) as JsonObject;
    const audiences = Array.isArray(eligibility.audiences) ? eligibility.audiences : [];
    let count = audiences.includes("verified_visitors") ? store.insightCustomers.length : 0;
    if (audiences.includes("gourmet")) count += store.visitors.length;
    if (eligibility.allowFavorited === true) count += 3;
    return ok({ count });
  }),
  row("POST", pattern("/promotions/([^/]+)/status"), async (store, { params, body }) => {
    const promotion = store.promotions.find((p) => p.id === params[0]);
    if (!promotion) return fail(404, "Promotion not found");
    const status = String((await body()).status ?? "");
    if (!PROMOTION_STATUSES.includes(status)) return fail(400, "Unknown status");
    promotion.status = status;
    return ok({ promotion });
  }),
  row("GET", pattern("/promotions/([^/]+)/performance"), (store, { params }) => {
    const promotion = store.promotions.find((p) => p.id === params[0]);
    if (!promotion) return fail(404, "Promotion not found");
    return ok({
      claims: num(promotion.claims),
      uniqueClaimants: num(promotion.uniqueClaimants),
      corvellaPointsAwarded: num(promotion.corvellaPointsAwarded),
    });
  }),
  row("POST", pattern("/promotions/([^/]+)/notify"), (store, { params }) => {
    const promotion = store.promotions.find((p) => p.id === params[0]);
    if (!promotion) return fail(404, "Promotion not found");
    if (promotion.status !== "published") return fail(400, "Only published promotions can be notified");
    // Guests' notification preferences are off unless they opted in, so nothing is queued here.
    return ok({ queued: 0, audience: store.insightCustomers.length });
  }),

  row("GET", L + "/gourmet/visitors", (store) => ok({ items: store.visitors })),
  row("GET", L + "/gourmet/candidates", (store) => ok({ items: store.candidates })),
  row("GET", L + "/gourmet/invitations", (store) => ok({ items: store.invitations })),
  row("GET", L + "/gourmet/reviews", (store) => ok({ items: store.reviews })),
  row("GET", L + "/gourmet/article-mentions", (store) => ok({ items: store.articleMentions })),
  row("GET", L + "/gourmet/ratings", (store) => ok(store.ratings)),
  row("GET", L + "/gourmet/perks", (store) => ok({ items: store.perks })),
  row("POST", L + "/gourmet/invitations", async (store, { body }) => {
    const input = await body();
    const invitee = [...store.visitors, ...store.candidates].find((v) => v.userId === input.inviteeUserId);
    if (!invitee) return fail(400, "Choose a Vovarez member to invite");
    if (typeof input.title !== "string" || input.title.trim() === "") return fail(400, "title is required");
    const invitation = {
      ...input,
      id: store.id("inv"),
      inviteeName: invitee.displayName ?? null,
      status: "pending",
      createdAt: new Date().toISOString(),
    };
    store.invitations.unshift(invitation);
    return ok({ invitation });
  }),
  row("POST", pattern("/gourmet/invitations/([^/]+)/cancel"), (store, { params }) => {
    const invitation = store.invitations.find((i) => i.id === params[0]);
    if (!invitation) return fail(404, "Invitation not found");
    if (invitation.status !== "pending" && invitation.status !== "accepted")
      return fail(400, "Only pending or accepted invitations can be cancelled");
    invitation.status = "cancelled";
    return ok({ invitation });
  }),
  row("PUT", pattern("/gourmet/reviews/([^/]+)/response"), async (store, { params, body }) => {
    const review = store.reviews.find((r) => r.id === params[0]);
    if (!review) return fail(404, "Review not found");
    const text = String((await body()).body ?? "").trim();
    if (text === "") return fail(400, "Write a response first");
    const before = (review.response ?? null) as JsonObject | null;
    review.response = {
      body: text,
      editCount: before ? num(before.editCount) + 1 : 0,
      updatedAt: new Date().toISOString(),
    };
    return ok({ review });
  }),
  row("PUT", L + "/gourmet/perks", async (store, { body }) => {
    const input = await body();
    const existing = store.perks.find((p) => input.id !== undefined && p.id === input.id);
    const perk = existing ? Object.assign(existing, input) : { active: true, ...input, id: store.id("perk") };
    if (!existing) store.perks.push(perk);
    return ok({ perk });
  }),
  row("POST", L + "/moderation/flag", async (store, { body }) => {
    const input = await body();
    if (input.targetType !== "review" && input.targetType !== "article") return fail(400, "Unknown target");
    const list = input.targetType === "review" ? store.reviews : store.articleMentions;
    if (!list.some((item) => item.id === input.targetId)) return fail(404, "Nothing to flag");
    const flag = { ...input, id: store.id("flag"), createdAt: new Date().toISOString() };
    store.flags.push(flag);
    return ok({ flag });
  }),
];
