// The stand-in's data: the fixture's demo restaurant, held in memory and
// changed by the calls. Nothing is written back to the fixture (a state file
// keeps the changes instead, see persist.ts).
import { randomBytes, randomUUID } from "node:crypto";
import { fixtureMinutesAgo, fixtureOrder, onlineFixtureOrder, todaysAgoScale } from "./orders.js";
import { CustomerStore, type GrowthCustomersFixture } from "./stores/customers.js";
import { fixtureGroupOrder } from "./stores/groupOrders.js";
import { LoyaltyStore, type LoyaltyFixture } from "./stores/loyalty.js";
import { MarketingStore, type MarketingFixture } from "./stores/marketing.js";
import { fixtureShift } from "./stores/shifts.js";
import { Outage } from "./outage.js";

export type { Json, JsonObject } from "./json.js";
import type { Json, JsonObject } from "./json.js";

export interface StaffFixture {
  id: string;
  name: string;
  email: string;
  password: string;
  role: string;
  permissions: JsonObject;
  /** The profile the staff screen keeps (phone, salary, status, hireDate, …). */
  [field: string]: Json;
}

/**
 * A branch of a head office: its own restaurant, staff, hours and orders; the menu is the demo's.
 * A branch manager with `canAccessHeadquarters: true` may open the head office.
 */
export interface BranchFixture {
  tenant: JsonObject & { id: string; name: string };
  staff: StaffFixture[];
  settings?: JsonObject;
  orders?: FixtureOrder[];
  staffShifts?: Fixture["staffShifts"];
}

export interface HeadOfficeFixture {
  tenant: JsonObject & { id: string; name: string };
  account: StaffFixture;
  /** The head-office location's own settings, as a branch's. */
  settings?: JsonObject;
  branches: BranchFixture[];
}

export interface Fixture {
  tenant: JsonObject & { id: string; name: string };
  staff: StaffFixture[];
  menuVersion: number;
  categories: JsonObject[];
  products: JsonObject[];
  inventory?: JsonObject[];
  inventoryMovements?: JsonObject[];
  campaigns?: JsonObject[];
  /** Outcodes near the restaurant, for the delivery-area suggestions. */
  deliveryOutcodes?: JsonObject[];
  tables: JsonObject[];
  /** `minutesFromStart` stamps a reservation's local date and time relative to the stand-in's start. */
  reservations: JsonObject[];
  /** Further tenants, each with its own staff and no tables or reservations yet. */
  otherTenants?: (JsonObject & { id: string; name: string; staff?: StaffFixture[] })[];
  settings: JsonObject;
  versions: Record<string, JsonObject>;
  loyalty?: LoyaltyFixture;
  /** Open orders of today, placed `minutesAgo` before the stand-in starts (never before today's business day). */
  orders?: FixtureOrder[];
  /** Paid counter orders of the last weeks, placed `daysAgo` (and `minutesAgo`) before the start. */
  pastOrders?: FixtureOrder[];
  /** The settings' growth exclusion range, as days before the start: {from, to}. */
  growthStatsExcludeDaysAgo?: { from: number; to: number };
  /** Platform commission rates: {channel, ratePercent, fixedFee, effectiveDaysAgo}. */
  growthCommissions?: JsonObject[];
  /** The growth customers' earlier orders, marketing permissions and identity notes. */
  growthCustomers?: GrowthCustomersFixture;
  /** The growth screen's marketing: channels, triggers, offers, campaigns and automations. */
  marketing?: MarketingFixture;
  /** Staff shifts; `dayOffset` days from the day the stand-in starts (0 is today). */
  staffShifts?: (JsonObject & { dayOffset: number })[];
  /** Head offices over their own branches; each is a tenant of its own. */
  headOffices?: HeadOfficeFixture[];
  /** Website and platform orders, with their customers' postcodes, positions and couriers. */
  onlineOrders?: FixtureOrder[];
  /** The loopback map services' answers: postcode to [lat, lng]. */
  geo?: { postcodes: Record<string, [number, number]> };
  /** Shared baskets; `minutesAgo` and `expiresInMinutes` stamp them relative to the start. */
  groupOrders?: JsonObject[];
  /** The delivery-platform settings (secrets in the clear here; they leave masked) and the answered webhook base. */
  integrations?: { settings: JsonObject; webhookBaseUrl?: string };
  /** The demo restaurant's public website: {site, reviews, brand, logoQuota, qrAssets}. */
  website?: JsonObject;
}

