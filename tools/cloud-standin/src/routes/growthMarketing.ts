// The marketing campaigns and automations: the cloud checks what it is sent
// and answers its error codes; sending and attribution are only figures here.
import { HttpFailure } from "../http.js";
import type { Json, JsonObject, StandinState } from "../state.js";
import type { MarketingStore } from "../stores/marketing.js";
import { API, created, ok, type Route } from "./route.js";

const fail = (code: string): never => {
  throw new HttpFailure(400, code);
};
const text = (v: Json | undefined) => (typeof v === "string" ? v.trim() : "");
const whole = (v: Json | undefined, lo: number, hi: number) =>
  typeof v === "number" && Number.isInteger(v) && v >= lo && v <= hi;

function checkAudience(audience: Json | undefined): JsonObject {
  const a = (audience && typeof audience === "object" && !Array.isArray(audience) ? audience : {}) as JsonObject;
  const list = (v: Json | undefined) => (Array.isArray(v) ? v.length : 0);
  const empty =
    a.kind === "all"
      ? false
      : a.kind === "selected"
        ? list(a.customerIds) === 0
        : !(list(a.valueSegments) > 0 || list(a.activityStatuses) > 0 || !!a.channelFocus);
  if (empty) fail("audience_empty_segment");
  return a;
}

/** The checks shared by campaigns and automations. */
function checkMessage(m: MarketingStore, body: JsonObject): void {
  const name = text(body.name);
  if (name === "" || name.length > 120) fail("invalid_name");
  if (!m.channels.some((c) => c.channel === body.channel && c.available === true)) fail("channel_unavailable");
  if (body.offerKind !== undefined && body.offerKind !== "none") {
    if (!body.offerId) fail("offer_id_required");
    if (!m.offers.some((o) => o.kind === body.offerKind && o.id === body.offerId)) fail("offer_not_found");
  }
  if (text(body.subject) === "") fail("copy_subject_required");
  if (text(body.body) === "") fail("copy_body_required");
}

function dashboard(m: MarketingStore, url: URL): JsonObject {
  const days = Number(url.searchParams.get("days")) || 30;
  const sum = (key: string) => [...m.campaigns, ...m.automations].reduce((s, x) => s + Number(x[key] ?? 0), 0);
  return {
    periodDays: days,
    activeAutomations: m.automations.filter((a) => a.enabled === true).length,
    customersReached: [...m.campaigns, ...m.automations].reduce((s, x) => s + Number((x.messages as JsonObject)?.sent ?? 0), 0),
    attributedOrders: sum("attributedOrders"),
    attributedRevenue: Math.round(sum("attributedRevenue") * 100) / 100,
    recoveredCustomers: 3,
    channels: m.channels,
    settings: m.settings,
  };
}

function automationFields(m: MarketingStore, body: JsonObject): JsonObject {
  const trigger = String(body.triggerType ?? "");
  if (!m.triggers.some((t) => t.trigger === trigger && t.available === true)) fail("trigger_unavailable");
  checkMessage(m, body);
  checkAudience(body.audience);
  const params = (body.triggerParams ?? {}) as JsonObject;
  if (trigger === "inactive_customer_winback" && !whole(params.inactiveDays, 7, 365)) fail("invalid_inactive_days");
  if (trigger === "loyalty_milestone" && !whole(params.milestonePoints, 1, 1e9)) fail("invalid_milestone_points");
  if (trigger === "first_order_followup" && !whole(body.delayHours, 1, 720)) fail("invalid_delay_hours");
  if (body.repeatAfterDays !== null && body.repeatAfterDays !== undefined && !whole(body.repeatAfterDays, 1, 365))
    fail("invalid_repeat_after_days");
  const keys = ["triggerType", "name", "enabled", "audience", "triggerParams", "delayHours", "channel", "offerKind", "offerId", "subject", "body", "ctaLabel", "repeatAfterDays"];
  return Object.fromEntries(keys.map((k) => [k, body[k] ?? null]));
}

function campaignOf(m: MarketingStore, id: string): JsonObject {
  return m.campaigns.find((c) => c.id === id) ?? fail("campaign_not_found");
}

