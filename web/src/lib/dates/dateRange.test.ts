// @vitest-environment node
// Local dates are read in the restaurant's zone; London has a daylight-saving
// shift, which is where a day boundary goes wrong.
process.env.TZ = "Europe/London";

import { describe, expect, it } from "vitest";
import {
  addDaysToDate,
  growthExclusionRange,
  isInDateRange,
  localDateOf,
  presetDateRange,
  rangeMinusExclusion,
  todayInTimeZone,
} from "./dateRange";

describe("growthExclusionRange", () => {
  it.each([
    [
      { growthStatsExclude: { from: "2026-03-01", to: "2026-03-05" } },
      { from: "2026-03-01", to: "2026-03-05" },
    ],
    [
      { growthStatsExclude: { from: "2026-03-05", to: "2026-03-05" } },
      { from: "2026-03-05", to: "2026-03-05" },
    ],
    [{ growthStatsExclude: { from: "2026-03-06", to: "2026-03-05" } }, null],
    [{ growthStatsExclude: { from: "2026-03-01" } }, null],
    [{ growthStatsExclude: { from: "2026-3-1", to: "2026-03-05" } }, null],
    [{ growthStatsExclude: { from: "2026-02-30", to: "2026-03-05" } }, null],
    [{ growthStatsExclude: null }, null],
    [{}, null],
    [null, null],
  ])("%j → %j", (settings, expected) => {
    expect(growthExclusionRange(settings)).toEqual(expected);
  });
});

describe("addDaysToDate", () => {
  it.each([
    ["2026-03-28", 1, "2026-03-29"], // into summer time
    ["2026-10-25", 1, "2026-10-26"], // out of it
    ["2026-03-01", -1, "2026-02-28"],
    ["2028-02-28", 1, "2028-02-29"],
    ["2026-12-31", 1, "2027-01-01"],
    ["2026-01-15", -29, "2025-12-17"],
    ["2026-01-15", 0, "2026-01-15"],
    ["not a date", 1, ""],
  ])("%s %+d → %s", (date, days, expected) => {
    expect(addDaysToDate(date, days)).toBe(expected);
  });
});

describe("todayInTimeZone", () => {
  // 23:30 UTC on 30 June: already 1 July in London (summer time) and Istanbul.
  const now = new Date("2026-06-30T23:30:00Z");
  it.each([
    ["UTC", "2026-06-30"],
    ["Europe/Istanbul", "2026-07-01"],
    ["America/New_York", "2026-06-30"],
    ["Not/AZone", "2026-07-01"], // local (London) time
    ["", "2026-07-01"],
  ])("%s → %s", (zone, expected) => {
    expect(todayInTimeZone(zone, now)).toBe(expected);
  });
});

describe("presetDateRange", () => {
  it.each([
    ["today", { from: "2026-03-02", to: "2026-03-02" }],
    ["last_7_days", { from: "2026-02-24", to: "2026-03-02" }],
    ["last_30_days", { from: "2026-02-01", to: "2026-03-02" }],
    ["anything", { from: "2026-02-01", to: "2026-03-02" }],
  ])("%s", (preset, expected) => {
    expect(presetDateRange(preset, "2026-03-02")).toEqual(expected);
  });
});

describe("rangeMinusExclusion", () => {
  const ex = { from: "2026-03-10", to: "2026-03-12" };
  it.each([
    ["reversed range", "2026-03-05", "2026-03-01", ex, []],
    ["no exclusion", "2026-03-01", "2026-03-31", null, [{ from: "2026-03-01", to: "2026-03-31" }]],
    ["before it", "2026-03-01", "2026-03-09", ex, [{ from: "2026-03-01", to: "2026-03-09" }]],
    ["after it", "2026-03-13", "2026-03-20", ex, [{ from: "2026-03-13", to: "2026-03-20" }]],
    [
      "around it",
      "2026-03-01",
      "2026-03-31",
      ex,
      [
        { from: "2026-03-01", to: "2026-03-09" },
        { from: "2026-03-13", to: "2026-03-31" },
      ],
    ],
    ["starting inside it", "2026-03-11", "2026-03-15", ex, [{ from: "2026-03-13", to: "2026-03-15" }]],
    ["ending on its first day", "2026-03-01", "2026-03-10", ex, [{ from: "2026-03-01", to: "2026-03-09" }]],
    ["wholly inside it", "2026-03-10", "2026-03-12", ex, []],
  ])("%s", (_name, from, to, exclusion, expected) => {
    expect(rangeMinusExclusion(from, to, exclusion)).toEqual(expected);
  });
});

describe("localDateOf and isInDateRange", () => {
  it.each([
    ["2026-01-15T23:30:00Z", "2026-01-15"], // winter: London is UTC
    ["2026-06-30T23:30:00Z", "2026-07-01"], // summer: an hour ahead
    ["2026-06-30T23:30:00+01:00", "2026-06-30"],
    [Date.UTC(2026, 5, 30, 23, 30), "2026-07-01"],
    ["yesterday", ""],
    ["", ""],
    [null, ""],
    [{}, ""],
  ])("localDateOf(%j) → %s", (time, expected) => {
    expect(localDateOf(time)).toBe(expected);
  });

  it.each([
    ["2026-06-30T23:30:00Z", { from: "2026-07-01", to: "2026-07-01" }, true],
    ["2026-06-30T22:59:00Z", { from: "2026-07-01", to: "2026-07-31" }, false],
    ["2026-07-31T22:59:00Z", { from: "2026-07-01", to: "2026-07-31" }, true],
    ["2026-07-31T23:00:00Z", { from: "2026-07-01", to: "2026-07-31" }, false],
    ["2026-07-31T23:00:00Z", { from: "2026-07-01" }, true],
    ["2026-06-01T10:00:00Z", { to: "2026-07-01" }, true],
    ["not a time", {}, false],
  ])("isInDateRange(%s, %j) → %s", (time, range, expected) => {
    expect(isInDateRange(time, range)).toBe(expected);
  });
});