/** Carries `minutesAgo` and, for past orders, `daysAgo`. */
export interface FixtureOrder extends JsonObject {
  status: string;
}

/** The local calendar date `days` before `at`, as YYYY-MM-DD. */
function localDateDaysBefore(at: number, days: number): string {
  const d = new Date(at);
  d.setDate(d.getDate() - days);
  const pad = (n: number) => String(n).padStart(2, "0");
  return d.getFullYear() + "-" + pad(d.getMonth() + 1) + "-" + pad(d.getDate());
}

/**
 * The start of the business day that `at` falls in, as the page reckons it
 * from the settings' daily reset ("HH:MM" plus an offset in minutes) in the
 * restaurant's time zone; -Infinity without a reset. Today's fixture orders
 * are kept inside it, so that a stand-in started just after the reset still
 * shows them on the screens that list only the current business day.
 */
export function businessDayStart(settings: JsonObject, at: number): number {
  const reset = settings.dailyReset as JsonObject | undefined;
  if (!reset || reset.enabled !== true) return -Infinity;
  const [h, m] = String(reset.resetTime ?? "00:00").split(":");
  const raw = (Number.parseInt(h ?? "", 10) || 0) * 60 + (Number.parseInt(m ?? "", 10) || 0) + (Number(reset.resetOffset) || 0);
  const resetMinute = ((raw % 1440) + 1440) % 1440;
  const zone = typeof settings.timezone === "string" && settings.timezone !== "" ? settings.timezone : "Europe/London";
  const parts = Object.fromEntries(
    new Intl.DateTimeFormat("en-GB", {
      timeZone: zone,
      hourCycle: "h23",
      year: "numeric",
      month: "numeric",
      day: "numeric",
      hour: "numeric",
      minute: "numeric",
      second: "numeric",
    })
      .formatToParts(new Date(at))
      .map((p) => [p.type, Number(p.value)]),
  );
  const wallAsUtc = Date.UTC(parts.year, parts.month - 1, parts.day, parts.hour, parts.minute, parts.second);
  const offset = wallAsUtc - Math.floor(at / 1000) * 1000;
  const dayBack = parts.hour * 60 + parts.minute < resetMinute ? 1 : 0;
  return Date.UTC(parts.year, parts.month - 1, parts.day - dayBack, 0, resetMinute) - offset;
}

export interface Session {
  staffId: string;
  tenantId: string;
  expiresAt: number;
}

/** Keys whose values are secrets: they never leave the stand-in in the clear. */
export function isSecretKey(key: string): boolean {
  return /secret|password|apikey|api_key|token|privatekey/i.test(key);
}

export const ENCRYPTED = "[ENCRYPTED]";

/** One request as the stand-in saw it, for tests to read under "/__standin/requests". */
export interface LoggedRequest {
  method: string;
  path: string;
  query: string;
  at: number;
}

function pad(n: number): string {
  return String(n).padStart(2, "0");
}

/** A fixture reservation with `minutesFromStart` gets that moment's local date and time. */
export function fixtureReservation(raw: JsonObject, startedAt: number): JsonObject {
  const { minutesFromStart, ...reservation } = raw;
  if (typeof minutesFromStart !== "number") return reservation;
  const at = new Date(startedAt + minutesFromStart * 60000);
  reservation.reservationDate = `${at.getFullYear()}-${pad(at.getMonth() + 1)}-${pad(at.getDate())}`;
  reservation.reservationTime = `${pad(at.getHours())}:${pad(at.getMinutes())}:00`;
  reservation.createdAt ??= new Date(startedAt).toISOString();
  return reservation;
}