const M = API + "/growth/marketing";
const market = (state: StandinState) => state.marketing;

export const growthMarketingRoutes: Route[] = [
  { method: "GET", access: "session", path: M + "/dashboard", handle: ({ state, url }) => ok(dashboard(market(state), url)) },
  {
    method: "PUT",
    access: "session",
    path: M + "/settings",
    handle: async ({ state, body }) => {
      const b = await body();
      if (!whole(b.frequencyCapMessages, 1, 50)) fail("invalid_frequency_cap_messages");
      if (!whole(b.frequencyCapDays, 1, 365)) fail("invalid_frequency_cap_days");
      market(state).settings = { frequencyCapMessages: b.frequencyCapMessages, frequencyCapDays: b.frequencyCapDays };
      return ok(market(state).settings);
    },
  },
  { method: "GET", access: "session", path: M + "/triggers", handle: ({ state }) => ok(market(state).triggers) },
  { method: "GET", access: "session", path: M + "/offers", handle: ({ state }) => ok(market(state).offers) },
  {
    method: "POST",
    access: "session",
    path: M + "/audience/preview",
    handle: async ({ state, body }) => {
      const b = await body();
      checkAudience(b.audience);
      const reach = market(state).reach;
      const available = market(state).channels.some((c) => c.channel === b.channel && c.available === true);
      return ok(available ? reach : { ...reach, reachable: 0 });
    },
  },
  { method: "GET", access: "session", path: M + "/campaigns", handle: ({ state }) => ok({ items: market(state).campaigns }) },
  {
    method: "POST",
    access: "session",
    path: M + "/campaigns",
    handle: async ({ state, body }) => {
      const m = market(state);
      const b = await body();
      checkMessage(m, b);
      checkAudience(b.audience);
      if (b.scheduledAt !== null && b.scheduledAt !== undefined) {
        const at = Date.parse(String(b.scheduledAt));
        if (!Number.isFinite(at) || at <= Date.now() || at > Date.now() + 366 * 86_400_000) fail("invalid_schedule");
      }
      const campaign: JsonObject = {
        id: m.id("cmp-new"),
        ...b,
        status: b.scheduledAt ? "scheduled" : "draft",
        messages: { sent: 0 },
        attributedOrders: 0,
        attributedRevenue: 0,
      };
      m.campaigns.unshift(campaign);
      return created(campaign);
    },
  },
  {
    method: "POST",
    access: "session",
    path: /^\/api\/growth\/marketing\/campaigns\/([^/]+)\/launch$/,
    handle: ({ state, params }) => {
      const c = campaignOf(market(state), params[0]);
      if (c.status !== "draft") throw new HttpFailure(409, "campaign_not_draft");
      c.status = "queued";
      return ok(c);
    },
  },
  {
    method: "POST",
    access: "session",
    path: /^\/api\/growth\/marketing\/campaigns\/([^/]+)\/cancel$/,
    handle: ({ state, params }) => {
      const c = campaignOf(market(state), params[0]);
      if (!["draft", "scheduled", "queued"].includes(String(c.status))) throw new HttpFailure(409, "campaign_not_cancellable");
      c.status = "cancelled";
      return ok(c);
    },
  },
  { method: "GET", access: "session", path: M + "/automations", handle: ({ state }) => ok({ items: market(state).automations }) },
  {
    method: "POST",
    access: "session",
    path: M + "/automations",
    handle: async ({ state, body }) => {
      const m = market(state);
      const automation = { id: m.id("auto-new"), ...automationFields(m, await body()), messages: { sent: 0 }, attributedOrders: 0, attributedRevenue: 0 };
      m.automations.push(automation);
      return created(automation);
    },
  },
  {
    method: "PUT",
    access: "session",
    path: /^\/api\/growth\/marketing\/automations\/([^/]+)$/,
    handle: async ({ state, params, body }) => {
      const m = market(state);
      const found = m.automations.find((a) => a.id === params[0]);
      if (!found) throw new HttpFailure(404, "automation_not_found");
      Object.assign(found, automationFields(m, await body()));
      return ok(found);
    },
  },
];
