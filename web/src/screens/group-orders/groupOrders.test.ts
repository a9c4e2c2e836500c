// @vitest-environment node
import { describe, expect, it } from "vitest";
import { mapCampaign } from "../../services/catalogue/campaign";
import { campaignBody } from "../../services/catalogue/campaign";
import type { AppOrder } from "../../services/orders/mapCloudOrder";
import {
  discountProblem,
  campaignAnalytics,
  campaignForm,
  campaignSaveBody,
  EMPTY_CAMPAIGN_FORM,
  filterCampaigns,
  groupSettingsUpdate,
  groupTotals,
  inviteLink,
  mapGroupOrder,
  minutesLeft,
  toggleChannel,
} from "./groupOrderRules";

describe("group orders", () => {
  it("reads both key forms and fills the defaults", () => {
    const snake = mapGroupOrder({
      id: "g1",
      code: "AB12",
      host_name: "Ann",
      items: [{ product_id: "p", productName: "Pizza", price: "9.5" }],
      members: [{ name: "Ann", joined_at: "2026-01-01T12:00:00Z" }],
      minimum_members: 3,
      expires_at: "2026-01-01T13:00:00Z",
      order_id: "o1",
    });
    const camel = mapGroupOrder({
      id: "g1",
      code: "AB12",
      hostName: "Ann",
      items: [{ productId: "p", name: "Pizza", price: 9.5, quantity: 1 }],
      members: [{ name: "Ann", joinedAt: "2026-01-01T12:00:00Z" }],
      minimumMembers: 3,
      expiresAt: "2026-01-01T13:00:00Z",
      orderId: "o1",
    });
    expect(snake).toEqual(camel);
    expect(snake).toMatchObject({ status: "open", discount: null, items: [{ quantity: 1, name: "Pizza" }] });
    expect(mapGroupOrder({}).minimum_members).toBe(2);
  });

  const basket = (discount: unknown) =>
    mapGroupOrder({
      items: [
        { price: 2, quantity: 2 },
        { price: 1, quantity: 2 },
      ],
      discount,
    });

  it.each([
    ["no discount", undefined, { subtotal: 6, saving: 0, total: 6 }],
    ["£10 fixed on £6", { type: "fixed", value: 10 }, { subtotal: 6, saving: 10, total: 0 }],
    [
      "10% met",
      { type: "percentage", value: 10, minimum_total: 6 },
      { subtotal: 6, saving: 0.6, total: 5.4 },
    ],
    ["10% below minimum", { value: 10, minimumTotal: 6.01 }, { subtotal: 6, saving: 0, total: 6 }],
  ])("totals with %s", (_, discount, expected) => {
    expect(groupTotals(basket(discount))).toEqual({ itemCount: 4, ...expected });
  });

  it.each([
    ["2026-01-01T12:10:00Z", 10],
    ["2026-01-01T12:04:59Z", 4],
    ["2026-01-01T11:00:00Z", 0],
    ["", 0],
  ])("expiring at %j leaves %i whole minutes", (at, minutes) => {
    expect(minutesLeft(at, Date.parse("2026-01-01T12:00:00Z"))).toBe(minutes);
  });

  it.each([
    [
      { site: { subdomainUrl: "https://hsk.sites.example/" }, websiteUrl: "https://own.example" },
      "https://hsk.sites.example",
    ],
    [{ websiteUrl: "https://own.example//" }, "https://own.example"],
    [{}, "https://t%201.sites.corvella.app"],
  ])("invite link on %j", (settings, site) => {
    expect(inviteLink(settings, "t 1", "A/B 1")).toBe(site + "/group/A%2FB%201?tenant=t%201");
  });
});

describe("group-order settings", () => {
  it("sends only groupOrders, with limits kept and numbers defaulted", () => {
    const update = groupSettingsUpdate({
      enabled: false,
      timeLimit: "500",
      minimumMembers: "",
      autoDiscount: { enabled: true, type: "fixed", value: "x", minimumTotal: "12.5" },
    });
    expect(Object.keys(update)).toEqual(["groupOrders"]);
    expect(update.groupOrders).toEqual({
      enabled: false,
      timeLimit: 120,
      minimumMembers: 2,
      autoDiscount: { enabled: true, type: "fixed", value: 0, minimumTotal: 12.5 },
      campaigns: [],
    });
    expect(
      groupSettingsUpdate({ enabled: true, timeLimit: 1, minimumMembers: 99, autoDiscount: {} }).groupOrders,
    ).toMatchObject({ timeLimit: 5, minimumMembers: 50 });
  });
});

