// The marketing campaigns' and automations' cloud calls, under
// "/growth/marketing/"; answers are read with snake_case keys made camelCase.
import { tenantQuery } from "../../../clients/cloud/apiBase";
import { backendRequest } from "../../../clients/cloud/backendRequest";
import { camelKeys } from "./customerRecords";

export type MarketingChannel = "email" | "push" | "sms";
export const MARKETING_CHANNELS: MarketingChannel[] = ["email", "push", "sms"];

export interface ChannelState {
  channel: MarketingChannel;
  available: boolean;
  unavailableReason: string | null;
}

export interface MarketingDashboard {
  periodDays: number;
  activeAutomations: number;
  customersReached: number;
  attributedOrders: number;
  attributedRevenue: number;
  recoveredCustomers: number;
  channels: ChannelState[];
  settings: { frequencyCapMessages: number; frequencyCapDays: number };
}

export interface Offer {
  kind: "promotion" | "discount";
  id: string;
  title: string;
  detail: string;
  active: boolean;
}

export type Audience =
  | { kind: "all" }
  | { kind: "segment"; valueSegments?: string[]; activityStatuses?: string[]; channelFocus?: string | null }
  | { kind: "selected"; customerIds: string[] };

export interface MarketingCampaign {
  id: string;
  name: string;
  status: string;
  channel: string;
  messages: { sent: number };
  attributedOrders: number;
  attributedRevenue: number;
}

export interface AutomationFields {
  triggerType: string;
  name: string;
  enabled: boolean;
  audience: Audience;
  triggerParams: Record<string, number>;
  delayHours: number;
  channel: string;
  offerKind: string;
  offerId: string | null;
  subject: string;
  body: string;
  ctaLabel: string | null;
  repeatAfterDays: number | null;
}

export interface MarketingAutomation extends AutomationFields {
  id: string;
  messages: { sent: number };
  attributedOrders: number;
  attributedRevenue: number;
}

export interface CampaignFields {
  name: string;
  audience: Audience;
  channel: string;
  offerKind: string;
  offerId: string | null;
  subject: string;
  body: string;
  ctaLabel: string | null;
  scheduledAt: string | null;
}

export interface Reach {
  audienceSize: number;
  reachable: number;
  noConsent: number;
  noContact: number;
}

type Raw = Record<string, unknown>;
const obj = (v: unknown): Raw => (v !== null && typeof v === "object" && !Array.isArray(v) ? (v as Raw) : {});
const num = (v: unknown) => (Number.isFinite(Number(v)) && v !== null && v !== "" ? Number(v) : 0);
const str = (v: unknown) => (typeof v === "string" ? v : v === null || v === undefined ? "" : String(v));
const items = (v: unknown): Raw[] => {
  const list = Array.isArray(v) ? v : obj(v).items;
  return Array.isArray(list) ? list.map(obj) : [];
};
const sent = (r: Raw) => ({ sent: num(obj(r.messages).sent) });

function readDashboard(v: unknown): MarketingDashboard {
  const r = obj(camelKeys(v));
  const s = obj(r.settings);
  return {
    periodDays: num(r.periodDays) || 30,
    activeAutomations: num(r.activeAutomations),
    customersReached: num(r.customersReached),
    attributedOrders: num(r.attributedOrders),
    attributedRevenue: num(r.attributedRevenue),
    recoveredCustomers: num(r.recoveredCustomers),
    channels: items(r.channels).map((c) => ({
      channel: str(c.channel) as MarketingChannel,
      available: c.available === true,
      unavailableReason: c.unavailableReason ? str(c.unavailableReason) : null,
    })),
    settings: {
      frequencyCapMessages: num(s.frequencyCapMessages),
      frequencyCapDays: num(s.frequencyCapDays),
    },
  };
}

function readCampaign(r: Raw): MarketingCampaign {
  return {
    id: str(r.id),
    name: str(r.name),
    status: str(r.status),
    channel: str(r.channel),
    messages: sent(r),
    attributedOrders: num(r.attributedOrders),
    attributedRevenue: num(r.attributedRevenue),
  };
}

