// The restaurant's business day, opening hours and fulfilment: small pure
// rules that the kitchen, the board, the till and the online orders share.
// All wall-clock reading goes through Intl, so any IANA zone works, DST
// included.

export interface DailyResetRule {
  enabled?: boolean;
  resetTime?: string;
  resetOffset?: number;
}

export interface BusinessDayWindow {
  start: Date;
  end: Date;
}

export const DEFAULT_TIME_ZONE = "Europe/London";
const MINUTES_PER_DAY = 24 * 60;

interface WallClock {
  year: number;
  month: number;
  day: number;
  hour: number;
  minute: number;
  second: number;
}

const formatters = new Map<string, Intl.DateTimeFormat>();

function formatterFor(timeZone: string): Intl.DateTimeFormat {
  let f = formatters.get(timeZone);
  if (!f) {
    f = new Intl.DateTimeFormat("en-GB", {
      timeZone,
      calendar: "gregory",
      hourCycle: "h23",
      year: "numeric",
      month: "2-digit",
      day: "2-digit",
      hour: "2-digit",
      minute: "2-digit",
      second: "2-digit",
    });
    formatters.set(timeZone, f);
  }
  return f;
}

function wallClock(moment: Date, timeZone: string): WallClock {
  const parts: Record<string, number> = {};
  for (const p of formatterFor(timeZone).formatToParts(moment)) {
    if (p.type !== "literal") parts[p.type] = Number(p.value);
  }
  return {
    year: parts.year,
    month: parts.month,
    day: parts.day,
    hour: parts.hour % 24,
    minute: parts.minute,
    second: parts.second,
  };
}

function asUtcMs(w: WallClock): number {
  return Date.UTC(w.year, w.month - 1, w.day, w.hour, w.minute, w.second);
}

/** The instant at which the zone's clock shows the given wall time (three correction passes). */
export function zonedTimeToInstant(w: WallClock, timeZone: string): Date {
  const wanted = asUtcMs(w);
  let guess = wanted;
  for (let i = 0; i < 3; i += 1) {
    guess += wanted - asUtcMs(wallClock(new Date(guess), timeZone));
  }
  return new Date(guess);
}

/** Minutes of "HH:MM"; missing or unreadable parts count 0. */
function minutesOfTime(text: string | undefined): number {
  const [h, m] = (text ?? "00:00").split(":");
  const hours = Number.parseInt(h ?? "", 10);
  const minutes = Number.parseInt(m ?? "", 10);
  return (Number.isFinite(hours) ? hours : 0) * 60 + (Number.isFinite(minutes) ? minutes : 0);
}

function addDays(w: WallClock, days: number): WallClock {
  const d = new Date(Date.UTC(w.year, w.month - 1, w.day + days));
  return { ...w, year: d.getUTCFullYear(), month: d.getUTCMonth() + 1, day: d.getUTCDate() };
}

export function getBusinessDayWindow(
  dailyReset: DailyResetRule | null | undefined,
  timeZone: string = DEFAULT_TIME_ZONE,
  moment: Date = new Date(),
): BusinessDayWindow {
  const zone = timeZone || DEFAULT_TIME_ZONE;
  const now = wallClock(moment, zone);
  if (!dailyReset?.enabled) {
    const midnight = { ...now, hour: 0, minute: 0, second: 0 };
    return { start: zonedTimeToInstant(midnight, zone), end: zonedTimeToInstant(addDays(midnight, 1), zone) };
  }
  // The reset minute wraps within the day: 23:00 plus 120 minutes is 01:00.
  const raw = minutesOfTime(dailyReset.resetTime) + (Number(dailyReset.resetOffset) || 0);
  const reset = ((raw % MINUTES_PER_DAY) + MINUTES_PER_DAY) % MINUTES_PER_DAY;
  const minuteOfDay = now.hour * 60 + now.minute;
  const businessDate = addDays(now, minuteOfDay < reset ? -1 : 0);
  const startWall = { ...businessDate, hour: Math.floor(reset / 60), minute: reset % 60, second: 0 };
  return { start: zonedTimeToInstant(startWall, zone), end: zonedTimeToInstant(addDays(startWall, 1), zone) };
}

/** Whether an order created at `createdAt` belongs to the moment's business day. */
export function isInBusinessDay(
  createdAt: string | number | Date | null | undefined,
  dailyReset: DailyResetRule | null | undefined,
  timeZone: string = DEFAULT_TIME_ZONE,
  moment: Date = new Date(),
): boolean {
  if (createdAt === null || createdAt === undefined || createdAt === "") return true;
  const at = new Date(createdAt).getTime();
  if (!Number.isFinite(at)) return false;
  const { start, end } = getBusinessDayWindow(dailyReset, timeZone, moment);
  return at >= start.getTime() && at < end.getTime();
}

/** Opening-hours test; a window past midnight (22:00–02:00) is open on both sides of it. */
export function isOpenNow(
  open: string | null | undefined,
  close: string | null | undefined,
  timeZone: string = DEFAULT_TIME_ZONE,
  moment: Date = new Date(),
): boolean {
  if (!open || !close) return true;
  const o = minutesOfTime(open);
  const c = minutesOfTime(close);
  if (o === c) return true;
  const w = wallClock(moment, timeZone || DEFAULT_TIME_ZONE);
  const now = w.hour * 60 + w.minute;
  return c > o ? o <= now && now < c : now >= o || now < c;
}

export type Fulfilment = "collection" | "delivery" | "other";

export interface FulfilmentSource {
  order_type?: string | null;
  customer?: { address?: string | null } | null;
  customer_address?: string | null;
}

export function getFulfilment(order: FulfilmentSource): Fulfilment {
  const type = String(order.order_type ?? "").toLowerCase();
  if (type === "takeaway" || type === "collection" || type === "pickup") return "collection";
  if (type === "delivery" || type === "online") return "delivery";
  const address = order.customer?.address || order.customer_address;
  return address && address !== "N/A" ? "delivery" : "other";
}
