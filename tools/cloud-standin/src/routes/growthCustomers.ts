// The growth screen's customers: profiles built from the tenant's orders by
// phone number (and the fixture's earlier orders), value segments under the
// tenant's segment rules, and marketing permissions with their history.
import { HttpFailure } from "../http.js";
import type { Json, JsonObject, StandinState } from "../state.js";
import { DAY, DEFAULT_SEGMENTS, phoneKey, round2 } from "../stores/customers.js";
import { channelOf, GROUP_OF } from "./growth.js";
import { API, ok, type Route } from "./route.js";

interface Profile {
  id: string;
  phone: string;
  name: string | null;
  email: string | null;
  orders: JsonObject[];
}

function profiles(state: StandinState): Profile[] {
  const byPhone = new Map<string, Profile>();
  const all = [...state.customers.earlier, ...state.orders].sort((a, b) =>
    String(a.createdAt).localeCompare(String(b.createdAt)),
  );
  for (const order of all) {
    const key = phoneKey(order.customerPhone);
    if (key === "") continue;
    const profile = byPhone.get(key) ?? { id: "cus-" + key, phone: String(order.customerPhone), name: null, email: null, orders: [] };
    profile.orders.push(order);
    const name = typeof order.customerName === "string" ? order.customerName : "";
    if (name !== "" && !/^table\b/i.test(name)) profile.name = name;
    if (typeof order.customerEmail === "string" && order.customerEmail !== "") profile.email = order.customerEmail;
    byPhone.set(key, profile);
  }
  return [...byPhone.values()];
}

const counted = (o: JsonObject) => !/cancel|delet/i.test(String(o.status));
const groupOf = (o: JsonObject) => GROUP_OF[channelOf(o)] ?? "other";

function consentsOf(state: StandinState, phone: string): JsonObject {
  const key = phoneKey(phone);
  const current: JsonObject = {};
  for (const channel of ["email", "sms", "push"]) {
    const last = state.customers.events.filter((e) => e.phone === key && e.channel === channel).at(-1);
    current[channel] = last
      ? { status: last.status, source: last.source ?? null, actorType: last.actorType ?? null }
      : { status: "unknown", source: null, actorType: null };
  }
  return current;
}

function figures(state: StandinState, p: Profile) {
  const rules = state.customers.segments;
  const live = p.orders.filter(counted);
  const spend = round2(live.reduce((sum, o) => sum + Number(o.total ?? 0), 0));
  const last = live.at(-1) ?? p.orders.at(-1);
  const first = live[0] ?? p.orders[0];
  const days = last ? Math.floor((Date.now() - Date.parse(String(last.createdAt))) / DAY) : null;
  const tenure = first ? Math.floor((Date.now() - Date.parse(String(first.createdAt))) / DAY) : 0;
  const direct = live.filter((o) => groupOf(o) === "direct").length;
  const member = state.loyalty.byPhone(p.phone);
  const n = (k: string) => Number(rules[k]);
  const segment =
    live.length >= n("vipMinOrders") && spend >= n("vipMinSpend") && (!rules.vipRequiresLoyaltyMember || member)
      ? "vip"
      : live.length >= n("loyalMinOrders") &&
          spend >= n("loyalMinSpend") &&
          direct >= n("loyalMinDirectOrders") &&
          tenure >= n("loyalMinTenureDays")
        ? "loyal"
        : live.length >= n("regularMinOrders")
          ? "regular"
          : "new";
  const status = days === null || days < n("atRiskAfterDays") ? "active" : days < n("lostAfterDays") ? "at_risk" : "lost";
  const channels = new Map<string, { orders: number; spend: number }>();
  for (const o of live) {
    const c = channels.get(channelOf(o)) ?? { orders: 0, spend: 0 };
    channels.set(channelOf(o), { orders: c.orders + 1, spend: round2(c.spend + Number(o.total ?? 0)) });
  }
  const favourite = [...channels.entries()].sort((a, b) => b[1].orders - a[1].orders)[0]?.[0] ?? null;
  return { live, spend, last, first, days, segment, status, channels, favourite, member };
}

function row(state: StandinState, p: Profile): JsonObject {
  const f = figures(state, p);
  return {
    id: p.id,
    displayName: p.name,
    email: p.email,
    phone: p.phone,
    valueSegment: f.segment,
    activityStatus: f.status,
    daysSinceLastOrder: f.days,
    totalOrders: f.live.length,
    totalSpend: f.spend,
    favouriteChannel: f.favourite,
    loyalty: f.member ? { member: true, points: state.loyalty.points(f.member) } : { member: false, points: 0 },
  };
}