function readAutomation(r: Raw): MarketingAutomation {
  const params = obj(r.triggerParams);
  return {
    id: str(r.id),
    triggerType: str(r.triggerType),
    name: str(r.name),
    enabled: r.enabled === true,
    audience: (r.audience && typeof r.audience === "object" ? r.audience : { kind: "all" }) as Audience,
    triggerParams: Object.fromEntries(Object.entries(params).map(([k, v]) => [k, num(v)])),
    delayHours: num(r.delayHours),
    channel: str(r.channel) || "email",
    offerKind: str(r.offerKind) || "none",
    offerId: r.offerId === null || r.offerId === undefined ? null : str(r.offerId),
    subject: str(r.subject),
    body: str(r.body),
    ctaLabel: r.ctaLabel === null || r.ctaLabel === undefined ? null : str(r.ctaLabel),
    repeatAfterDays:
      r.repeatAfterDays === null || r.repeatAfterDays === undefined ? null : num(r.repeatAfterDays),
    messages: sent(r),
    attributedOrders: num(r.attributedOrders),
    attributedRevenue: num(r.attributedRevenue),
  };
}

const BASE = "/growth/marketing";

function call<T>(tenantId: string, path: string, method = "GET", body?: unknown, query = ""): Promise<T> {
  return backendRequest<T>(BASE + path + tenantQuery(tenantId) + query, { method, tenantId, body });
}

export const marketingApi = {
  async getDashboard(tenantId: string, days = 30): Promise<MarketingDashboard> {
    return readDashboard(await call(tenantId, "/dashboard", "GET", undefined, "&days=" + days));
  },
  saveLimit(tenantId: string, limit: { frequencyCapMessages: number; frequencyCapDays: number }) {
    return call<unknown>(tenantId, "/settings", "PUT", limit);
  },
  async getTriggers(tenantId: string): Promise<{ trigger: string; available: boolean }[]> {
    return items(camelKeys(await call(tenantId, "/triggers"))).map((t) => ({
      trigger: str(t.trigger),
      available: t.available === true,
    }));
  },
  async getOffers(tenantId: string): Promise<Offer[]> {
    return items(camelKeys(await call(tenantId, "/offers"))).map((o) => ({
      kind: str(o.kind) === "discount" ? "discount" : "promotion",
      id: str(o.id),
      title: str(o.title),
      detail: str(o.detail),
      active: o.active !== false,
    }));
  },
  async previewAudience(tenantId: string, audience: Audience, channel: string): Promise<Reach> {
    const r = obj(camelKeys(await call(tenantId, "/audience/preview", "POST", { audience, channel })));
    return {
      audienceSize: num(r.audienceSize),
      reachable: num(r.reachable),
      noConsent: num(r.noConsent),
      noContact: num(r.noContact),
    };
  },
  async listCampaigns(tenantId: string): Promise<MarketingCampaign[]> {
    return items(camelKeys(await call(tenantId, "/campaigns"))).map(readCampaign);
  },
  async createCampaign(tenantId: string, fields: CampaignFields): Promise<MarketingCampaign> {
    return readCampaign(obj(camelKeys(await call(tenantId, "/campaigns", "POST", fields))));
  },
  launchCampaign(tenantId: string, id: string) {
    return call<unknown>(tenantId, "/campaigns/" + encodeURIComponent(id) + "/launch", "POST", {});
  },
  cancelCampaign(tenantId: string, id: string) {
    return call<unknown>(tenantId, "/campaigns/" + encodeURIComponent(id) + "/cancel", "POST", {});
  },
  async listAutomations(tenantId: string): Promise<MarketingAutomation[]> {
    return items(camelKeys(await call(tenantId, "/automations"))).map(readAutomation);
  },
  createAutomation(tenantId: string, fields: AutomationFields) {
    return call<unknown>(tenantId, "/automations", "POST", fields);
  },
  updateAutomation(tenantId: string, id: string, fields: AutomationFields) {
    return call<unknown>(tenantId, "/automations/" + encodeURIComponent(id), "PUT", fields);
  },
};
