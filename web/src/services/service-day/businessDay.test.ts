// @vitest-environment node
import { describe, expect, it } from "vitest";
import { getBusinessDayWindow, getFulfilment, isInBusinessDay, isOpenNow } from "./businessDay";

const LONDON = "Europe/London";
const at = (iso: string) => new Date(iso);
const reset = (resetTime: string, resetOffset = 0) => ({ enabled: true, resetTime, resetOffset });

describe("getBusinessDayWindow", () => {
  it.each([
    // [rule, zone, moment, start, end]
    [
      "off, winter",
      { enabled: false },
      LONDON,
      "2026-01-15T12:00:00Z",
      "2026-01-15T00:00:00Z",
      "2026-01-16T00:00:00Z",
    ],
    [
      "off, summer (BST)",
      { enabled: false },
      LONDON,
      "2026-07-15T12:00:00Z",
      "2026-07-14T23:00:00Z",
      "2026-07-15T23:00:00Z",
    ],
    [
      "02:00 before reset",
      reset("02:00"),
      LONDON,
      "2026-01-15T01:30:00Z",
      "2026-01-14T02:00:00Z",
      "2026-01-15T02:00:00Z",
    ],
    [
      "02:00 after reset",
      reset("02:00"),
      LONDON,
      "2026-01-15T02:30:00Z",
      "2026-01-15T02:00:00Z",
      "2026-01-16T02:00:00Z",
    ],
    // Clocks go forward at 01:00 UTC on 29 March 2026: the day is 23 hours.
    [
      "spring-forward Sunday",
      reset("02:00"),
      LONDON,
      "2026-03-29T12:00:00Z",
      "2026-03-29T01:00:00Z",
      "2026-03-30T01:00:00Z",
    ],
    [
      "day before spring-forward",
      reset("00:00"),
      LONDON,
      "2026-03-28T12:00:00Z",
      "2026-03-28T00:00:00Z",
      "2026-03-29T00:00:00Z",
    ],
    // Clocks go back at 01:00 UTC on 25 October 2026: the day is 25 hours.
    [
      "fall-back Sunday",
      reset("00:00"),
      LONDON,
      "2026-10-25T12:00:00Z",
      "2026-10-24T23:00:00Z",
      "2026-10-26T00:00:00Z",
    ],
    // 23:00 plus 120 minutes wraps to 01:00 rather than lying past midnight.
    [
      "23:00 + 120 wraps to 01:00",
      reset("23:00", 120),
      LONDON,
      "2026-01-15T12:00:00Z",
      "2026-01-15T01:00:00Z",
      "2026-01-16T01:00:00Z",
    ],
    [
      "23:00 + 120 just before 01:00",
      reset("23:00", 120),
      LONDON,
      "2026-01-15T00:59:00Z",
      "2026-01-14T01:00:00Z",
      "2026-01-15T01:00:00Z",
    ],
    [
      "other zone",
      reset("04:00"),
      "America/New_York",
      "2026-01-15T08:00:00Z",
      "2026-01-14T09:00:00Z",
      "2026-01-15T09:00:00Z",
    ],
    [
      "absent reset time counts as midnight",
      { enabled: true },
      LONDON,
      "2026-01-15T12:00:00Z",
      "2026-01-15T00:00:00Z",
      "2026-01-16T00:00:00Z",
    ],
  ])("%s", (_name, rule, zone, moment, start, end) => {
    const w = getBusinessDayWindow(rule, zone, at(moment));
    expect([w.start.toISOString(), w.end.toISOString()]).toEqual([
      at(start).toISOString(),
      at(end).toISOString(),
    ]);
  });
});

describe("isInBusinessDay", () => {
  it.each([
    [
      "01:30 order, seen at 01:45: still the previous day's",
      "2026-01-15T01:30:00Z",
      "2026-01-15T01:45:00Z",
      true,
    ],
    [
      "01:30 order, seen after the 02:00 reset: hidden",
      "2026-01-15T01:30:00Z",
      "2026-01-15T02:05:00Z",
      false,
    ],
    [
      "order at the reset instant belongs to the new day",
      "2026-01-15T02:00:00Z",
      "2026-01-15T02:05:00Z",
      true,
    ],
    ["no creation time counts as inside", null, "2026-01-15T02:05:00Z", true],
    ["unreadable time counts as outside", "not a date", "2026-01-15T02:05:00Z", false],
  ])("%s", (_name, createdAt, now, inside) => {
    expect(isInBusinessDay(createdAt, reset("02:00"), LONDON, at(now))).toBe(inside);
  });

  it("with the wrapped reset minute, a current order stays visible", () => {
    expect(
      isInBusinessDay("2026-01-15T11:00:00Z", reset("23:00", 120), LONDON, at("2026-01-15T12:00:00Z")),
    ).toBe(true);
  });
});

describe("isOpenNow", () => {
  it.each([
    ["22:00", "02:00", "2026-01-15T23:30:00Z", true],
    ["22:00", "02:00", "2026-01-15T01:59:00Z", true],
    ["22:00", "02:00", "2026-01-15T02:00:00Z", false],
    ["22:00", "02:00", "2026-01-15T21:59:00Z", false],
    ["09:00", "17:00", "2026-07-15T08:30:00Z", true], // 09:30 BST
    ["09:00", "17:00", "2026-07-15T16:00:00Z", false], // 17:00 BST
    ["10:00", "10:00", "2026-01-15T03:00:00Z", true],
    ["", "17:00", "2026-01-15T03:00:00Z", true],
  ])("open %s close %s at %s → %s", (open, close, now, expected) => {
    expect(isOpenNow(open, close, LONDON, at(now))).toBe(expected);
  });
});

describe("getFulfilment", () => {
  it.each([
    [{ order_type: "Takeaway" }, "collection"],
    [{ order_type: "pickup", customer_address: "1 High St" }, "collection"],
    [{ order_type: "online" }, "delivery"],
    [{ order_type: "dine_in", customer: { address: "1 High St" } }, "delivery"],
    [{ order_type: "dine_in", customer_address: "N/A" }, "other"],
    [{ customer: { address: "" }, customer_address: "2 Low Rd" }, "delivery"],
    [{}, "other"],
  ])("%j → %s", (order, expected) => {
    expect(getFulfilment(order)).toBe(expected);
  });
});
