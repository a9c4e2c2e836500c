// The loyalty back end's calls: the points rule, customers found by phone,
// rewards and the shared points scheme's participations (stores/loyalty.ts).
import { phoneKey, type LoyaltyStore } from "../stores/loyalty.js";
import { API, ok, type Reply, type Route, type RouteContext } from "./route.js";

const fail = (status: number, error: string): Reply => ({ status, body: { error } });

function limitOf(url: URL, fallback: number): number {
  const limit = Number(url.searchParams.get("limit") ?? fallback);
  return Number.isFinite(limit) && limit > 0 ? Math.floor(limit) : fallback;
}

const L = API + "/loyalty";
type Handler = (store: LoyaltyStore, context: RouteContext) => Reply | Promise<Reply>;
const row = (method: Route["method"], path: string | RegExp, handle: Handler): Route => ({
  method,
  access: "session",
  path,
  handle: (context) => handle(context.state.loyalty, context),
});
const query = (context: RouteContext, name: string) => context.url.searchParams.get(name) ?? "";

export const loyaltyRoutes: Route[] = [
  row("GET", L + "/rules", (store) => ok({ rule: store.rule })),
  row("PUT", L + "/rules", async (store, { body }) => {
    store.rule = { ...(store.rule ?? {}), ...(await body()) };
    return ok({ rule: store.rule });
  }),
  row("GET", L + "/dashboard", (store) =>
    ok({
      totalCustomers: store.customers.length,
      totalPoints: store.customers.reduce((sum, c) => sum + store.points(c), 0),
      activeRewards: store.rewards.filter((r) => r.active !== false).length,
      activeMembers: store.customers.filter((c) => store.points(c) > 0).length,
      pointsIssued: store.ledger.filter((l) => Number(l.points) > 0).reduce((sum, l) => sum + Number(l.points), 0),
      pointsRedeemed: -store.ledger.filter((l) => Number(l.points) < 0).reduce((sum, l) => sum + Number(l.points), 0),
      rewardsRedeemed: store.redemptions.length,
      repeatCustomers: store.customers.filter((c) => Number(c.visits ?? 0) > 1).length,
      enabled: store.rule !== null && store.rule.enabled !== false,
      rule: store.rule,
    }),
  ),
  row("GET", L + "/activity", (store, { url }) => ok({ items: store.ledger.slice(0, limitOf(url, 30)) })),
  row("GET", L + "/customers", (store, context) => {
    const q = query(context, "q").trim().toLowerCase();
    const items = store.customers.filter(
      (c) =>
        q === "" ||
        String(c.name ?? "")
          .toLowerCase()
          .includes(q) ||
        (phoneKey(q) !== "" && phoneKey(c.phone).includes(phoneKey(q))),
    );
    return ok({ items: items.slice(0, limitOf(context.url, 50)) });
  }),
  row("GET", L + "/customers/lookup", (store, context) => ok({ customer: store.byPhone(query(context, "phone")) ?? null })),
  row("POST", L + "/customers/upsert", async (store, { body }) => {
    const input = await body();
    if (phoneKey(input.phone) === "") return fail(400, "phone is required");
    let customer = store.byPhone(input.phone);
    if (customer) Object.assign(customer, input, { id: customer.id, loyaltyPoints: customer.loyaltyPoints });
    else {
      customer = { ...input, id: store.id("cust"), loyaltyPoints: 0, createdAt: new Date().toISOString() };
      store.customers.push(customer);
    }
    return ok({ customer });
  }),
  row("GET", new RegExp("^" + L + "/customers/([^/]+)$"), (store, { params }) => {
    const customer = store.customers.find((c) => c.id === params[0]);
    return customer ? ok(customer) : fail(404, "Customer not found");
  }),
  row("GET", new RegExp("^" + L + "/customers/([^/]+)/ledger$"), (store, { params, url }) =>
    ok({ items: store.ledger.filter((l) => l.customerId === params[0]).slice(0, limitOf(url, 50)) }),
  ),
  row("GET", L + "/rewards", (store, context) => {
    const activeOnly = query(context, "activeOnly") === "true";
    return ok({ items: store.rewards.filter((r) => !activeOnly || r.active !== false) });
  }),
  row("PUT", L + "/rewards", async (store, { body }) => {
    const input = await body();
    const existing = store.rewards.find((r) => input.id !== undefined && r.id === input.id);
    const reward = existing ? Object.assign(existing, input) : { active: true, ...input, id: store.id("rw") };
    if (!existing) store.rewards.push(reward);
    return ok({ reward });
  }),
  row("POST", new RegExp("^" + L + "/rewards/([^/]+)/active$"), async (store, { params, body }) => {
    const reward = store.rewards.find((r) => r.id === params[0]);
    if (!reward) return fail(404, "Reward not found");
    reward.active = (await body()).active === true;
    return ok({ reward });
  }),
  row("GET", L + "/eligible-rewards", (store, context) => {
    const customer =
      store.customers.find((c) => c.id === query(context, "customerId")) ?? store.byPhone(query(context, "customerPhone"));
    const balance = customer ? store.points(customer) : 0;
    const items = store.rewards
      .filter((r) => r.active !== false)
      .map((r) => ({
        id: r.id ?? null,
        title: r.title ?? null,
        pointsCost: r.pointsCost ?? 0,
        eligible: balance >= Number(r.pointsCost ?? 0),
      }));
    return ok({ items, balance });
  }),
  row("GET", L + "/earn-preview", (store, context) => {
    const total = Number(query(context, "orderTotal"));
    const enabled = store.rule !== null && store.rule.enabled !== false;
    return ok({ enabled, previewPoints: Number.isFinite(total) ? store.previewPoints(total) : 0 });
  }),
  row("POST", L + "/earn", async (store, { body }) => {
    const input = await body();
    const total = Number(input.orderTotal);
    if (!store.rule || store.rule.enabled === false)
      return ok({ earned: 0, loyaltyPoints: null, skipped: true, reason: "disabled" });
    if (store.ledger.some((l) => l.orderId === input.orderId && l.reason === "earn")) {
      const points = store.byPhone(input.customerPhone)?.loyaltyPoints ?? null;
      return ok({ earned: 0, loyaltyPoints: points, skipped: true, reason: "already earned" });
    }
    let customer = store.byPhone(input.customerPhone);
    if (!customer) {
      if (phoneKey(input.customerPhone) === "") return fail(400, "customerPhone is required");
      customer = { id: store.id("cust"), name: input.customerName ?? null, phone: input.customerPhone ?? null, loyaltyPoints: 0 };
      store.customers.push(customer);
    }
    const earned = Number.isFinite(total) ? store.previewPoints(total) : 0;
    store.book(customer, earned, "earn", input.orderId ?? null);
    return ok({ earned, loyaltyPoints: store.points(customer), skipped: false, customerId: customer.id ?? null });
  }),
  row("POST", L + "/redeem", async (store, { body }) => {
    const input = await body();
    const customer = store.byPhone(input.customerPhone);
    // The till sends `points`, the guests screen `pointsToUse`.
    const points = Number(input.pointsToUse ?? input.points);
    if (!customer) return fail(404, "Customer not found");
    if (!(points > 0)) return fail(400, "Enter the points to use");
    if (points > store.points(customer)) return fail(400, "Not enough points");
    store.book(customer, -points, "redeem", input.orderId ?? null);
    const rate = Number(store.rule?.redeemRate ?? store.rule?.pointValue ?? 0.01);
    const discountAmount = Math.round(points * (Number.isFinite(rate) ? rate : 0.01) * 100) / 100;
    return ok({ redeemed: points, pointsUsed: points, discountAmount, loyaltyPoints: store.points(customer) });
  }),
  row("POST", L + "/redeem-reward", async (store, { body }) => {
    const input = await body();
    const customer = store.byPhone(input.customerPhone);
    const reward = store.rewards.find((r) => r.id === input.rewardId && r.active !== false);
    if (!customer) return fail(404, "Customer not found");
    if (!reward) return fail(404, "Reward not found");
    const cost = Number(reward.pointsCost ?? 0);
    if (cost > store.points(customer)) return fail(400, "Not enough points");
    store.book(customer, -cost, "reward", input.orderId ?? null);
    store.redemptions.unshift({
      id: store.id("red"),
      rewardId: reward.id ?? null,
      rewardTitle: reward.title ?? null,
      customerId: customer.id ?? null,
      pointsSpent: cost,
      createdAt: new Date().toISOString(),
    });
    return ok({ rewardTitle: reward.title ?? null, pointsSpent: cost, loyaltyPoints: store.points(customer) });
  }),
  row("GET", L + "/corvellapoints-participations", (store) => ok({ items: store.participations })),
  row("POST", new RegExp("^" + L + "/corvellapoints-participations/([^/]+)$"), async (store, { params, body }) => {
    const entry = store.participations.find((p) => p.id === params[0] || p.rewardId === params[0]);
    if (!entry) return fail(404, "Participation not found");
    entry.active = (await body()).active === true;
    if (entry.rewardId !== undefined) entry.optedIn = entry.active;
    return ok({ participation: entry });
  }),
  row("GET", L + "/corvellapoints-redemptions", (store, { url }) => ok({ items: store.redemptions.slice(0, limitOf(url, 50)) })),
];
