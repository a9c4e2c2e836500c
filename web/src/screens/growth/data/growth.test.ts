// @vitest-environment node
// Dates are read in London, whose clocks change on 29 March 2026.
process.env.TZ = "Europe/London";

import { afterEach, describe, expect, it } from "vitest";
import { setTransportForTests, tokenManager } from "../../../clients/cloud/backendRequest";
import type { TransportRequest } from "../../../clients/cloud/transport";
import { normaliseDirect, opportunityAction, opportunityText } from "./directFigures";
import { readCommissionInput } from "./commissionInput";
import { growthPresetRange } from "./growthPeriod";
import { loadGrowthOverview } from "./loadGrowthOverview";
import { en } from "../../../i18n/dictionaries/en";
import it_ from "../../../i18n/dictionaries/it";
import { translate } from "../../../i18n/translate";
import { channelLabel } from "./growthRecords";

describe("growthPresetRange", () => {
  it.each([
    // 23:30 UTC on 15 March is already the 16th in Istanbul.
    ["today", { timezone: "Europe/Istanbul" }, "2026-03-15T23:30:00Z", "2026-03-16", "2026-03-16"],
    ["today", { timeZone: "America/New_York" }, "2026-03-16T02:00:00Z", "2026-03-15", "2026-03-15"],
    ["last_7_days", {}, "2026-03-31T12:00:00Z", "2026-03-25", "2026-03-31"], // across the clock change
    [
      "last_30_days",
      { timezone: "", timeZone: "Europe/London" },
      "2026-03-30T00:30:00Z",
      "2026-03-01",
      "2026-03-30",
    ],
    ["anything", {}, "2026-03-30T12:00:00Z", "2026-03-01", "2026-03-30"],
  ])("%s with %j at %s → %s … %s", (preset, settings, now, from, to) => {
    expect(growthPresetRange(preset, settings, new Date(now))).toEqual({ from, to });
  });
});

describe("loadGrowthOverview", () => {
  let sent: TransportRequest[] = [];
  afterEach(() => setTransportForTests(null));

  function cloud(answer: (url: URL) => unknown) {
    sent = [];
    tokenManager.setToken("token-1");
    setTransportForTests(async (request) => {
      sent.push(request);
      return { status: 200, statusText: "OK", text: JSON.stringify(answer(new URL(request.url))) };
    });
  }

  const part = (url: URL) => {
    const first = url.searchParams.get("from") === "2026-03-01";
    return {
      period: {
        preset: url.searchParams.get("preset"),
        from: url.searchParams.get("from"),
        to: url.searchParams.get("to"),
      },
      sales: first
        ? { total: 100, direct: 60, marketplace: 40 }
        : { total: 200, direct: 20, marketplace: 100, in_store: 80 },
      orders: first
        ? { total: 4, direct: 3, marketplace: 1, cancelled: 1 }
        : { total: 6, direct: 1, marketplace: 2, inStore: 3 },
      shares: { sales: { direct: 60 } },
      channels: first
        ? [
            { channel: "website", sales: 60, orders: 3 },
            { channel: "uber_eats", sales: 40, orders: 1 },
          ]
        : [
            { channel: "website", sales: 20, orders: 1 },
            { channel: "uber_eats", sales: 100, orders: 2 },
            { channel: "pos", sales: 80, orders: 3 },
          ],
      customers: {
        identifiedOrders: first ? 2 : 3,
        newCustomers: 1,
        returningCustomers: first ? 0 : 2,
        totalCustomers: first ? 9 : 12,
      },
      commission: { available: true, anyConfigured: !first },
    };
  };
  const now = new Date("2026-03-30T12:00:00Z"); // the last 30 days are 1 to 30 March

  it("asks twice around an excluded range in the middle, summing counts and recomputing shares", async () => {
    cloud(part);
    const overview = await loadGrowthOverview(
      "ten-1",
      "last_30_days",
      { growthStatsExclude: { from: "2026-03-10", to: "2026-03-12" } },
      { now },
    );
    expect(sent.map((r) => r.url.replace(/^.*\/api/, ""))).toEqual([
      "/growth/overview?tenantId=ten-1&preset=custom&from=2026-03-01&to=2026-03-09",
      "/growth/overview?tenantId=ten-1&preset=custom&from=2026-03-13&to=2026-03-30",
    ]);
    expect(overview.sales).toEqual({ total: 300, direct: 80, marketplace: 140, inStore: 80, other: 0 });
    expect(overview.orders).toMatchObject({ total: 10, direct: 4, cancelled: 1 });
    expect(overview.shares?.sales).toEqual({ direct: 26.7, marketplace: 46.7, inStore: 26.7, other: 0 });
    expect(overview.channels).toEqual([
      { channel: "website", sales: 80, orders: 4, salesPercent: 26.7 },
      { channel: "uber_eats", sales: 140, orders: 3, salesPercent: 46.7 },
      { channel: "pos", sales: 80, orders: 3, salesPercent: 26.7 },
    ]);
    // Customers, period and commission come from the later part, with its counts summed.
    expect(overview.customers).toMatchObject({
      identifiedOrders: 5,
      newCustomers: 2,
      returningCustomers: 2,
      totalCustomers: 12,
    });
    expect([overview.period.from, overview.period.to]).toEqual(["2026-03-01", "2026-03-30"]);
    expect(overview.commission.anyConfigured).toBe(true);
  });

  it.each([
    ["covers the whole period", { from: "2026-02-20", to: "2026-04-02" }, []],
    [
      "touches its start",
      { from: "2026-02-25", to: "2026-03-04" },
      ["preset=custom&from=2026-03-05&to=2026-03-30"],
    ],
    ["lies outside it", { from: "2026-04-01", to: "2026-04-03" }, ["preset=last_30_days"]],
    ["ends before it begins", { from: "2026-03-12", to: "2026-03-10" }, ["preset=last_30_days"]],
  ])("an excluded range that %s", async (_, growthStatsExclude, queries) => {
    cloud(part);
    const overview = await loadGrowthOverview("ten-1", "last_30_days", { growthStatsExclude }, { now });
    expect(sent.map((r) => r.url.replace(/^.*preset=/, "preset="))).toEqual(queries);
    if (queries.length === 0) {
      expect(overview.orders.total).toBe(0);
      expect(overview.channels).toEqual([]);
    }
  });
});

