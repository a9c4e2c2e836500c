// @vitest-environment node
import { afterEach, describe, expect, it } from "vitest";
import { setTransportForTests } from "../../clients/cloud/backendRequest";
import type { TransportRequest } from "../../clients/cloud/transport";
import { en } from "../../i18n/dictionaries/en";
import { translate } from "../../i18n/translate";
import type { AppOrder } from "../../services/orders/mapCloudOrder";
import { loadBranch } from "./headOfficeApi";
import {
  branchFigures,
  branchList,
  isOpenAt,
  readingNotes,
  totals,
  type BranchFigures,
  type BranchRef,
} from "./headOfficeRules";
import { londonDays, startOfLondonDay } from "./londonDay";

const t = (key: string, values?: Record<string, string | number>) => translate(key, en, en, values);

describe("London days", () => {
  it.each([
    ["a winter day", "2026-01-15", "2026-01-15T00:00:00.000Z"],
    ["the spring-forward Sunday (still GMT at UTC midnight)", "2026-03-29", "2026-03-29T00:00:00.000Z"],
    ["the day after it", "2026-03-30", "2026-03-29T23:00:00.000Z"],
    ["a summer day", "2026-07-01", "2026-06-30T23:00:00.000Z"],
    ["the fall-back Sunday (still BST at UTC midnight)", "2026-10-25", "2026-10-24T23:00:00.000Z"],
    ["the day after it", "2026-10-26", "2026-10-26T00:00:00.000Z"],
  ])("%s: %s starts at %s", (_, date, start) => {
    expect(startOfLondonDay(date).toISOString()).toBe(start);
  });

  it("takes today's London date, not the UTC date, shortly after London midnight in summer", () => {
    const days = londonDays(new Date("2026-07-01T23:30:00Z"));
    expect(days.today).toBe("2026-07-02");
    expect(days.startOfToday.toISOString()).toBe("2026-07-01T23:00:00.000Z");
    expect(days.startOfTomorrow.toISOString()).toBe("2026-07-02T23:00:00.000Z");
    expect(days.startOfWeek.toISOString()).toBe("2026-06-25T23:00:00.000Z");
  });
});

describe("isOpenAt", () => {
  // 2026-12-16 is a Wednesday (3); London is on GMT, so UTC is London time.
  const at = (time: string) => new Date("2026-12-16T" + time + ":00Z");
  const days = (entry: Record<string, unknown>) => ({ days: [{ dayOfWeek: 3, ...entry }] });
  it.each([
    ["no hours at all", undefined, "12:00", null],
    ["plain hours, inside", { open: "11:00", close: "23:00" }, "12:00", true],
    ["plain hours, at closing", { open: "11:00", close: "23:00" }, "23:00", false],
    ["plain hours, empty texts", { open: "", close: "" }, "12:00", null],
    ["plain hours, one not a time", { open: "11:00", close: "late" }, "12:00", null],
    ["22:00 to 02:00 at 01:30", { open: "22:00", close: "02:00" }, "01:30", true],
    ["22:00 to 02:00 at 03:00", { open: "22:00", close: "02:00" }, "03:00", false],
    ["open equals close is all day", { open: "09:00", close: "09:00" }, "04:00", true],
    [
      "a day entry, closed",
      days({ closed: true, periods: [{ open: "09:00", close: "17:00" }] }),
      "12:00",
      false,
    ],
    ["a day entry without periods", days({ periods: [] }), "12:00", false],
    [
      "a day entry, second period",
      days({
        periods: [
          { open: "08:00", close: "10:00" },
          { open: "12:00", close: "14:00" },
        ],
      }),
      "13:00",
      true,
    ],
    [
      "no entry for today",
      { days: [{ dayOfWeek: 1, periods: [{ open: "00:00", close: "00:00" }] }] },
      "12:00",
      null,
    ],
  ])("%s", (_, hours, time, expected) => {
    expect(isOpenAt(hours, at(time))).toBe(expected);
  });

  it("goes by London's time in summer", () => {
    // 10:30 UTC is 11:30 in London.
    expect(isOpenAt({ open: "11:00", close: "12:00" }, new Date("2026-07-01T10:30:00Z"))).toBe(true);
  });
});

