import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { setTransportForTests, tokenManager } from "../../../clients/cloud/backendRequest";
import type { TransportRequest } from "../../../clients/cloud/transport";
import type { ChannelState, MarketingAutomation, Offer } from "../data/marketingApi";
import { CampaignWizard } from "./CampaignWizard";
import {
  audienceEmpty,
  canGoNext,
  ERROR_CODES,
  errorText,
  toggledAutomation,
  type CampaignDraft,
} from "./marketingRules";

const channels: ChannelState[] = [
  { channel: "email", available: true, unavailableReason: null },
  { channel: "push", available: false, unavailableReason: "tenant_smtp_not_configured" },
  { channel: "sms", available: false, unavailableReason: "no_provider" },
];
const offers: Offer[] = [
  { kind: "discount", id: "d1", title: "10% off", detail: "", active: true },
  { kind: "promotion", id: "p-old", title: "Old", detail: "", active: false },
];
const now = new Date("2026-12-16T12:00:00Z");
const draft: CampaignDraft = {
  name: "Spring",
  audienceId: "atRisk",
  offer: "",
  channel: "email",
  scheduled: false,
  scheduledAt: "",
  subject: "Hi",
  body: "Hello",
  ctaLabel: "Order now",
};

describe("the wizard's Next", () => {
  it.each([
    ["audience", { name: "   " }, false],
    ["audience", { audienceId: "nobody" }, false],
    ["audience", {}, true],
    ["offer", { offer: "discount:d1" }, true],
    ["offer", { offer: "promotion:p-old" }, false],
    ["offer", { offer: "" }, true],
    ["channel", { channel: "sms" }, false],
    ["channel", { channel: "email" }, true],
    ["schedule", { scheduled: true, scheduledAt: "2026-12-16T11:00:00Z" }, false],
    ["schedule", { scheduled: true, scheduledAt: "" }, false],
    ["schedule", { scheduled: true, scheduledAt: "2026-12-17T09:00:00Z" }, true],
    ["schedule", { scheduled: false, scheduledAt: "2020-01-01T00:00:00Z" }, true],
    ["message", { body: "  " }, false],
    ["message", { subject: "" }, false],
  ] as const)("%s with %j → %s", (step, patch, ready) => {
    expect(canGoNext(step, { ...draft, ...patch }, channels, offers, now)).toBe(ready);
  });

  it.each([
    [{ kind: "all" }, false],
    [{ kind: "segment" }, true],
    [{ kind: "segment", valueSegments: [] }, true],
    [{ kind: "segment", channelFocus: "marketplace_heavy" }, false],
    [{ kind: "selected", customerIds: [] }, true],
    [{ kind: "selected", customerIds: ["c1"] }, false],
  ] as const)("audience %j is empty: %s", (audience, empty) => {
    expect(audienceEmpty(audience as never)).toBe(empty);
  });
});

describe("error texts", () => {
  it("maps each of the fifteen codes to its own text, and anything else after 'Could not save: '", () => {
    expect(ERROR_CODES).toHaveLength(15);
    expect(errorText("invalid_inactive_days")).toEqual({ key: "marketing.errors.invalid_inactive_days" });
    expect(errorText("Request failed (502)")).toEqual({
      key: "marketing.errors.other",
      values: { message: "Request failed (502)" },
    });
  });
});

describe("automations", () => {
  it("turning one off sends every field with enabled false", () => {
    const a: MarketingAutomation = {
      id: "a1",
      triggerType: "inactive_customer_winback",
      name: "Win back",
      enabled: true,
      audience: { kind: "all" },
      triggerParams: { inactiveDays: 30, lookbackDays: 14 },
      delayHours: 0,
      channel: "email",
      offerKind: "discount",
      offerId: "d1",
      subject: "S",
      body: "B",
      ctaLabel: null,
      repeatAfterDays: 30,
      messages: { sent: 4 },
      attributedOrders: 1,
      attributedRevenue: 20,
    };
    const fields = Object.fromEntries(
      Object.entries(a).filter(
        ([k]) => !["id", "messages", "attributedOrders", "attributedRevenue"].includes(k),
      ),
    );
    expect(toggledAutomation(a)).toEqual({ ...fields, enabled: false });
  });
});

describe("the campaign wizard", () => {
  afterEach(() => setTransportForTests(null));

  it("'Launch campaign' creates the campaign once and then launches the new id; SMS cannot be picked", async () => {
    const sent: TransportRequest[] = [];
    tokenManager.setToken("token-1");
    setTransportForTests(async (request) => {
      sent.push(request);
      const path = new URL(request.url).pathname;
      const answer = path.endsWith("/audience/preview")
        ? { audienceSize: 6, reachable: 3, noConsent: 2, noContact: 1 }
        : path.endsWith("/campaigns")
          ? { id: "cmp-new-7", name: "Spring", status: "draft" }
          : {};
      return { status: 200, statusText: "OK", text: JSON.stringify(answer) };
    });
    let done = 0;
    render(
      <CampaignWizard
        tenantId="T"
        channels={channels}
        offers={offers}
        onClose={() => {}}
        onDone={() => done++}
      />,
    );
    const next = () => fireEvent.click(screen.getByRole("button", { name: "Next" }));
    fireEvent.change(document.querySelector("input[name=name]")!, { target: { value: "  Spring  " } });
    next(); // audience
    next(); // offer: none
    const sms = document.querySelector<HTMLInputElement>("[data-choice=sms] input")!;
    expect(sms.disabled).toBe(true);
    expect(screen.getByText(/no SMS provider is connected/)).toBeTruthy();
    await screen.findByText("3 can be reached on this channel");
    next(); // channel
    next(); // schedule: at launch
    next(); // message
    fireEvent.click(screen.getByRole("button", { name: "Launch campaign" }));
    await waitFor(() => expect(done).toBe(1));

    const writes = sent.filter((r) => r.method === "POST" && !r.url.includes("/audience/preview"));
    expect(writes.map((r) => new URL(r.url).pathname)).toEqual([
      "/api/growth/marketing/campaigns",
      "/api/growth/marketing/campaigns/cmp-new-7/launch",
    ]);
    expect(writes[0].body).toMatchObject({
      name: "Spring",
      audience: { kind: "segment", activityStatuses: ["at_risk"] },
      channel: "email",
      offerKind: "none",
      offerId: null,
      scheduledAt: null,
    });
  });
});
