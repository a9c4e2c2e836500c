// The growth screen's calls: the sales overview computed from the tenant's
// orders, platform commission rates and direct-order figures (the brand is in website.ts).
import { HttpFailure } from "../http.js";
import type { Json, JsonObject, StandinState } from "../state.js";
import { API, ok, type Route } from "./route.js";

export const GROUP_OF: Record<string, string> = {
  website: "direct",
  qr: "direct",
  woocommerce: "direct",
  uber_eats: "marketplace",
  deliveroo: "marketplace",
  just_eat: "marketplace",
  pos: "in_store",
  tables: "in_store",
  kiosk: "in_store",
  staff: "in_store",
};
const PLATFORMS = ["uber_eats", "deliveroo", "just_eat"];
const DATE = /^\d{4}-\d{2}-\d{2}$/;

function round2(value: number): number {
  return Math.round((value + Number.EPSILON) * 100) / 100;
}

function share(value: number, total: number): number | null {
  return total ? Math.round((value / total) * 1000) / 10 : null;
}

function zoneOf(state: StandinState): { zone: string; fallback: boolean } {
  const set = state.settings.timezone ?? state.settings.timeZone;
  return typeof set === "string" && set !== "" ? { zone: set, fallback: false } : { zone: "Europe/London", fallback: true };
}

function dayIn(zone: string, at: number): string {
  return new Intl.DateTimeFormat("en-CA", { timeZone: zone, year: "numeric", month: "2-digit", day: "2-digit" }).format(at);
}

function addDays(date: string, days: number): string {
  const d = new Date(date + "T12:00:00Z");
  d.setUTCDate(d.getUTCDate() + days);
  return d.toISOString().slice(0, 10);
}

function periodOf(url: URL, zone: string): { preset: string; from: string; to: string } {
  const preset = url.searchParams.get("preset") || "last_7_days";
  const today = dayIn(zone, Date.now());
  if (preset === "custom") {
    const from = url.searchParams.get("from") ?? "";
    const to = url.searchParams.get("to") ?? "";
    if (!DATE.test(from) || !DATE.test(to) || to < from) throw new HttpFailure(400, "from and to must be dates, to not before from");
    return { preset, from, to };
  }
  const back = preset === "today" ? 0 : preset === "last_7_days" ? 6 : 29;
  return { preset, from: addDays(today, -back), to: today };
}

/** The order's channel: its platform source, else how it was taken. */
export function channelOf(order: JsonObject): string {
  const source = String(order.source ?? "").toLowerCase();
  if (source in GROUP_OF) return source;
  if (source === "online") return "website";
  return source === "" ? "pos" : "other";
}

/** The rate in force on a date for a channel, if any. */
function rateOn(state: StandinState, channel: string, date: string): JsonObject | undefined {
  return state.growthCommissions
    .filter((r) => r.channel === channel && String(r.effectiveFrom) <= date && (r.effectiveTo === null || String(r.effectiveTo) >= date))
    .sort((a, b) => String(b.effectiveFrom).localeCompare(String(a.effectiveFrom)))[0];
}

