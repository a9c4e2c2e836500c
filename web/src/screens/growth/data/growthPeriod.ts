// The growth presets, counted in the restaurant's own time zone.
import { presetDateRange, todayInTimeZone, type DateRange } from "../../../lib/dates/dateRange";

export const GROWTH_PRESETS = ["today", "last_7_days", "last_30_days"] as const;
export type GrowthPreset = (typeof GROWTH_PRESETS)[number];
export const DEFAULT_GROWTH_PRESET: GrowthPreset = "last_7_days";

/** The settings' `timezone`, else `timeZone`, else London. */
export function restaurantTimeZone(settings: unknown): string {
  const record = (settings ?? {}) as Record<string, unknown>;
  for (const key of ["timezone", "timeZone"]) {
    const value = record[key];
    if (typeof value === "string" && value.trim() !== "") return value.trim();
  }
  return "Europe/London";
}

export function growthPresetRange(preset: string, settings: unknown, now: Date = new Date()): DateRange {
  return presetDateRange(preset, todayInTimeZone(restaurantTimeZone(settings), now));
}