function orderRow(o: JsonObject): JsonObject {
  return {
    orderId: String(o.id),
    createdAt: String(o.createdAt),
    channel: channelOf(o),
    orderNumber: (o.orderNumber ?? null) as Json,
    total: Number(o.total ?? 0),
    counted: counted(o),
    status: String(o.status),
  };
}

function profileOf(state: StandinState, id: string): Profile {
  const found = profiles(state).find((p) => p.id === id);
  if (!found) throw new HttpFailure(404, "customer_not_found");
  return found;
}

function pageOf(url: URL, size: number): { page: number; pageSize: number } {
  const page = Math.max(1, Math.floor(Number(url.searchParams.get("page")) || 1));
  const pageSize = Math.min(100, Math.max(1, Math.floor(Number(url.searchParams.get("pageSize")) || size)));
  return { page, pageSize };
}

const SORTS: Record<string, (r: JsonObject, p: Profile) => number | string> = {
  last_order: (r) => -(Number(r.daysSinceLastOrder ?? 1e9)),
  total_spend: (r) => Number(r.totalSpend),
  total_orders: (r) => Number(r.totalOrders),
  average_order: (r) => (Number(r.totalOrders) ? Number(r.totalSpend) / Number(r.totalOrders) : 0),
  first_seen: (_, p) => String(p.orders[0]?.createdAt ?? ""),
  name: (r) => String(r.displayName ?? "").toLowerCase(),
};

function listCustomers(state: StandinState, url: URL): JsonObject {
  const q = (url.searchParams.get("q") ?? "").trim().toLowerCase();
  const want = (name: string) => url.searchParams.get(name) ?? "";
  const sort = SORTS[want("sort")] ?? SORTS.last_order;
  const ascending = want("direction") === "asc" || (want("direction") === "" && want("sort") === "name");
  const rows = profiles(state)
    .map((p) => ({ p, r: row(state, p), f: figures(state, p) }))
    .filter(({ r }) => want("valueSegment") === "" || r.valueSegment === want("valueSegment"))
    .filter(({ r }) => want("activityStatus") === "" || r.activityStatus === want("activityStatus"))
    .filter(({ f }) => {
      if (want("channel") === "") return true;
      const counts = new Map<string, number>();
      for (const o of f.live) counts.set(groupOf(o), (counts.get(groupOf(o)) ?? 0) + 1);
      return [...counts.entries()].sort((a, b) => b[1] - a[1])[0]?.[0] === want("channel");
    })
    .filter(({ r }) => q === "" || [r.displayName, r.email, r.phone].some((v) => String(v ?? "").toLowerCase().includes(q)))
    .sort((a, b) => {
      const x = sort(a.r, a.p);
      const y = sort(b.r, b.p);
      const order = x < y ? -1 : x > y ? 1 : 0;
      return ascending ? order : -order;
    });
  const { page, pageSize } = pageOf(url, 25);
  return { items: rows.slice((page - 1) * pageSize, page * pageSize).map(({ r }) => r), total: rows.length };
}

function summary(state: StandinState): JsonObject {
  const rows = profiles(state).map((p) => row(state, p));
  const count = (key: string, value: string) => rows.filter((r) => r[key] === value).length;
  const processing = state.customers.processing;
  return {
    counts: {
      totalCustomers: rows.length,
      new: count("valueSegment", "new"),
      loyal: count("valueSegment", "loyal"),
      vip: count("valueSegment", "vip"),
      atRisk: count("activityStatus", "at_risk"),
      lost: count("activityStatus", "lost"),
    },
    processing: processing ?? {
      caughtUp: true,
      processedOrders: state.orders.length,
      remainingOrders: 0,
      remainingIsLowerBound: false,
      lastError: null,
    },
  };
}

function detail(state: StandinState, p: Profile): JsonObject {
  const f = figures(state, p);
  const products = new Map<string, { productId: string; name: string; quantity: number }>();
  for (const o of f.live)
    for (const item of (Array.isArray(o.items) ? o.items : []) as JsonObject[]) {
      const id = String(item.productId ?? item.name ?? "");
      const entry = products.get(id) ?? { productId: id, name: String(item.name ?? item.productName ?? id), quantity: 0 };
      entry.quantity += Number(item.quantity ?? 1);
      products.set(id, entry);
    }
  const identity = state.customers.identity[p.phone] ?? {};
  const newest = [...p.orders].reverse();
  return {
    ...row(state, p),
    averageOrderValue: f.live.length ? round2(f.spend / f.live.length) : 0,
    lastOrderAt: (f.last?.createdAt ?? null) as Json,
    firstOrderAt: (f.first?.createdAt ?? null) as Json,
    cancelledOrders: p.orders.length - f.live.length,
    mergedCustomers: Number(identity.mergedCustomers ?? 0),
    openIdentityConflicts: Number(identity.openIdentityConflicts ?? 0),
    channels: [...f.channels.entries()].map(([channel, c]) => ({ channel, ...c })),
    consumerAppLinked: identity.consumerAppLinked === true,
    favouriteProducts: [...products.values()].sort((a, b) => b.quantity - a.quantity).slice(0, 5),
    recentOrders: { items: newest.slice(0, 10).map(orderRow), total: newest.length },
    consents: consentsOf(state, p.phone),
  };
}

