// Calendar-date ranges as the order lists and the growth figures use them.
// Dates are written YYYY-MM-DD and read as local calendar days, so two dates
// compare correctly as plain text.

/** A range of calendar days, both bounds included. */
export interface DateRange {
  from: string;
  to: string;
}

/** A range whose bounds may be missing; a missing bound leaves that side open. */
export interface OpenDateRange {
  from?: string | null;
  to?: string | null;
}

const DATE_PATTERN = /^(\d{4})-(\d{2})-(\d{2})$/;

function pad(n: number, width = 2): string {
  return String(n).padStart(width, "0");
}

function formatLocalDate(d: Date): string {
  return pad(d.getFullYear(), 4) + "-" + pad(d.getMonth() + 1) + "-" + pad(d.getDate());
}

/** The local midnight of a YYYY-MM-DD date that names a real calendar day, else null. */
function parseDate(text: unknown): Date | null {
  if (typeof text !== "string") return null;
  const m = DATE_PATTERN.exec(text);
  if (!m) return null;
  const [y, mo, d] = [Number(m[1]), Number(m[2]), Number(m[3])];
  const date = new Date(y, mo - 1, d);
  // 2026-02-30 rolls over into March: not a date.
  if (date.getFullYear() !== y || date.getMonth() !== mo - 1 || date.getDate() !== d) return null;
  return date;
}

/** True for a YYYY-MM-DD text naming a real calendar day. */
export function isDateText(text: unknown): text is string {
  return parseDate(text) !== null;
}

/**
 * The settings' growth exclusion range (`growthStatsExclude` {from, to}), used
 * only when both bounds are dates and `to` is not before `from`; else null.
 */
export function growthExclusionRange(settings: unknown): DateRange | null {
  if (settings === null || typeof settings !== "object") return null;
  const record = settings as Record<string, unknown>;
  const raw = record.growthStatsExclude ?? record.growth_stats_exclude;
  if (raw === null || typeof raw !== "object") return null;
  const { from, to } = raw as Record<string, unknown>;
  if (!isDateText(from) || !isDateText(to) || to < from) return null;
  return { from, to };
}

/** The local calendar date `days` later (negative: earlier); "" for a date that is not one. */
export function addDaysToDate(date: string, days: number): string {
  const d = parseDate(date);
  if (!d || !Number.isFinite(days)) return "";
  return formatLocalDate(new Date(d.getFullYear(), d.getMonth(), d.getDate() + Math.trunc(days)));
}

/** Today's date in the time zone; in local time when the zone is not a valid one. */
export function todayInTimeZone(zone: string | null | undefined, now: Date = new Date()): string {
  if (zone) {
    try {
      const parts = new Intl.DateTimeFormat("en-CA", {
        timeZone: zone,
        year: "numeric",
        month: "2-digit",
        day: "2-digit",
      }).formatToParts(now);
      const part = (type: string) => parts.find((p) => p.type === type)?.value ?? "";
      const text = part("year") + "-" + part("month") + "-" + part("day");
      if (isDateText(text)) return text;
    } catch {
      // An unknown zone name: fall back to the station's own clock.
    }
  }
  return formatLocalDate(now);
}

/** "today", "last_7_days", or (anything else) the last 30 days, ending today. */
export function presetDateRange(preset: string, today: string): DateRange {
  if (preset === "today") return { from: today, to: today };
  if (preset === "last_7_days") return { from: addDaysToDate(today, -6), to: today };
  return { from: addDaysToDate(today, -29), to: today };
}

/**
 * The parts of [from, to] outside the exclusion: none when `to` is before
 * `from`, the whole range when the exclusion is absent or does not overlap,
 * else the non-empty parts before and after it.
 */
export function rangeMinusExclusion(from: string, to: string, exclusion: DateRange | null): DateRange[] {
  if (to < from) return [];
  if (!exclusion || exclusion.to < from || exclusion.from > to) return [{ from, to }];
  const parts: DateRange[] = [];
  const beforeEnd = addDaysToDate(exclusion.from, -1);
  if (beforeEnd !== "" && from <= beforeEnd) parts.push({ from, to: beforeEnd });
  const afterStart = addDaysToDate(exclusion.to, 1);
  if (afterStart !== "" && afterStart <= to) parts.push({ from: afterStart, to });
  return parts;
}

/** The local calendar date of a time stamp (text, milliseconds or Date); "" when it is not a time. */
export function localDateOf(time: unknown): string {
  if (time === null || time === undefined || time === "") return "";
  if (typeof time !== "string" && typeof time !== "number" && !(time instanceof Date)) return "";
  const d = time instanceof Date ? time : new Date(time);
  return Number.isNaN(d.getTime()) ? "" : formatLocalDate(d);
}

/** True when the time stamp's local date lies within the range, bounds included. */
export function isInDateRange(time: unknown, range: OpenDateRange): boolean {
  const day = localDateOf(time);
  if (day === "") return false;
  if (range.from && day < range.from) return false;
  if (range.to && day > range.to) return false;
  return true;
}
