// The stand-in's data: the fixture's demo restaurant, held in memory and
// changed by the calls. Nothing is written back to the fixture.
import { randomBytes, randomUUID } from "node:crypto";
import { fixtureOrder, onlineFixtureOrder } from "./orders.js";
import { LoyaltyStore, type LoyaltyFixture } from "./routes/loyalty.js";
import { fixtureShift } from "./routes/staff.js";

export type Json = null | boolean | number | string | Json[] | { [key: string]: Json };
export type JsonObject = { [key: string]: Json };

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
  reservations: JsonObject[];
  settings: JsonObject;
  versions: Record<string, JsonObject>;
  loyalty?: LoyaltyFixture;
  /** Open orders of today, placed `minutesAgo` before the stand-in starts. */
  orders?: FixtureOrder[];
  /** Staff shifts; `dayOffset` days from the day the stand-in starts (0 is today). */
  staffShifts?: (JsonObject & { dayOffset: number })[];
  /** Website and platform orders, with their customers' postcodes, positions and couriers. */
  onlineOrders?: FixtureOrder[];
  /** The loopback map services' answers: postcode to [lat, lng]. */
  geo?: { postcodes: Record<string, [number, number]> };
}

export interface FixtureOrder extends JsonObject {
  minutesAgo: number;
  status: string;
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
  readonly orders: JsonObject[] = [];
  staffShifts: JsonObject[];
  /** Set by a test: staff updates answer 405 to PUT and PATCH, as some cloud deployments do. */
  staffUpdatePostOnly = false;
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
  private orderCounter = 0;

  constructor(
    fixture: Fixture,
    readonly tokenTtlMs: number,
  ) {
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
    this.reservations = copy.reservations;
    this.settings = copy.settings;
    this.versions = copy.versions;
    const startedAt = Date.now();
    for (const raw of copy.orders ?? []) this.orders.push(fixtureOrder(this, raw, startedAt));
    this.staffShifts = (copy.staffShifts ?? []).map(({ dayOffset, ...shift }) => fixtureShift(shift, dayOffset, startedAt));
    for (const raw of copy.onlineOrders ?? []) this.orders.push(onlineFixtureOrder(this, raw, startedAt));
    this.geoPostcodes = copy.geo?.postcodes ?? {};
  }

  /** The status a failing path answers: exact path, or a pattern with "*" for one segment. */
  faultFor(method: string, path: string): number | undefined {
    const exact = this.faults.get(method + " " + path) ?? this.faults.get("* " + path);
    if (exact !== undefined) return exact;
    for (const [key, status] of this.faults) {
      const [m, pattern] = key.split(" ", 2);
      if ((m !== "*" && m !== method) || !pattern.includes("*")) continue;
      const parts = pattern.split("/");
      const actual = path.split("/");
      if (parts.length === actual.length && parts.every((p, i) => p === "*" || p === actual[i])) return status;
    }
    return undefined;
  }

  issueTokens(staff: StaffFixture): { token: string; refreshToken: string } {
    const token = "at_" + randomBytes(24).toString("hex");
    const refreshToken = "rt_" + randomBytes(24).toString("hex");
    this.accessTokens.set(token, { staffId: staff.id, tenantId: this.tenant.id, expiresAt: Date.now() + this.tokenTtlMs });
    this.refreshTokens.set(refreshToken, { staffId: staff.id, tenantId: this.tenant.id });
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