const NOW = new Date("2026-12-16T15:00:00Z");
const DAYS = londonDays(NOW);
const branch = (id: string, name = id): BranchRef => ({ tenantId: id, name, isMain: false });
const order = (id: string, total: number, status = "Pending", createdAt = "2026-12-16T12:00:00Z"): AppOrder =>
  ({ id, order_number: id, items: [], status, total_amount: total, created_at: createdAt }) as AppOrder;

function figures(id: string, sales: number, extra: Partial<BranchFigures> = {}): BranchFigures {
  const base = branchFigures(
    branch(id),
    { orders: [order(id + "-1", sales)], week: null, today: null, settings: null, shifts: null },
    DAYS,
    NOW,
  );
  return { ...base, ...extra };
}

describe("branch figures", () => {
  it("counts today's orders only, a cancelled one in neither orders nor sales", () => {
    const orders = [
      order("a", 12.5),
      order("b", 30, "cancelled"),
      order("c", 7.25, "CANCELLED"),
      order("d", 4, "Ready", "2026-12-15T23:59:00Z"),
      order("e", 10.1, "Served", "2026-12-16T00:00:00Z"),
    ];
    const result = branchFigures(
      branch("b1"),
      { orders, week: null, today: null, settings: null, shifts: null },
      DAYS,
      NOW,
    );
    expect(result.orders.map((o) => o.id)).toEqual(["a", "e"]);
    expect(result).toMatchObject({ todayOrders: 2, todaySales: 22.6, failed: false });
  });

  it("reads the week, staff and shifts answers", () => {
    const result = branchFigures(
      branch("b1"),
      {
        orders: [],
        week: { totalRevenue: 812.4, topProducts: [{ name: "Margherita", quantity: 40, revenue: 380 }] },
        today: { topStaff: [{ staffId: "s1", name: "Ana", role: "Cashier", orders: 3, revenue: 41 }] },
        settings: { operatingHours: { open: "11:00", close: "23:00" } },
        shifts: [
          {
            staff_name: "Ana",
            role: "Cashier",
            start_time: "09:00:00",
            end_time: "17:30",
            status: "in_progress",
          },
        ],
      },
      DAYS,
      NOW,
    );
    expect(result).toMatchObject({
      weekSales: 812.4,
      isOpen: true,
      topProducts: [{ name: "Margherita", quantity: 40, revenue: 380 }],
      staffToday: [{ name: "Ana", orders: 3 }],
      shifts: [{ staffName: "Ana", start: "09:00", end: "17:30", status: "in_progress" }],
    });
  });

  it("lists the head office itself as the main restaurant while there is no other branch", () => {
    expect(branchList("hq", ["hq"], { hq: "Harbour Group" })).toEqual([
      { tenantId: "hq", name: "Harbour Group", isMain: true },
    ]);
    expect(branchList("hq", ["hq", "b1", "b2"], { b1: "Clifton" })).toEqual([
      { tenantId: "b1", name: "Clifton", isMain: false },
      { tenantId: "b2", name: "b2", isMain: false },
    ]);
  });
});

