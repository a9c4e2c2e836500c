// Head-office days are calendar days of Europe/London, whatever the station's
// own time zone: a day starts at London midnight.
import { addDaysToDate, todayInTimeZone } from "../../lib/dates/dateRange";

const LONDON = "Europe/London";

const wallClock = new Intl.DateTimeFormat("en-GB", {
  timeZone: LONDON,
  hourCycle: "h23",
  year: "numeric",
  month: "2-digit",
  day: "2-digit",
  hour: "2-digit",
  minute: "2-digit",
  second: "2-digit",
  weekday: "short",
});

const WEEKDAYS = ["Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"];

interface LondonClock {
  year: number;
  month: number;
  day: number;
  hour: number;
  minute: number;
  second: number;
  weekday: number;
}

function londonClock(at: Date): LondonClock {
  const parts: Record<string, string> = {};
  for (const part of wallClock.formatToParts(at)) parts[part.type] = part.value;
  return {
    year: Number(parts.year),
    month: Number(parts.month),
    day: Number(parts.day),
    hour: Number(parts.hour),
    minute: Number(parts.minute),
    second: Number(parts.second),
    weekday: WEEKDAYS.indexOf(parts.weekday ?? ""),
  };
}

/** London's offset from UTC at that moment, in minutes (0 in winter, 60 in summer). */
export function londonOffsetMinutes(at: Date): number {
  const c = londonClock(at);
  const asUtc = Date.UTC(c.year, c.month - 1, c.day, c.hour, c.minute, c.second);
  return Math.round((asUtc - Math.floor(at.getTime() / 1000) * 1000) / 60000);
}

/** The start of a London day: that date's UTC midnight less London's offset at that moment. */
export function startOfLondonDay(date: string): Date {
  const [y, m, d] = date.split("-").map(Number);
  const utcMidnight = new Date(Date.UTC(y, m - 1, d));
  return new Date(utcMidnight.getTime() - londonOffsetMinutes(utcMidnight) * 60000);
}

/** The London minute of the day and weekday (Sunday = 0) of a moment. */
export function londonTimeOfDay(at: Date): { minutes: number; weekday: number } {
  const c = londonClock(at);
  return { minutes: c.hour * 60 + c.minute, weekday: c.weekday };
}

export interface LondonDays {
  /** Today's London date, YYYY-MM-DD. */
  today: string;
  startOfToday: Date;
  startOfTomorrow: Date;
  /** The start of the day six days ago: the first of the last seven days. */
  startOfWeek: Date;
}

export function londonDays(now: Date): LondonDays {
  const today = todayInTimeZone(LONDON, now);
  return {
    today,
    startOfToday: startOfLondonDay(today),
    startOfTomorrow: startOfLondonDay(addDaysToDate(today, 1)),
    startOfWeek: startOfLondonDay(addDaysToDate(today, -6)),
  };
}
