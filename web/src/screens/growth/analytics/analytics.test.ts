// @vitest-environment node
// London's clocks go forward on 29 March 2026: that day has 23 hours.
process.env.TZ = "Europe/London";

import { afterEach, describe, expect, it } from "vitest";
import { setTransportForTests, tokenManager } from "../../../clients/cloud/backendRequest";
import { en } from "../../../i18n/dictionaries/en";
import tr from "../../../i18n/dictionaries/tr";
import { translate } from "../../../i18n/translate";
import type { TransportRequest } from "../../../clients/cloud/transport";
import { loadSalesSummary } from "./analyticsApi";
import {
  archiveCsv,
  archiveFigures,
  archiveFileName,
  DEFAULT_Z_SECTIONS,
  dayRangeTimes,
  keyLabel,
  normaliseSummary,
  periodDays,
  periodForGrowthPreset,
  staffOverview,
  statusLabel,
  zReportReceipt,
} from "./analyticsRules";

describe("periods", () => {
  const now = new Date(2026, 2, 30, 9, 0);
  it.each([
    ["today", {}, "2026-03-30", "2026-03-30"],
    ["yesterday", {}, "2026-03-29", "2026-03-29"],
    ["week", {}, "2026-03-24", "2026-03-30"],
    ["month", {}, "2026-03-01", "2026-03-30"],
    ["custom", { from: "2026-03-10" }, "2026-03-10", "2026-03-30"],
  ])("%s %j → %s … %s", (period, custom, from, to) => {
    expect(periodDays(period, now, custom)).toEqual({ from, to });
  });

  it("makes a day of local midnights, 23 hours on the day the clocks go forward", () => {
    const { start, end } = dayRangeTimes({ from: "2026-03-29", to: "2026-03-29" });
    expect([start.toISOString(), end.toISOString()]).toEqual([
      "2026-03-29T00:00:00.000Z",
      "2026-03-29T23:00:00.000Z",
    ]);
  });

  it.each([
    ["last_7_days", "week"],
    ["last_30_days", "month"],
    ["custom", "month"],
    ["today", "today"],
    ["other", "today"],
  ])("growth preset %s → %s", (preset, period) => {
    expect(periodForGrowthPreset(preset)).toBe(period);
  });
});

describe("loadSalesSummary", () => {
  let sent: TransportRequest[] = [];
  afterEach(() => setTransportForTests(null));

  it("asks for 1–2 and 4–7 March around an excluded 3 March and merges the parts", async () => {
    sent = [];
    tokenManager.setToken("token-1");
    setTransportForTests(async (request) => {
      sent.push(request);
      const first = sent.length === 1;
      const answer = {
        totalOrders: first ? 3 : 1,
        completedOrders: first ? 3 : 1,
        totalRevenue: first ? 30 : 10.01,
        topProducts: [{ name: "Burger", quantity: first ? 2 : 5, revenue: 10 }],
        byPayment: [{ key: "cash", orders: 1, revenue: first ? 12 : 3 }],
        // Only one staff list each time, and rows with a name but no id.
        [first ? "topStaff" : "staffPerformance"]: [
          { name: "Sam", orders: first ? 3 : 1, revenue: first ? 30 : 10.01 },
        ],
      };
      return { status: 200, statusText: "OK", text: JSON.stringify(answer) };
    });
    const summary = await loadSalesSummary(
      "ten-1",
      { from: "2026-03-01", to: "2026-03-07" },
      { from: "2026-03-03", to: "2026-03-03" },
    );
    expect(
      sent.map((r) => new URL(r.url).searchParams.get("from") + " " + new URL(r.url).searchParams.get("to")),
    ).toEqual([
      "2026-03-01T00:00:00.000Z 2026-03-03T00:00:00.000Z",
      "2026-03-04T00:00:00.000Z 2026-03-08T00:00:00.000Z",
    ]);
    expect(summary).toMatchObject({ totalOrders: 4, totalRevenue: 40.01, averageOrderValue: 10 });
    expect(summary.topProducts).toEqual([{ name: "Burger", quantity: 7, revenue: 20 }]);
    expect(summary.byPayment).toEqual([{ key: "cash", orders: 2, revenue: 15 }]);
    expect(summary.staffPerformance).toMatchObject([
      { name: "Sam", orders: 4, revenue: 40.01, averageOrderValue: 10 },
    ]);
    expect(summary.staffStats).toMatchObject({ totalOrders: 4, staffCount: 1 });
  });

  it("makes no request when the excluded range covers the period", async () => {
    sent = [];
    setTransportForTests(async (request) => {
      sent.push(request);
      return { status: 200, statusText: "OK", text: "{}" };
    });
    const summary = await loadSalesSummary(
      "ten-1",
      { from: "2026-03-02", to: "2026-03-03" },
      { from: "2026-03-01", to: "2026-03-05" },
    );
    expect(sent).toEqual([]);
    expect(summary.totalOrders).toBe(0);
  });
});