export class StandinState {
  readonly tenant: Fixture["tenant"];
  readonly staff: StaffFixture[];
  menuVersion: number;
  categories: JsonObject[];
  products: JsonObject[];
  inventory: JsonObject[];
  inventoryMovements: JsonObject[];
  campaigns: JsonObject[];
  readonly loyalty: LoyaltyStore;
  deliveryOutcodes: JsonObject[];
  tables: JsonObject[];
  reservations: JsonObject[];
  settings: JsonObject;
  readonly versions: Record<string, JsonObject>;
  readonly geoPostcodes: Record<string, [number, number]>;
  /** The fixture's website data (routes/website.ts keeps the live copy). */
  readonly website: JsonObject;
  readonly orders: JsonObject[] = [];
  staffShifts: JsonObject[];
  groupOrders: JsonObject[];
  integrations: JsonObject;
  webhookBaseUrl: string;
  /** The integration actions the page called, with their bodies as they arrived. */
  readonly integrationCalls: { method: string; path: string; body: Json | null }[] = [];
  /** Platform commission rates as entered, history included: {id, channel, ratePercent, fixedFee, effectiveFrom, effectiveTo}. */
  growthCommissions: JsonObject[] = [];
  readonly customers: CustomerStore;
  readonly marketing: MarketingStore;
  /** Set by a test: staff updates answer 405 to PUT and PATCH, as some cloud deployments do. */
  staffUpdatePostOnly = false;
  /** Every tenant's data by id, this one included; only the root state holds them and the sessions. */
  readonly tenants = new Map<string, StandinState>();
  /** Head offices by id: their branches' ids. */
  readonly headOffices = new Map<string, { branchIds: string[] }>();
  readonly root: StandinState;
  readonly ordersByKey = new Map<string, JsonObject>();
  /** What the host's outbox delivered, by entity type. */
  readonly hostOutbox: { type: string; tenant: string; restaurant: string; body: Json }[] = [];
  readonly accessTokens = new Map<string, Session>();
  readonly refreshTokens = new Map<string, Omit<Session, "expiresAt">>();
  readonly resetCodes = new Map<string, string>();
  /** The device fleet's calls, in order, and how often the tenant session was asked for. */
  readonly fleet: {
    registrations: JsonObject[];
    heartbeats: JsonObject[];
    results: JsonObject[];
    /** Commands a test queued; the next heartbeat hands them out once. */
    queued: JsonObject[];
  } = {
    registrations: [],
    heartbeats: [],
    results: [],
    queued: [],
  };
  /** Usage events, error reports and support requests the page sent. */
  readonly care: { events: JsonObject[]; errors: JsonObject[]; contacts: JsonObject[] } = {
    events: [],
    errors: [],
    contacts: [],
  };
  tenantSessionRequests = 0;
  /** Every request except the "/__standin/" ones, oldest first. */
  requests: LoggedRequest[] = [];
  /** Paths made to fail on purpose: "METHOD path" (or "* path") to the status they answer. */
  readonly faults = new Map<string, number>();
  /** How many more times a fault answers; a fault without an entry lasts until cleared. */
  readonly faultUses = new Map<string, number>();
  /** The cloud failing as a whole (refuse, hang, 503, slow); only the root's is used. */
  readonly outage = new Outage();
  orderCounter = 0;

