// The floor's rules, shared by every screen that shows tables: which orders
// keep a table busy, when a reservation holds its table, and what a table
// card shows.
import { numberOf, textOf } from "../../lib/jsonValues";
import type { ReservationRecord, TableRecord, TableStatus } from "./records";

/** The order fields the table rules read (the page's order records). */
export interface TableOrderFields {
  table_number?: unknown;
  status?: unknown;
  payment_completed_at?: unknown;
  payment_received?: unknown;
  created_at?: unknown;
}

const ACTIVE_STATUSES = new Set(["pending", "preparing", "ready", "served"]);
const FINAL_RESERVATION_STATUSES = new Set(["cancelled", "checkedin", "completed", "noshow"]);

export const RESERVATION_LOCK_MS = 60 * 60 * 1000;
export const RESERVATION_HOLD_MS = 2 * 60 * 60 * 1000;

export function isPaidOrder(order: TableOrderFields): boolean {
  const completed = order.payment_completed_at;
  return (
    (completed !== undefined && completed !== null && completed !== "") || order.payment_received === true
  );
}

/** An order that keeps the table busy: its table, still open and not paid. */
export function isActiveOrderOf(order: TableOrderFields, tableNumber: number): boolean {
  const table = numberOf(order.table_number);
  if (table === undefined || table !== tableNumber) return false;
  const status = textOf(order.status).toLowerCase();
  return ACTIVE_STATUSES.has(status) && !isPaidOrder(order);
}

function createdMs(order: TableOrderFields): number {
  const ms = Date.parse(textOf(order.created_at));
  return Number.isFinite(ms) ? ms : 0;
}

/** The table's active orders, newest first. */
export function activeOrdersOf<T extends TableOrderFields>(orders: readonly T[], tableNumber: number): T[] {
  return orders.filter((o) => isActiveOrderOf(o, tableNumber)).sort((a, b) => createdMs(b) - createdMs(a));
}

export function isFinalReservation(reservation: Pick<ReservationRecord, "status">): boolean {
  return FINAL_RESERVATION_STATUSES.has(reservation.status.toLowerCase());
}

/** The reservation's start in local time, or null when its date or time cannot be read. */
export function reservationStart(
  reservation: Pick<ReservationRecord, "reservation_date" | "reservation_time">,
): Date | null {
  const date = reservation.reservation_date.slice(0, 10);
  let time = reservation.reservation_time.slice(0, 8);
  if (time === "") time = "12:00";
  if (time.length === 5) time += ":00";
  const d = /^(\d{4})-(\d{2})-(\d{2})$/.exec(date);
  const t = /^(\d{2}):(\d{2}):(\d{2})$/.exec(time);
  if (!d || !t) return null;
  const [y, mo, day, h, mi, s] = [d[1], d[2], d[3], t[1], t[2], t[3]].map(Number);
  if (mo < 1 || mo > 12 || day < 1 || day > 31 || h > 23 || mi > 59 || s > 59) return null;
  const start = new Date(y, mo - 1, day, h, mi, s);
  return start.getDate() === day ? start : null;
}

export type ReservationPhase = "past" | "locked" | "upcoming" | "none";

export function reservationPhase(reservation: ReservationRecord, now: Date = new Date()): ReservationPhase {
  if (isFinalReservation(reservation)) return "past";
  const start = reservationStart(reservation);
  if (!start) return "none";
  const t = now.getTime();
  if (t >= start.getTime() + RESERVATION_HOLD_MS) return "past";
  if (t >= start.getTime() - RESERVATION_LOCK_MS) return "locked";
  return "upcoming";
}

/** The table's coming reservation: not final, not past, earliest start first. */
export function nextReservationOf(
  reservations: readonly ReservationRecord[],
  tableNumber: number,
  now: Date = new Date(),
): { reservation: ReservationRecord; phase: "locked" | "upcoming"; start: Date } | null {
  let best: { reservation: ReservationRecord; phase: "locked" | "upcoming"; start: Date } | null = null;
  for (const reservation of reservations) {
    if (reservation.table_number !== tableNumber) continue;
    const phase = reservationPhase(reservation, now);
    const start = reservationStart(reservation);
    if ((phase !== "locked" && phase !== "upcoming") || !start) continue;
    if (!best || start.getTime() < best.start.getTime()) best = { reservation, phase, start };
  }
  return best;
}

/** What a table card shows: cleaning, then a held reservation, then open orders, then its own status. */
export function displayedTableState(
  table: Pick<TableRecord, "status">,
  activeOrderCount: number,
  next: { phase: "locked" | "upcoming" } | null,
): TableStatus {
  if (table.status === "Cleaning") return "Cleaning";
  if (next?.phase === "locked") return "Reserved";
  if (activeOrderCount > 0) return "Occupied";
  return table.status ?? "Available";
}

function pad(n: number): string {
  return String(n).padStart(2, "0");
}

/** A local date and time as "YYYY-MM-DD HH:MM". */
export function formatLocalDateTime(d: Date): string {
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())} ${pad(d.getHours())}:${pad(d.getMinutes())}`;
}

/** The local date "YYYY-MM-DD" and time "HH:MM:SS" of a moment. */
export function localDateAndTime(d: Date): { date: string; time: string } {
  return {
    date: `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`,
    time: `${pad(d.getHours())}:${pad(d.getMinutes())}:${pad(d.getSeconds())}`,
  };
}

/** The nearest half hour, seconds cleared (a quarter past rounds up). */
export function roundToHalfHour(d: Date): Date {
  const out = new Date(d.getTime());
  out.setSeconds(0, 0);
  out.setMinutes(Math.round(out.getMinutes() / 30) * 30);
  return out;
}

/** Time at a table: "1h 5m" from an hour, "5m" from a minute, else "40s". */
export function formatOccupiedTime(since: Date, now: Date = new Date()): string {
  const seconds = Math.max(0, Math.floor((now.getTime() - since.getTime()) / 1000));
  if (seconds >= 3600) return `${Math.floor(seconds / 3600)}h ${Math.floor((seconds % 3600) / 60)}m`;
  if (seconds >= 60) return `${Math.floor(seconds / 60)}m`;
  return `${seconds}s`;
}

/** The lowest positive table number not in use. */
export function lowestFreeTableNumber(tables: readonly Pick<TableRecord, "table_number">[]): number {
  const used = new Set(tables.map((t) => t.table_number));
  let n = 1;
  while (used.has(n)) n++;
  return n;
}

export function clampCapacity(value: unknown): number {
  const n = numberOf(value);
  if (n === undefined) return 4;
  return Math.min(50, Math.max(1, Math.round(n)));
}