describe("reading and sums", () => {
  it.each([
    [
      "strongest and quietest",
      [figures("Clifton", 300), figures("Quay", 120)],
      ["Clifton is the strongest branch today, £300.00.", "Quay is the quietest, £120.00."],
    ],
    [
      "level sales",
      [figures("Clifton", 150), figures("Quay", 150)],
      ["Clifton is the strongest branch today, £150.00.", "Today's sales are level across the branches."],
    ],
    ["one branch", [figures("Clifton", 1234.5)], ["Clifton is the strongest branch today, £1,234.50."]],
    [
      "a closed branch",
      [figures("Clifton", 90), figures("Quay", 20, { isOpen: false })],
      [
        "Clifton is the strongest branch today, £90.00.",
        "Quay is the quietest, £20.00.",
        "Quay is marked closed.",
      ],
    ],
    [
      "a branch that did not load is not the quietest",
      [
        figures("Clifton", 90),
        figures("Quay", 60),
        figures("Dock", 0, { failed: true, todaySales: 0, todayOrders: 0 }),
      ],
      ["Clifton is the strongest branch today, £90.00.", "Quay is the quietest, £60.00."],
    ],
  ])("%s", (_, branches, notes) => {
    expect(readingNotes(branches, t)).toEqual(notes);
  });

  it("leaves a branch that did not load out of the sums", () => {
    const failed = branchFigures(
      branch("Dock"),
      { orders: null, week: null, today: null, settings: null, shifts: null },
      DAYS,
      NOW,
    );
    expect(failed).toMatchObject({ failed: true, todayOrders: 0 });
    expect(totals([figures("Clifton", 90), failed])).toEqual({ sales: 90, orders: 1 });
  });
});

describe("loading a branch", () => {
  let requests: TransportRequest[] = [];
  afterEach(() => setTransportForTests(null));

  function serve(answer: (path: string) => { status: number; body?: unknown }) {
    requests = [];
    setTransportForTests(async (request) => {
      requests.push(request);
      const url = new URL(request.url);
      const { status, body } = answer(url.pathname + url.search);
      return { status, statusText: "", text: body === undefined ? "" : JSON.stringify(body) };
    });
  }

  // 230 of today's orders, newest first, one a minute back from 14:59, then yesterday's.
  const busyDay = Array.from({ length: 260 }, (_, i) => ({
    id: "o" + i,
    orderNumber: "W" + i,
    status: "Served",
    total: 2,
    createdAt: new Date(Date.parse("2026-12-16T14:59:00Z") - i * 3.5 * 60000).toISOString(),
  }));

  function ordersPage(path: string) {
    const url = new URL(path, "http://x");
    const cursor = url.searchParams.get("cursor");
    const limit = Number(url.searchParams.get("limit"));
    const start = cursor ? busyDay.findIndex((o) => o.createdAt + "|" + o.id === cursor) + 1 : 0;
    const items = busyDay.slice(start, start + limit);
    const last = items[items.length - 1];
    return {
      items,
      nextCursor: start + limit < busyDay.length && last ? last.createdAt + "|" + last.id : null,
    };
  }

  it("pages back through a busy day, asks every call with the branch's tenant, and survives a failing /settings", async () => {
    serve((path) => {
      if (path.startsWith("/api/orders?")) return { status: 200, body: ordersPage(path) };
      if (path.startsWith("/api/settings")) return { status: 500, body: { error: "boom" } };
      if (path.startsWith("/api/analytics/summary")) return { status: 200, body: { totalRevenue: 99 } };
      return { status: 200, body: [] };
    });
    const result = await loadBranch(branch("b 1", "Clifton"), NOW);
    const todays = busyDay.filter((o) => o.createdAt >= "2026-12-16T00:00:00.000Z").length;
    expect(todays).toBeGreaterThan(200);
    expect(result).toMatchObject({
      todayOrders: todays,
      todaySales: todays * 2,
      isOpen: null,
      weekSales: 99,
      failed: false,
    });
    for (const r of requests) {
      expect(r.url).toContain("tenantId=b%201");
      expect(r.headers["X-Tenant-Id"]).toBe("b 1");
    }
    const week = requests.map((r) => new URL(r.url)).find((u) => u.pathname.endsWith("/analytics/summary"));
    expect(week?.searchParams.get("to")).toBe("2026-12-17T00:00:00.000Z");
    const shifts = requests.map((r) => new URL(r.url)).find((u) => u.pathname.endsWith("/staff/shifts"));
    expect(shifts?.searchParams.get("date")).toBe("2026-12-16");
  });

  it("marks a branch whose orders cannot be read", async () => {
    serve((path) => (path.startsWith("/api/orders") ? { status: 503 } : { status: 200, body: {} }));
    expect(await loadBranch(branch("b1"), NOW)).toMatchObject({ failed: true, todayOrders: 0 });
  });
});
