// @vitest-environment node
import { describe, expect, it } from "vitest";
import {
  campaignDiscountAmount,
  campaignMatchesOrderType,
  activeCampaignsFor,
  isCampaignActive,
  type PricingCampaign,
} from "./campaigns";
import { campaignChannels, formatChannelList, screenChannel } from "./channels";
import { campaignDiscount, type DiscountVariant, type PricedLine } from "./discounts";
import { round2 } from "../../lib/round2";
import { posTotals, shownTax, tablesShownTotal, tablesStoredTotal, waiterKioskTotals } from "./totals";

function campaign(
  over: Partial<PricingCampaign> & { type?: string; value?: number; minimumTotal?: number },
): PricingCampaign {
  const { type = "percentage", value = 10, minimumTotal = 0, ...rest } = over;
  return {
    id: "c1",
    name: "Promo",
    startDate: null,
    endDate: null,
    discount: { type: type as "percentage" | "fixed", value, minimumTotal },
    products: [],
    allProducts: true,
    orderType: "all",
    channels: [],
    priority: 1,
    enabled: true,
    ...rest,
  };
}

const line = (price: number, quantity = 1, productId = "p1"): PricedLine => ({ productId, price, quantity });

describe("round2", () => {
  it.each([
    [1.005, 1.01],
    [2.675, 2.68],
    [1.004, 1],
    [0.125, 0.13],
    [-1.005, -1.01],
    [19.999, 20],
  ])("%f gives %f", (x, expected) => {
    expect(round2(x)).toBe(expected);
  });
});

describe("channels", () => {
  it.each([
    [{ orderType: "online" }, ["website"]],
    [{ orderType: "dine-in" }, ["pos", "staff", "kiosk"]],
    [{ orderType: "delivery" }, ["website", "pos"]],
    [{ orderType: "weird" }, ["all"]],
    [{ orderType: "online", channels: [" Qr-Menu ", "POS"] }, ["qr_menu", "pos"]],
  ])("campaign %j belongs to %j", (c, expected) => {
    expect(campaignChannels(c)).toEqual(expected);
  });

  it.each([
    ["", "pos"],
    [" QR-Menu", "website"],
    ["mobile_order", "staff"],
    ["tables", "pos"],
    ["kiosk", "kiosk"],
  ])("screen %j sells on %s", (raw, expected) => {
    expect(screenChannel(raw)).toBe(expected);
  });

  it("formats a channel list", () => {
    expect(formatChannelList([], "All channels")).toBe("All channels");
    expect(formatChannelList(["pos", "all"], "All channels")).toBe("All channels");
    expect(formatChannelList(["pos", "kiosk"], "All channels")).toBe("Pos, Kiosk");
  });
});

describe("campaign rules", () => {
  const june30 = { startDate: "2026-06-01", endDate: "2026-06-30" };
  it.each([
    ["the day before the end date", june30, "2026-06-29T23:59:59Z", true],
    ["at midnight UTC of the end date", june30, "2026-06-30T00:00:00Z", true],
    ["on the end date's afternoon", june30, "2026-06-30T15:00:00Z", false],
    [
      "a campaign with the same bare start and end date after its midnight",
      { startDate: "2026-06-30", endDate: "2026-06-30" },
      "2026-06-30T12:00:00Z",
      false,
    ],
    [
      "an end with a time",
      { startDate: "2026-06-01", endDate: "2026-06-30T10:00:00Z" },
      "2026-06-30T11:00:00Z",
      false,
    ],
    ["without an end", { startDate: "2027-01-01", endDate: null }, "2026-06-30T11:00:00Z", true],
  ])("%s", (_, dates, now, expected) => {
    expect(isCampaignActive(campaign(dates), new Date(now))).toBe(expected);
  });

  it("a disabled campaign is never active", () => {
    expect(isCampaignActive(campaign({ enabled: false }))).toBe(false);
  });

  it.each([
    ["online", "delivery", true],
    ["online", "takeaway", true],
    ["online", "dine-in", false],
    ["dine_in", "dine-in", true],
    ["all", "anything", true],
    ["online", "qr", true],
  ])("campaign type %s with order %s: %s", (type, order, expected) => {
    expect(campaignMatchesOrderType(type, order)).toBe(expected);
  });

  it.each([
    ["percentage", 10, 30, 3],
    ["percentage", 150, 30, 30],
    ["percentage", -10, 30, 0],
    ["fixed", -5, 30, 0],
    ["fixed", 2, 1.5, 1.5],
    ["percentage", 33.333, 10, 3.33],
  ])("%s %f on %f takes %f off", (type, value, amount, expected) => {
    expect(campaignDiscountAmount(campaign({ type, value }), amount)).toBe(expected);
  });

  it("an online campaign never applies at the till", () => {
    const online = campaign({ orderType: "online" });
    expect(activeCampaignsFor([online], "pos")).toEqual([]);
    expect(activeCampaignsFor([online], "website", "delivery")).toEqual([online]);
    expect(activeCampaignsFor([online], "website", "dine-in")).toEqual([]);
  });
});