export function growthOverview(state: StandinState, url: URL): JsonObject {
  const { zone, fallback } = zoneOf(state);
  const period = periodOf(url, zone);
  const inPeriod = state.orders.filter((o) => {
    const day = dayIn(zone, Date.parse(String(o.createdAt)));
    return day >= period.from && day <= period.to;
  });
  const live = inPeriod.filter((o) => String(o.status).toLowerCase() !== "cancelled");
  const sales = { total: 0, direct: 0, marketplace: 0, inStore: 0, other: 0 };
  const orders = { total: 0, direct: 0, marketplace: 0, inStore: 0, other: 0, cancelled: inPeriod.length - live.length };
  const channels = new Map<string, { channel: string; sales: number; orders: number }>();
  const phones = new Set<string>();
  const emails = new Set<string>();
  let identified = 0;
  for (const order of live) {
    const total = typeof order.total === "number" ? order.total : 0;
    const channel = channelOf(order);
    const group = GROUP_OF[channel] ?? "other";
    const key = (group === "in_store" ? "inStore" : group) as keyof typeof sales;
    sales.total = round2(sales.total + total);
    sales[key] = round2(sales[key] + total);
    orders.total += 1;
    orders[key] += 1;
    const row = channels.get(channel) ?? { channel, sales: 0, orders: 0 };
    row.sales = round2(row.sales + total);
    row.orders += 1;
    channels.set(channel, row);
    if (order.customerPhone) phones.add(String(order.customerPhone));
    if (order.customerEmail) emails.add(String(order.customerEmail));
    if (order.customerPhone || order.customerEmail) identified += 1;
  }
  const platformRows = [...channels.values()].filter((c) => PLATFORMS.includes(c.channel));
  const commissionRows = platformRows.map((c) => {
    const rate = rateOn(state, c.channel, period.to);
    const ratePercent = rate ? Number(rate.ratePercent) : null;
    const fixedFee = rate ? Number(rate.fixedFee ?? 0) : null;
    return {
      channel: c.channel,
      sales: c.sales,
      ratePercent,
      fixedFee,
      estimatedCommission: rate ? round2((c.sales * Number(ratePercent)) / 100 + Number(fixedFee) * c.orders) : null,
      status: rate ? "configured" : "not_configured",
    };
  });
  const configured = commissionRows.filter((c) => c.status === "configured");
  const lowest = [...configured].sort((a, b) => Number(a.ratePercent) - Number(b.ratePercent))[0];
  const sharesOf = (g: typeof sales) => ({
    direct: share(g.direct, g.total),
    marketplace: share(g.marketplace, g.total),
    inStore: share(g.inStore, g.total),
    other: share(g.other, g.total),
  });
  return {
    period: {
      ...period,
      days: Math.round((Date.parse(period.to) - Date.parse(period.from)) / 86400000) + 1,
      timeZone: zone,
      timeZoneFallback: fallback,
      fromUtc: new Date(period.from + "T00:00:00Z").toISOString(),
      toUtc: new Date(addDays(period.to, 1) + "T00:00:00Z").toISOString(),
    },
    sales,
    orders,
    shares: sales.total || orders.total ? { sales: sharesOf(sales), orders: sharesOf(orders) } : null,
    channels: [...channels.values()].sort((a, b) => b.sales - a.sales).map((c) => ({ ...c, salesPercent: share(c.sales, sales.total) })),
    customers: {
      identifiedOrders: identified,
      identifiedOrdersPercent: share(identified, orders.total),
      distinctPhones: phones.size,
      distinctEmails: emails.size,
      identityResolved: false,
      basis: "contacts",
      totalCustomers: 0,
      newCustomers: 0,
      returningCustomers: 0,
      repeatRatePercent: null,
      atRiskCustomers: 0,
      vipCustomers: 0,
      notReadyReason: null,
    },
    commission: {
      available: true,
      anyConfigured: configured.length > 0,
      estimatedCommissionTotal: configured.length ? round2(configured.reduce((s, c) => s + Number(c.estimatedCommission), 0)) : null,
      channels: commissionRows,
      notConfiguredChannels: commissionRows.filter((c) => c.status !== "configured").map((c) => c.channel),
      estimatedAvoidedCommission: lowest
        ? { amount: round2((sales.direct * Number(lowest.ratePercent)) / 100), ratePercentUsed: lowest.ratePercent, basisChannel: lowest.channel }
        : null,
    },
    dataCoverage: {
      salesBasis: "order_total",
      cancelledExcluded: true,
      refundsDeducted: false,
      channelSource: "order_source",
      cached: false,
      cacheTtlSeconds: 0,
      generatedAt: new Date().toISOString(),
    },
  } as unknown as JsonObject;
}

function commissionRates(state: StandinState): JsonObject {
  const { zone } = zoneOf(state);
  const today = dayIn(zone, Date.now());
  const terms = (r: JsonObject | undefined) =>
    r ? { ratePercent: r.ratePercent, fixedFee: r.fixedFee ?? 0, effectiveFrom: r.effectiveFrom } : null;
  return {
    channels: PLATFORMS.map((channel) => {
      const open = state.growthCommissions.filter((r) => r.channel === channel && (r.effectiveTo === null || String(r.effectiveTo) >= today));
      return {
        channel,
        current: terms(open.filter((r) => String(r.effectiveFrom) <= today).sort((a, b) => String(b.effectiveFrom).localeCompare(String(a.effectiveFrom)))[0]),
        upcoming: terms(open.filter((r) => String(r.effectiveFrom) > today).sort((a, b) => String(a.effectiveFrom).localeCompare(String(b.effectiveFrom)))[0]),
      };
    }),
    history: state.growthCommissions,
    today,
  } as unknown as JsonObject;
}

function platformOf(channel: string): string {
  if (!PLATFORMS.includes(channel)) throw new HttpFailure(404, "Unknown platform channel");
  return channel;
}

/** Test switch: the overview answers this many milliseconds late, per preset ("*" for all). */
const overviewDelayOf = new WeakMap<StandinState, Record<string, number>>();

