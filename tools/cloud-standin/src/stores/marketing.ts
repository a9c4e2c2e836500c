// The marketing campaigns, automations and their settings, kept in memory from the fixture.
import type { JsonObject } from "../json.js";

export interface MarketingFixture {
  settings?: JsonObject;
  /** {channel, available, unavailableReason}. */
  channels?: JsonObject[];
  triggers?: JsonObject[];
  offers?: JsonObject[];
  campaigns?: JsonObject[];
  automations?: JsonObject[];
  /** How many guests each audience reaches: {audienceSize, reachable, noConsent, noContact}. */
  reach?: JsonObject;
}

export class MarketingStore {
  settings: JsonObject;
  channels: JsonObject[];
  triggers: JsonObject[];
  offers: JsonObject[];
  campaigns: JsonObject[];
  automations: JsonObject[];
  reach: JsonObject;
  private next = 1;

  constructor(fixture: MarketingFixture | undefined) {
    const copy = structuredClone(fixture ?? {});
    this.settings = copy.settings ?? { frequencyCapMessages: 2, frequencyCapDays: 7 };
    this.channels = copy.channels ?? [
      { channel: "email", available: false, unavailableReason: "tenant_smtp_not_configured" },
      { channel: "push", available: false, unavailableReason: "no_provider" },
      { channel: "sms", available: false, unavailableReason: "no_provider" },
    ];
    this.triggers = copy.triggers ?? [];
    this.offers = copy.offers ?? [];
    this.campaigns = copy.campaigns ?? [];
    this.automations = copy.automations ?? [];
    this.reach = copy.reach ?? { audienceSize: 0, reachable: 0, noConsent: 0, noContact: 0 };
  }

  id(prefix: string): string {
    return prefix + "-" + this.next++;
  }
}