describe("campaign discount variants", () => {
  const fixed2 = campaign({ id: "f", type: "fixed", value: 2 });
  const twoLines = [line(1.5), line(1.5)];
  const high = campaign({ id: "hi", value: 20, priority: 2 });
  const low = campaign({ id: "lo", value: 10, priority: 1 });

  it.each<[DiscountVariant, PricedLine[], PricingCampaign[], number]>([
    // Priority 2 wins on every line where a campaign may be reused.
    ["pos", [line(10), line(10, 1, "p2")], [low, high], 4],
    // A fixed campaign counts once at the till: £1.50 on the first line only.
    ["pos", twoLines, [fixed2], 1.5],
    ["pos", [line(1.5, 2)], [fixed2], 1.5],
    // Kiosk and waiter: min(2, 1.50) × quantity on the first line, nothing after.
    ["kiosk", twoLines, [fixed2], 1.5],
    ["kiosk", [line(1.5, 2)], [fixed2], 3],
    ["waiter", [line(10), line(10, 1, "p2")], [low, high], 3],
    // Stored table total: the first applying campaign only; once used, later lines get nothing.
    ["tablesStored", [line(10), line(10, 1, "p2")], [low, high], 2],
    ["tablesShown", [line(10), line(10, 1, "p2")], [low, high], 3],
    // The stored total takes a fixed campaign on the line total: min(2, 3).
    ["tablesStored", [line(1.5, 2)], [fixed2], 2],
  ])("%s", (variant, lines, campaigns, expected) => {
    expect(campaignDiscount(variant, lines, campaigns).amount).toBe(expected);
  });

  it.each<[DiscountVariant, number, number]>([
    ["pos", 19.99, 0],
    ["pos", 20, 2],
    ["kiosk", 19.99, 0],
    ["kiosk", 20, 2],
    ["tablesStored", 19.99, 2],
  ])("%s with a minimum of £20 on £%f takes %f", (variant, price, expected) => {
    const minimum = campaign({ value: 10, minimumTotal: 20 });
    expect(campaignDiscount(variant, [line(price)], [minimum]).amount).toBeCloseTo(expected, 2);
  });

  it("applies only to the listed products", () => {
    const listed = campaign({ allProducts: false, products: ["p2"], value: 50 });
    expect(campaignDiscount("pos", [line(10), line(4, 1, "p2")], [listed]).amount).toBe(2);
  });
});

describe("totals", () => {
  it.each([
    ["inclusive", true, 2, 12],
    ["exclusive", false, 2.4, 14.4],
  ])("£12.00 %s at 20 %%", (_, vatInclusive, tax, total) => {
    const t = posTotals({ lines: [line(12)], campaigns: [], settings: { vatRate: 20, vatInclusive } });
    expect([t.tax, t.total]).toEqual([tax, total]);
  });

  it("the manual discount comes after the campaign", () => {
    const five = campaign({ type: "fixed", value: 5 });
    const t = posTotals({ lines: [line(30)], campaigns: [five], manual: { value: 20, type: "percentage" } });
    expect([t.campaignDiscount, t.manualDiscount, t.discount, t.total]).toEqual([5, 5, 10, 20]);
  });

  it("a coupon names an active campaign and is taken on what the campaigns left", () => {
    const coupon = campaign({ name: " SUMMER10 ", allProducts: false, value: 10 });
    const t = posTotals({
      lines: [line(30)],
      campaigns: [coupon],
      coupon: "summer10",
      manual: { value: 100, type: "fixed" },
    });
    expect([t.couponDiscount, t.manualDiscount, t.total]).toEqual([3, 27, 0]);
  });

  it.each([
    ["0 % rate", { vatRate: 0, vatInclusive: false }, 10],
    ["missing rate", { vatInclusive: false }, 12],
    ["null rate", { vatRate: null, vatInclusive: false }, 12],
  ])("waiter, kiosk and tables with a %s", (_, settings, expected) => {
    const lines = [line(10)];
    expect(waiterKioskTotals({ lines, campaigns: [], settings }).total).toBe(expected);
    expect(tablesStoredTotal({ lines, campaigns: [], settings }).total).toBe(expected);
    expect(posTotals({ lines, campaigns: [], settings }).total).toBe(expected);
  });

  it("the tables stored total records its campaigns and is never below 0", () => {
    const c = campaign({ id: "x", name: "Half", value: 50 });
    expect(
      tablesStoredTotal({ lines: [line(8, 2)], campaigns: [c], settings: { vatInclusive: true } }),
    ).toEqual({
      total: 8,
      discount: 8,
      appliedCampaigns: [{ id: "x", name: "Half", discountAmount: 8 }],
      lines: [{ campaignId: "x", amount: 8 }],
    });
    const all = campaign({ value: 150 });
    expect(
      tablesStoredTotal({ lines: [line(8)], campaigns: [all], settings: { vatInclusive: false } }).total,
    ).toBe(0);
  });

  it("the tables dialog shows the subtotal less campaigns without VAT", () => {
    expect(tablesShownTotal([line(10)], [campaign({ value: 10 })])).toEqual({
      subtotal: 10,
      discount: 1,
      total: 9,
    });
  });

  it("tax is shown only with showVAT", () => {
    expect(shownTax(2, { showVAT: true })).toBe(2);
    expect(shownTax(2, {})).toBe(0);
  });
});