  constructor(
    fixture: Fixture,
    readonly tokenTtlMs: number,
    root?: StandinState,
  ) {
    this.root = root ?? this;
    const copy = structuredClone(fixture);
    this.tenant = copy.tenant;
    this.staff = copy.staff;
    this.menuVersion = copy.menuVersion;
    this.categories = copy.categories;
    this.products = copy.products;
    this.inventory = copy.inventory ?? [];
    this.inventoryMovements = copy.inventoryMovements ?? [];
    this.campaigns = copy.campaigns ?? [];
    this.loyalty = new LoyaltyStore(copy.loyalty);
    this.deliveryOutcodes = copy.deliveryOutcodes ?? [];
    this.tables = copy.tables;
    this.settings = copy.settings;
    this.versions = copy.versions;
    const startedAt = Date.now();
    this.reservations = copy.reservations.map((r) => fixtureReservation(r, startedAt));
    const today = businessDayStart(copy.settings, startedAt);
    const todays = [...(copy.orders ?? []), ...(copy.onlineOrders ?? [])].map(fixtureMinutesAgo);
    const scale = todaysAgoScale(startedAt, today, todays);
    for (const raw of copy.orders ?? []) this.orders.push(fixtureOrder(this, raw, startedAt, scale));
    for (const raw of copy.pastOrders ?? []) this.orders.push(fixtureOrder(this, raw, startedAt));
    const exclude = copy.growthStatsExcludeDaysAgo;
    if (exclude) {
      this.settings.growthStatsExclude = {
        from: localDateDaysBefore(startedAt, exclude.from),
        to: localDateDaysBefore(startedAt, exclude.to),
      };
    }
    this.growthCommissions = (copy.growthCommissions ?? []).map(({ effectiveDaysAgo, ...rate }, index) => ({
      id: "commission-" + (index + 1),
      ...rate,
      effectiveFrom: localDateDaysBefore(startedAt, typeof effectiveDaysAgo === "number" ? effectiveDaysAgo : 0),
      effectiveTo: null,
    }));
    this.staffShifts = (copy.staffShifts ?? []).map(({ dayOffset, ...shift }) => fixtureShift(shift, dayOffset, startedAt));
    for (const raw of copy.onlineOrders ?? []) this.orders.push(onlineFixtureOrder(this, raw, startedAt, scale));
    this.customers = new CustomerStore(copy.growthCustomers, startedAt);
    this.marketing = new MarketingStore(copy.marketing);
    this.geoPostcodes = copy.geo?.postcodes ?? {};
    this.groupOrders = (copy.groupOrders ?? []).map((raw) => fixtureGroupOrder(raw, startedAt));
    this.integrations = copy.integrations?.settings ?? {};
    this.webhookBaseUrl = copy.integrations?.webhookBaseUrl ?? "";
    this.website = copy.website ?? {};
    if (root) return;
    this.tenants.set(this.tenant.id, this);
    for (const office of copy.headOffices ?? []) this.addHeadOffice(copy, office);
    for (const { staff, ...tenant } of copy.otherTenants ?? []) {
      const other = this.tenantOn(copy, tenant as Fixture["tenant"], (staff ?? []) as StaffFixture[], {
        settings: { restaurantName: String(tenant.name), currency: "GBP" },
        tables: [],
      });
      this.tenants.set(other.tenant.id, other);
    }
  }

  /** A tenant of its own on the demo's menu, with nothing else of the demo restaurant's. */
  private tenantOn(base: Fixture, tenant: Fixture["tenant"], staff: StaffFixture[], extra: Partial<Fixture>): StandinState {
    return new StandinState(
      { ...base, tenant, staff, orders: [], pastOrders: [], onlineOrders: [], growthStatsExcludeDaysAgo: undefined, growthCommissions: [], growthCustomers: undefined, marketing: undefined, reservations: [], staffShifts: [], loyalty: undefined, headOffices: undefined, otherTenants: undefined, groupOrders: [], integrations: undefined, ...extra },
      this.tokenTtlMs,
      this,
    );
  }

  /** A head office and its branches become tenants of their own, on the demo's menu. */
  private addHeadOffice(base: Fixture, office: HeadOfficeFixture): void {
    const own = (tenant: Fixture["tenant"], staff: StaffFixture[], extra: Partial<Fixture>) =>
      this.tenantOn(base, tenant, staff, extra);
    const hq = own(office.tenant, [office.account], {
      settings: { restaurantName: office.tenant.name, currency: "GBP", ...office.settings },
    });
    this.tenants.set(hq.tenant.id, hq);
    for (const branch of office.branches) {
      const settings = { restaurantName: branch.tenant.name, currency: "GBP", ...branch.settings };
      const state = own(branch.tenant, branch.staff, { settings, orders: branch.orders ?? [], staffShifts: branch.staffShifts ?? [] });
      this.tenants.set(state.tenant.id, state);
    }
    this.headOffices.set(office.tenant.id, { branchIds: office.branches.map((b) => b.tenant.id) });
  }

  /** The tenant a staff member belongs to, searched over every tenant. */
  homeOf(staffId: string): StandinState | undefined {
    for (const state of this.root.tenants.values()) if (state.staffById(staffId)) return state;
    return undefined;
  }

  /** The head office a staff member may open: their own, or their branch's when the head office lets them. */
  headOfficeOf(staff: StaffFixture): string | null {
    const home = this.homeOf(staff.id)?.tenant.id;
    if (!home) return null;
    if (this.root.headOffices.has(home)) return home;
    if (staff.canAccessHeadquarters !== true) return null;
    for (const [id, office] of this.root.headOffices) if (office.branchIds.includes(home)) return id;
    return null;
  }