function consentAnswer(state: StandinState, p: Profile): JsonObject {
  const key = phoneKey(p.phone);
  const events = state.customers.events
    .filter((e) => e.phone === key)
    .map(({ phone: _, ...e }) => e)
    .reverse();
  return { current: consentsOf(state, p.phone), events };
}

const EVIDENCE_MIN = 5;

function setConsent(state: StandinState, p: Profile, channel: string, body: JsonObject): JsonObject {
  if (channel === "push") throw new HttpFailure(409, "consent_push_managed_by_app");
  if (channel !== "email" && channel !== "sms") throw new HttpFailure(400, "invalid_channel");
  const status = body.status;
  if (status !== "granted" && status !== "denied") throw new HttpFailure(400, "invalid_status");
  const evidence = typeof body.evidence === "string" ? body.evidence.trim() : "";
  const current = consentsOf(state, p.phone)[channel] as JsonObject;
  if (status === "granted" && current.status === "denied" && current.actorType === "customer")
    throw new HttpFailure(409, "consent_customer_opt_out");
  if (status === "granted" && evidence.length < EVIDENCE_MIN) throw new HttpFailure(400, "consent_evidence_required");
  const now = new Date().toISOString();
  state.customers.events.push({
    phone: phoneKey(p.phone),
    channel,
    status,
    actorType: "manager",
    source: "staff",
    evidence: evidence === "" ? null : evidence,
    capturedAt: now,
    createdAt: now,
  });
  return consentAnswer(state, p);
}

function segmentAnswer(state: StandinState): JsonObject {
  const store = state.customers;
  return { settings: store.segments, defaults: DEFAULT_SEGMENTS, isDefault: store.segmentsUpdatedAt === null, updatedAt: store.segmentsUpdatedAt };
}

function saveSegments(state: StandinState, body: JsonObject): JsonObject {
  const next: JsonObject = {};
  for (const [key, fallback] of Object.entries(DEFAULT_SEGMENTS)) {
    const value = body[key];
    if (typeof fallback === "boolean") next[key] = value === true;
    else if (typeof value !== "number" || !Number.isFinite(value) || value < 0) throw new HttpFailure(400, "invalid_" + key);
    else next[key] = value;
  }
  if (Number(next.lostAfterDays) <= Number(next.atRiskAfterDays)) throw new HttpFailure(400, "invalid_lostAfterDays");
  state.customers.segments = next;
  state.customers.segmentsUpdatedAt = new Date().toISOString();
  return segmentAnswer(state);
}

const ONE = /^\/api\/growth\/customers\/([^/]+)$/;

export const growthCustomerRoutes: Route[] = [
  { method: "GET", access: "session", path: API + "/growth/customers", handle: ({ state, url }) => ok(listCustomers(state, url)) },
  { method: "GET", access: "session", path: API + "/growth/customers/summary", handle: ({ state }) => ok(summary(state)) },
  {
    method: "GET",
    access: "session",
    path: ONE,
    handle: ({ state, params }) => ok(detail(state, profileOf(state, params[0]))),
  },
  {
    method: "GET",
    access: "session",
    path: /^\/api\/growth\/customers\/([^/]+)\/orders$/,
    handle: ({ state, params, url }) => {
      const newest = [...profileOf(state, params[0]).orders].reverse();
      const { page, pageSize } = pageOf(url, 10);
      return ok({ items: newest.slice((page - 1) * pageSize, page * pageSize).map(orderRow), total: newest.length });
    },
  },
  {
    method: "GET",
    access: "session",
    path: /^\/api\/growth\/customers\/([^/]+)\/consents$/,
    handle: ({ state, params }) => ok(consentAnswer(state, profileOf(state, params[0]))),
  },
  {
    method: "PUT",
    access: "session",
    path: /^\/api\/growth\/customers\/([^/]+)\/consents\/([^/]+)$/,
    handle: async ({ state, params, body }) => ok(setConsent(state, profileOf(state, params[0]), params[1], await body())),
  },
  { method: "GET", access: "session", path: API + "/growth/customer-segments", handle: ({ state }) => ok(segmentAnswer(state)) },
  {
    method: "PUT",
    access: "session",
    path: API + "/growth/customer-segments/settings",
    handle: async ({ state, body }) => ok(saveSegments(state, await body())),
  },
];