describe("readCommissionInput", () => {
  it.each([
    ["12,5", "", { ok: true, ratePercent: 12.5, fixedFee: 0 }],
    ["0", "0,35", { ok: true, ratePercent: 0, fixedFee: 0.35 }],
    ["100", " 1 ", { ok: true, ratePercent: 100, fixedFee: 1 }],
    ["101", "", { ok: false, error: "growth.commission.rateError" }],
    ["", "", { ok: false, error: "growth.commission.rateError" }],
    ["-1", "", { ok: false, error: "growth.commission.rateError" }],
    ["abc", "", { ok: false, error: "growth.commission.rateError" }],
    ["15", "-0.5", { ok: false, error: "growth.commission.feeError" }],
    ["15", "x", { ok: false, error: "growth.commission.feeError" }],
  ])("rate %j fee %j", (rate, fee, expected) => {
    expect(readCommissionInput(rate, fee)).toEqual(expected);
  });

  it("says its refusals in the screen's language", () => {
    expect(translate("growth.commission.rateError", en, en)).toBe("Enter a rate between 0 and 100.");
    expect(translate("growth.commission.feeError", en, en)).toBe("Fixed fee must be 0 or more.");
    expect(translate("growth.commission.rateError", it_, en)).toBe("Inserisci una percentuale tra 0 e 100.");
  });
});

describe("direct-order figures", () => {
  it("reads the estimates only when a rate is configured, and missing figures as null", () => {
    const answer = {
      direct_order_percent: 30.7,
      directRevenue: "113.7",
      directReturningCustomers: null,
      commission: {
        anyConfigured: true,
        estimatedCommissionTotal: 13.05,
        estimatedAvoidedCommission: { amount: 34.11 },
      },
      opportunities: [{ key: "marketplace_customers", count: 4, cta: "edit_loyalty" }],
    };
    expect(normaliseDirect(answer)).toMatchObject({
      directOrderPercent: 30.7,
      directRevenue: 113.7,
      directReturningCustomers: null,
      marketplaceDependencyPercent: null,
      estimatedMarketplaceCommission: 13.05,
      estimatedAvoidedCommission: 34.11,
      opportunities: [{ key: "marketplace_customers", value: 4, cta: "edit_loyalty" }],
    });
    const unconfigured = normaliseDirect({
      ...answer,
      commission: { anyConfigured: false, estimatedCommissionTotal: 9 },
    });
    expect([unconfigured.estimatedMarketplaceCommission, unconfigured.estimatedAvoidedCommission]).toEqual([
      null,
      null,
    ]);
  });

  it.each([
    ["marketplace_dependency", "create_direct_campaign", "marketplaceDependency", "campaign"],
    ["no_direct_qr", "create_qr", "noDirectQr", "qr"],
    ["marketplace_customers", "edit_loyalty", "marketplaceCustomers", "loyalty"],
    ["loyalty_inactive", "", "loyalty", "qr"],
  ])("%s / %j → %s text, %s button", (key, cta, text, action) => {
    expect([opportunityText(key), opportunityAction(cta)]).toEqual([text, action]);
  });
});

describe("sales channel names", () => {
  const inItalian = (key: string) => translate(key, it_, en);
  it.each([
    ["tables", it_.growth.salesChannels.tables],
    ["uber_eats", "Uber Eats"],
    // A channel the dictionaries do not know keeps its readable English form.
    ["call_centre", "call centre"],
  ])("%s reads %s in Italian", (channel, shown) => {
    expect(channelLabel(channel, inItalian)).toBe(shown);
  });
  it("is not the English name in Italian", () => {
    expect(channelLabel("other", inItalian)).not.toBe("Other");
  });
});