  /** The tenants a session may ask for: its own, or a head office and all its branches. */
  tenantsOf(session: Session): string[] {
    const staff = this.root.homeOf(session.staffId)?.staffById(session.staffId);
    const office = staff ? this.headOfficeOf(staff) : null;
    if (!office) return [session.tenantId];
    return [office, ...(this.root.headOffices.get(office)?.branchIds ?? [])];
  }

  /** Every staff member of every tenant, for sign-in. */
  allStaff(): StaffFixture[] {
    return [...this.root.tenants.values()].flatMap((state) => state.staff);
  }

  /** The status a failing path answers: exact path, or a pattern with "*" for one segment. */
  faultFor(method: string, path: string): number | undefined {
    const key = this.faultKeyFor(method, path);
    if (key === undefined) return undefined;
    const status = this.faults.get(key);
    const left = this.faultUses.get(key);
    if (left !== undefined && left <= 1) {
      this.faults.delete(key);
      this.faultUses.delete(key);
    } else if (left !== undefined) this.faultUses.set(key, left - 1);
    return status;
  }

  private faultKeyFor(method: string, path: string): string | undefined {
    for (const key of [method + " " + path, "* " + path]) if (this.faults.has(key)) return key;
    for (const key of this.faults.keys()) {
      const [m, pattern] = key.split(" ", 2);
      if ((m !== "*" && m !== method) || !pattern.includes("*")) continue;
      const parts = pattern.split("/");
      const actual = path.split("/");
      if (parts.length === actual.length && parts.every((p, i) => p === "*" || p === actual[i])) return key;
    }
    return undefined;
  }

  /** A tenant's own state (this one when the id is unknown). */
  stateOf(tenantId: string): StandinState {
    return this.root.tenants.get(tenantId) ?? this;
  }

  tablesOf(tenantId: string): JsonObject[] {
    return this.stateOf(tenantId).tables;
  }

  reservationsOf(tenantId: string): JsonObject[] {
    return this.stateOf(tenantId).reservations;
  }

  issueTokens(staff: StaffFixture): { token: string; refreshToken: string } {
    const token = "at_" + randomBytes(24).toString("hex");
    const refreshToken = "rt_" + randomBytes(24).toString("hex");
    const tenantId = this.homeOf(staff.id)?.tenant.id ?? this.tenant.id;
    this.accessTokens.set(token, { staffId: staff.id, tenantId, expiresAt: Date.now() + this.tokenTtlMs });
    this.refreshTokens.set(refreshToken, { staffId: staff.id, tenantId });
    return { token, refreshToken };
  }

  renewAccessToken(refreshToken: string): string | null {
    const owner = this.refreshTokens.get(refreshToken);
    if (!owner) return null;
    const token = "at_" + randomBytes(24).toString("hex");
    this.accessTokens.set(token, { ...owner, expiresAt: Date.now() + this.tokenTtlMs });
    return token;
  }

  /** The session of a bearer token: "expired" and "unknown" tell the two refusals apart. */
  sessionOf(token: string | null): Session | "expired" | "unknown" {
    if (!token) return "unknown";
    const session = this.accessTokens.get(token);
    if (!session) return "unknown";
    return session.expiresAt <= Date.now() ? "expired" : session;
  }

  /** Every session ends: access tokens expire and no refresh token renews them. */
  revokeSessions(): void {
    this.expireAccessTokens();
    this.refreshTokens.clear();
  }

  expireAccessTokens(): void {
    for (const session of this.accessTokens.values()) session.expiresAt = 0;
  }

  /** Every menu write gives the menu a new version, later than the one before. */
  touchMenu(): void {
    this.menuVersion = Math.max(this.menuVersion + 1, Date.now());
  }

  staffById(id: string): StaffFixture | undefined {
    return this.staff.find((s) => s.id === id);
  }

  nextOrderNumber(): string {
    this.orderCounter += 1;
    return "W" + String(1000 + this.orderCounter);
  }

  newId(): string {
    return randomUUID();
  }
}
