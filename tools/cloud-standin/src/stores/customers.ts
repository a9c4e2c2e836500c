// The growth screen's customer records kept beside the orders: the fixture's
// earlier orders and consent events, identity notes and the segment rules.
import type { Json, JsonObject } from "../json.js";

export interface GrowthCustomersFixture {
  /** Orders from before the fixture's own, for the customers only: {phone, name?, email?, daysAgo, total, source?, status?}. */
  earlierOrders?: JsonObject[];
  /** {phone, channel, status, actorType, source, evidence?, daysAgo} — the newest per channel is the current state. */
  consentEvents?: JsonObject[];
  /** Profiles whose identity the cloud could not settle: phone to {mergedCustomers, openIdentityConflicts, consumerAppLinked}. */
  identity?: Record<string, JsonObject>;
  /** Set: the profiles are still being built. */
  processing?: JsonObject;
}

export const DEFAULT_SEGMENTS: JsonObject = {
  regularMinOrders: 2,
  loyalMinOrders: 5,
  loyalMinSpend: 100,
  loyalMinDirectOrders: 1,
  loyalMinTenureDays: 30,
  vipMinOrders: 10,
  vipMinSpend: 300,
  vipRequiresLoyaltyMember: false,
  atRiskAfterDays: 45,
  lostAfterDays: 90,
};
export const DAY = 86_400_000;
export const phoneKey = (phone: unknown) => String(phone ?? "").replace(/\D/g, "");
export const round2 = (n: number) => Math.round((n + Number.EPSILON) * 100) / 100;

export class CustomerStore {
  readonly earlier: JsonObject[];
  readonly events: JsonObject[];
  readonly identity: Record<string, JsonObject>;
  processing: JsonObject | null;
  segments: JsonObject = { ...DEFAULT_SEGMENTS };
  segmentsUpdatedAt: string | null = null;

  constructor(fixture: GrowthCustomersFixture | undefined, startedAt: number) {
    const copy = structuredClone(fixture ?? {});
    const at = (daysAgo: Json | undefined) =>
      new Date(startedAt - (typeof daysAgo === "number" ? daysAgo : 0) * DAY).toISOString();
    this.earlier = (copy.earlierOrders ?? []).map((o, i) => ({
      id: "ord-earlier-" + (i + 1),
      orderNumber: String(900 + i),
      customerPhone: o.phone,
      customerName: o.name ?? null,
      customerEmail: o.email ?? null,
      source: o.source ?? "pos",
      status: o.status ?? "Served",
      total: o.total ?? 0,
      createdAt: at(o.daysAgo),
      items: [],
    }));
    this.events = (copy.consentEvents ?? []).map(({ daysAgo, ...e }) => ({
      ...e,
      phone: phoneKey(e.phone),
      capturedAt: at(daysAgo),
      createdAt: at(daysAgo),
    }));
    this.identity = copy.identity ?? {};
    this.processing = copy.processing ?? null;
  }
}
