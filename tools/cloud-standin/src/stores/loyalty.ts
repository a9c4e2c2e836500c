// The loyalty records: a points rule, customers by phone, rewards, the shared
// points scheme's participations and the points ledger, kept in memory from the fixture.
import type { Json, JsonObject } from "../json.js";
import { GuestsStore, type GuestsFixture } from "./guests.js";

export interface LoyaltyFixture {
  rule?: JsonObject;
  customers?: JsonObject[];
  rewards?: JsonObject[];
  participations?: JsonObject[];
  redemptions?: JsonObject[];
  /** Points already booked, newest first. */
  ledger?: JsonObject[];
  /** The guest club: insights, promotions and Vovarez. */
  guests?: GuestsFixture;
}

export const phoneKey = (phone: unknown) => String(phone ?? "").replace(/\D/g, "");

export class LoyaltyStore {
  rule: JsonObject | null;
  customers: JsonObject[];
  rewards: JsonObject[];
  participations: JsonObject[];
  redemptions: JsonObject[];
  ledger: JsonObject[];
  readonly guests: GuestsStore;
  private nextId = 1;

  constructor(fixture: LoyaltyFixture | undefined) {
    const copy = JSON.parse(JSON.stringify(fixture ?? {})) as LoyaltyFixture;
    this.rule = copy.rule ?? null;
    this.customers = copy.customers ?? [];
    this.rewards = copy.rewards ?? [];
    this.participations = copy.participations ?? [];
    this.redemptions = copy.redemptions ?? [];
    this.ledger = copy.ledger ?? [];
    this.guests = new GuestsStore(copy.guests);
  }

  id(prefix: string): string {
    return prefix + "-" + Date.now().toString(36) + "-" + this.nextId++;
  }

  byPhone(phone: unknown): JsonObject | undefined {
    const key = phoneKey(phone);
    return key === "" ? undefined : this.customers.find((c) => phoneKey(c.phone) === key);
  }

  points(customer: JsonObject): number {
    return typeof customer.loyaltyPoints === "number" ? customer.loyaltyPoints : 0;
  }

  book(customer: JsonObject, points: number, reason: string, orderId: Json = null): void {
    customer.loyaltyPoints = this.points(customer) + points;
    this.ledger.unshift({
      id: this.id("led"),
      customerId: customer.id ?? null,
      customerName: customer.name ?? null,
      customerPhone: customer.phone ?? null,
      points,
      reason,
      orderId,
      createdAt: new Date().toISOString(),
    });
  }

  previewPoints(total: number): number {
    const rule = this.rule;
    if (!rule || rule.enabled === false) return 0;
    const minimum = typeof rule.minimumOrderTotal === "number" ? rule.minimumOrderTotal : 0;
    const perPound = typeof rule.pointsPerPound === "number" ? rule.pointsPerPound : 1;
    return total >= minimum ? Math.floor(total * perPound) : 0;
  }
}
