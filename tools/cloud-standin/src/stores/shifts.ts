// Staff shifts: their dates from the stand-in's start and their length in hours.
import type { JsonObject } from "../json.js";

function localDate(at: number): string {
  const day = new Date(at);
  const pad = (n: number) => String(n).padStart(2, "0");
  return day.getFullYear() + "-" + pad(day.getMonth() + 1) + "-" + pad(day.getDate());
}

export function minutes(time: unknown): number | null {
  const match = typeof time === "string" ? /^(\d{2}):(\d{2})$/.exec(time) : null;
  return match && Number(match[1]) < 24 && Number(match[2]) < 60 ? Number(match[1]) * 60 + Number(match[2]) : null;
}

/** Hours of a shift; one that ends before it starts runs past midnight. */
export function durationHours(shift: JsonObject): number {
  const from = minutes(shift.startTime) ?? 0;
  const to = minutes(shift.endTime) ?? 0;
  return Math.round(((to < from ? to + 1440 : to) - from) / 6) / 10;
}

/** A fixture shift on the day `dayOffset` days from the stand-in's start. */
export function fixtureShift(shift: JsonObject, dayOffset: number, startedAt: number): JsonObject {
  const record: JsonObject = { ...shift, date: localDate(startedAt + dayOffset * 86_400_000) };
  return { ...record, durationHours: durationHours(record) };
}