export const growthRoutes: Route[] = [
  {
    method: "POST",
    access: "control",
    path: "/__standin/growth-overview-delay",
    handle: async ({ state, body }) => {
      const request = await body();
      const delays: Record<string, number> = {};
      for (const [preset, ms] of Object.entries(request)) if (typeof ms === "number" && ms > 0) delays[preset] = Math.min(ms, 60000);
      overviewDelayOf.set(state, delays);
      return ok({ delays } as unknown as Json);
    },
  },
  {
    method: "GET",
    access: "session",
    path: API + "/growth/overview",
    handle: async ({ state, url }) => {
      const delays = overviewDelayOf.get(state) ?? {};
      const delayMs = delays[url.searchParams.get("preset") ?? ""] ?? delays["*"] ?? 0;
      if (delayMs > 0) await new Promise((resolve) => setTimeout(resolve, delayMs));
      return ok(growthOverview(state, url));
    },
  },
  {
    method: "GET",
    access: "session",
    path: API + "/growth/commissions",
    handle: ({ state }) => ok(commissionRates(state)),
  },
  {
    method: "PUT",
    access: "session",
    path: /^\/api\/growth\/commissions\/([^/]+)$/,
    handle: async ({ state, params, body }) => {
      const channel = platformOf(params[0]);
      const request = await body();
      const ratePercent = Number(request.ratePercent);
      const fixedFee = request.fixedFee === undefined ? 0 : Number(request.fixedFee);
      if (!Number.isFinite(ratePercent) || ratePercent < 0 || ratePercent > 100) throw new HttpFailure(400, "ratePercent must be from 0 to 100");
      if (!Number.isFinite(fixedFee) || fixedFee < 0) throw new HttpFailure(400, "fixedFee must be 0 or more");
      const today = dayIn(zoneOf(state).zone, Date.now());
      const effectiveFrom = typeof request.effectiveFrom === "string" && DATE.test(request.effectiveFrom) ? request.effectiveFrom : today;
      // The rate in force until now ends the day before the new one starts.
      for (const r of state.growthCommissions) {
        if (r.channel === channel && r.effectiveTo === null && String(r.effectiveFrom) < effectiveFrom) r.effectiveTo = addDays(effectiveFrom, -1);
      }
      state.growthCommissions = state.growthCommissions.filter(
        (r) => !(r.channel === channel && r.effectiveTo === null && String(r.effectiveFrom) >= effectiveFrom),
      );
      const commission = { id: state.newId(), channel, ratePercent, fixedFee, effectiveFrom, effectiveTo: null };
      state.growthCommissions.push(commission);
      return ok({ commission });
    },
  },
  {
    method: "DELETE",
    access: "session",
    path: /^\/api\/growth\/commissions\/([^/]+)$/,
    handle: ({ state, params, url }) => {
      const channel = platformOf(params[0]);
      const given = url.searchParams.get("effectiveTo");
      // The rate is no longer used from that day on: its last day is the day before.
      const stopFrom = given && DATE.test(given) ? given : dayIn(zoneOf(state).zone, Date.now());
      const effectiveTo = addDays(stopFrom, -1);
      for (const r of state.growthCommissions) if (r.channel === channel && r.effectiveTo === null) r.effectiveTo = effectiveTo;
      return ok({ ended: true, channel, effectiveTo });
    },
  },
  {
    method: "GET",
    access: "session",
    path: API + "/growth/direct",
    handle: ({ state, url }) => {
      const overview = growthOverview(state, url) as unknown as { sales: Record<string, number>; orders: Record<string, number>; commission: JsonObject };
      const qrOrders = state.orders.filter((o) => o.source === "qr");
      return ok({
        directOrderPercent: share(overview.orders.direct, overview.orders.total),
        marketplaceDependencyPercent: share(overview.sales.marketplace, overview.sales.total),
        directRevenue: overview.sales.direct,
        marketplaceRevenue: overview.sales.marketplace,
        directReturningCustomers: null,
        directRepeatRatePercent: null,
        qrAttributedOrders: qrOrders.length,
        attributedQrRevenue: round2(qrOrders.reduce((s, o) => s + Number(o.total ?? 0), 0)),
        attributedCampaignRevenue: 0,
        commission: overview.commission,
        opportunities: [
          { key: "marketplace_dependency", value: share(overview.sales.marketplace, overview.sales.total), cta: "create_direct_campaign" },
          { key: "no_direct_qr", cta: "create_qr" },
        ],
      } as unknown as Json);
    },
  },
  {
    method: "POST",
    access: "session",
    path: API + "/analytics/email-report",
    handle: ({ url, log }) => {
      const from = url.searchParams.get("from");
      const to = url.searchParams.get("to");
      if (!from || !to || !Number.isFinite(Date.parse(from)) || !Number.isFinite(Date.parse(to))) throw new HttpFailure(400, "from and to must be ISO times");
      log("email report " + from + " – " + to);
      return ok({ sent: true });
    },
  },
];