describe("Z report", () => {
  const summary = normaliseSummary({
    completedOrders: 12,
    totalRevenue: 250.5,
    byPayment: [
      { key: "Cash", orders: 5, revenue: 100.5 },
      { key: "card", orders: 7, revenue: 150 },
    ],
    topProducts: [{ name: "Pizza", quantity: 9, revenue: 90 }],
    peakHours: [{ hour: 9, orders: 4 }],
  });
  const none = {
    totals: false,
    cashCard: false,
    bestsellers: false,
    channels: false,
    busiestHours: false,
    staff: false,
  };
  const now = new Date(2026, 2, 29, 23, 30);

  it.each([
    ["only Totals", { ...none, totals: true }, ["Orders: 12 250.5"]],
    ["the defaults", DEFAULT_Z_SECTIONS, ["Orders: 12 250.5", "Cash 100.5", "card 150"]],
    [
      "bestsellers and hours",
      { ...none, bestsellers: true, busiestHours: true },
      ["Pizza x9 90", "09:00  4 0"],
    ],
  ])("%s", (_, chosen, lines) => {
    const receipt = zReportReceipt(summary, chosen, now) as { items: { name: string; price: number }[] };
    expect(receipt.items.map((l) => l.name + " " + l.price)).toEqual(lines);
  });

  it("carries the banner, the dated Z number and the cash and card line; nothing without lines", () => {
    expect(zReportReceipt(summary, DEFAULT_Z_SECTIONS, now)).toMatchObject({
      order_number: "Z-2026-03-29",
      banner: "Z REPORT",
      payment_method: "cash £100.50 / card £150.00",
      total: 250.5,
      template: "POS",
      source: "pos",
    });
    expect(zReportReceipt(summary, none, now)).toBeNull();
  });
});

describe("archive CSV", () => {
  it("quotes every cell and doubles inner quotes", () => {
    const csv = archiveCsv([
      {
        id: "abcdef123456",
        created_at: "2026-03-01T10:00:00Z",
        customer_name: 'Jo "JJ" Smith, Esq',
        total: 12.5,
        status: "Served",
      },
    ]);
    expect(csv.split("\n")).toEqual([
      '"Order #","Date","Type","Source","Table","Customer","Payment","Status","Total"',
      '"abcdef12","2026-03-01T10:00:00Z","","","","Jo ""JJ"" Smith, Esq","","Served","12.50"',
      "",
    ]);
  });

  it.each([
    ["2026-03-01", "2026-03-07", "sales-archive-2026-03-01_2026-03-07.csv"],
    ["2026-03-01", "", "sales-archive-2026-03-01_2026-03-01.csv"],
    ["", "", "sales-archive-recent_recent.csv"],
  ])("%j %j → %s", (from, to, name) => {
    expect(archiveFileName(from, to)).toBe(name);
  });
});

describe("staff section", () => {
  const summary = normaliseSummary({
    staffStats: { totalOrders: 9, totalSales: 120, staffCount: 3, averageEfficiency: 71 },
    staffPerformance: [
      { staffId: "s1", name: "Ana", orders: 4, revenue: 50, efficiencyScore: 80 },
      // No id: found in the staff list by name, whatever its case.
      { name: "  BEN ", orders: 3, revenue: 45, efficiencyScore: 90 },
      { staffId: "gone", name: "Cal", orders: 2, revenue: 25, efficiencyScore: 40 },
    ],
  });
  const list = [
    { id: "s1", name: "Ana", role: "Chef", status: "active", rating: 4.5 },
    { id: "s2", name: "Ben", role: "waiter", status: "on-break", rating: 3.9 },
    { id: "s3", name: "Dee", role: "Manager", rating: 4.2 },
  ];

  it("takes ratings by id, else by name, and counts the team", () => {
    const view = staffOverview(summary, list);
    expect(view.rows.map((r) => [r.name, r.rating, r.averageOrderValue])).toEqual([
      ["Ana", 4.5, 12.5],
      ["  BEN ", 3.9, 15],
      ["Cal", null, 12.5],
    ]);
    expect(view).toMatchObject({ averageRating: 4.2, averageEfficiency: 71, totalStaff: 3, activeStaff: 2 });
    expect(view.topPerformers.map((s) => s.efficiencyScore)).toEqual([90, 80, 40]);
    expect(view.roleCounts.filter((r) => r.count > 0).map((r) => r.role)).toEqual([
      "manager",
      "chef",
      "waiter",
    ]);
    expect(view.topRated.map((s) => s.name)).toEqual(["Ana", "Dee", "Ben"]);
  });
});

describe("archive figures", () => {
  it("sums the orders not cancelled and counts the cancelled ones", () => {
    expect(
      archiveFigures([
        { status: "completed", total: 10.1 },
        { status: "Cancelled", total: 99 },
        { status: "pending", total_amount: "5.2" },
      ]),
    ).toEqual({ sales: 15.3, count: 3, cancelled: 1 });
  });
});

describe("bar and archive labels", () => {
  const languages = {
    en: (key: string) => translate(key, en, en),
    tr: (key: string) => translate(key, tr, en),
  };
  const labels = { key: keyLabel, status: statusLabel };
  it.each<[keyof typeof labels, keyof typeof languages, string, string]>([
    // English keeps the keys' own words with underscores as spaces.
    ["key", "en", "dine_in", "dine in"],
    ["key", "en", "cash", "cash"],
    ["key", "tr", "dine_in", "Masada"],
    ["key", "tr", "CARD", "Kart"],
    // A platform's name is the same in every language.
    ["key", "tr", "uber_eats", "uber eats"],
    ["status", "tr", "Pending", "Bekliyor"],
    ["status", "tr", "out_for_delivery", "out for delivery"],
  ])("the %s label in %s reads %s as %s", (label, language, key, shown) => {
    expect(labels[label](languages[language], key)).toBe(shown);
  });
});