describe("campaigns", () => {
  const now = new Date("2026-06-15T12:00:00Z");
  const campaigns = [
    mapCampaign({ id: "undated", priority: 9 }),
    mapCampaign({ id: "low", startDate: "2026-06-01", endDate: "2026-06-30", priority: 1 }),
    mapCampaign({ id: "high", startDate: "2026-05-01", endDate: "2026-06-16", priority: 5 }),
    // A bare end date ends at its midnight UTC, so this one is over by noon.
    mapCampaign({ id: "today", startDate: "2026-06-01", endDate: "2026-06-15", priority: 7 }),
    mapCampaign({ id: "off", startDate: "2026-06-01", endDate: "2026-06-30", enabled: false }),
    mapCampaign({ id: "old", startDate: "2026-01-01", endDate: "2026-02-01" }),
    mapCampaign({ id: "older", startDate: "2025-01-01", endDate: "2025-03-01" }),
  ];

  it.each([
    ["active", ["high", "low"]],
    ["past", ["today", "old", "older"]],
    ["all", ["undated", "today", "high", "low", "off", "old", "older"]],
  ] as const)("the %s filter lists %j", (filter, ids) => {
    expect(filterCampaigns(campaigns, filter, now).map((c) => c.id)).toEqual(ids);
  });

  it.each([
    [["all"], "kiosk", ["kiosk"]],
    [["kiosk"], "kiosk", ["all"]],
    [["kiosk"], "pos", ["kiosk", "pos"]],
    [["kiosk", "pos"], "all", ["all"]],
  ])("channels %j, choosing %s, give %j", (from, channel, to) => {
    expect(toggleChannel(from, channel)).toEqual(to);
  });

  it("duplicates as a new enabled campaign named with (Copy)", () => {
    const stored = mapCampaign({
      id: "c1",
      name: "Lunch",
      startDate: "2026-06-01T00:00:00Z",
      endDate: "2026-06-30",
      orderType: "dine-in",
      discountType: "fixed",
      discountValue: 3,
      productIds: ["p1"],
      allProducts: false,
      enabled: false,
      priority: 4,
    });
    const copy = campaignForm(stored, true);
    expect(copy).toMatchObject({ id: null, name: "Lunch (Copy)", enabled: true, orderType: "dine_in" });
    // No channels stored: those of the order type.
    expect(copy.channels).toEqual(["pos", "staff", "kiosk"]);
    expect(campaignSaveBody(copy)).toEqual({
      name: "Lunch (Copy)",
      description: "",
      startDate: "2026-06-01",
      endDate: "2026-06-30",
      discount: { type: "fixed", value: 3, minimumTotal: 0 },
      products: ["p1"],
      allProducts: false,
      orderType: "dine_in",
      channels: ["pos", "staff", "kiosk"],
      priority: 4,
      enabled: true,
    });
  });

  it.each([
    ["12,50", "0", null, 12.5],
    ["12.5", "20,00", null, 12.5],
    ["abc", "0", "validation.notANumber", null],
    ["10", "1.234,50", "validation.notANumber", null],
    ["-5", "0", "validation.amountNegative", null],
  ])("a discount of %j over %j: %s", (value, minimumTotal, key, sent) => {
    expect(discountProblem(value, minimumTotal)?.key ?? null).toBe(key);
    if (sent === null) return;
    const form = { ...EMPTY_CAMPAIGN_FORM, name: "X", startDate: "2026-01-01", endDate: "2026-02-01" };
    expect(campaignSaveBody({ ...form, discountValue: value, minimumTotal })?.discount).toMatchObject({
      value: sent,
    });
  });

  it("refuses a campaign without its required fields and defaults the numbers", () => {
    expect(campaignSaveBody({ ...EMPTY_CAMPAIGN_FORM, name: "X", startDate: "2026-01-01" })).toBeNull();
    const body = campaignSaveBody({
      ...EMPTY_CAMPAIGN_FORM,
      name: "X",
      startDate: "2026-01-01",
      endDate: "2026-01-02",
      discountValue: "",
      priority: "",
    });
    expect(body).toMatchObject({ discount: { value: 0 }, priority: 1, allProducts: true, channels: ["all"] });
    // The catalogue's wire form carries the editor's record whole.
    expect(campaignBody(body!)).toMatchObject({ discountValue: 0, allProducts: true, channels: ["all"] });
  });
});

describe("campaign analytics", () => {
  const order = (created: string, extra: Record<string, unknown>) =>
    ({
      id: created,
      order_number: 1,
      items: [],
      status: "completed",
      created_at: created,
      ...extra,
    }) as AppOrder;

  it("leaves out the excluded days and counts each campaign once per order", () => {
    const orders = [
      order("2026-03-01T12:00:00", {
        total_amount: 20,
        order_type: "dine_in",
        applied_campaigns: [
          { name: "Lunch", discountAmount: 2 },
          { name: "Lunch", discountAmount: 1 },
        ],
      }),
      order("2026-03-02T12:00:00", { total: 10, applied_campaigns: ["Lunch"] }),
      order("2026-03-05T12:00:00", { total_amount: 99, applied_campaigns: [{ name: "Hidden" }] }),
    ];
    const figures = campaignAnalytics(orders, { from: "2026-03-04", to: "2026-03-06" });
    expect(figures).toMatchObject({
      totalOrders: 2,
      totalRevenue: 30,
      byType: { all: 2, online: 1, dine_in: 1 },
      usage: [{ name: "Lunch", orders: 2, saved: 3, percent: 100 }],
    });
  });
});
