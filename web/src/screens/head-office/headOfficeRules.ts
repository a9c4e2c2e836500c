// The head office's pure rules: the branch list, the cloud records, a
// branch's figures for today, whether it is open now, and the reading.
import type { AppOrder } from "../../services/orders/mapCloudOrder";
import { londonTimeOfDay, type LondonDays } from "./londonDay";

export interface BranchRef {
  tenantId: string;
  name: string;
  /** The head office itself, listed while the account has no other branch. */
  isMain: boolean;
}

export interface TodayOrderRow {
  id: string;
  branchId: string;
  branchName: string;
  orderNumber: string;
  customerName: string;
  total: number;
  status: string;
  createdAt: string;
  orderType: string;
}

export interface ProductSales {
  name: string;
  quantity: number;
  revenue: number;
}

export interface StaffSales {
  staffId: string;
  name: string;
  role: string;
  orders: number;
  revenue: number;
}

export interface ShiftRow {
  staffName: string;
  role: string;
  start: string;
  end: string;
  status: string;
}

export interface BranchFigures {
  tenantId: string;
  name: string;
  isMain: boolean;
  todayOrders: number;
  todaySales: number;
  /** true, false, or null when the hours do not tell. */
  isOpen: boolean | null;
  weekSales: number;
  orders: TodayOrderRow[];
  topProducts: ProductSales[];
  staffToday: StaffSales[];
  shifts: ShiftRow[];
  /** Today's orders could not be read: the branch is kept out of the sums and the reading. */
  failed: boolean;
}

type Json = Record<string, unknown>;

function object(value: unknown): Json {
  return value && typeof value === "object" && !Array.isArray(value) ? (value as Json) : {};
}

function list(value: unknown): Json[] {
  return Array.isArray(value) ? value.map(object) : [];
}

function text(...values: unknown[]): string {
  for (const v of values) {
    if (typeof v === "string" && v !== "") return v;
    if (typeof v === "number" && Number.isFinite(v)) return String(v);
  }
  return "";
}

function amount(...values: unknown[]): number {
  for (const v of values) {
    const n = typeof v === "number" ? v : typeof v === "string" && v.trim() !== "" ? Number(v) : NaN;
    if (Number.isFinite(n)) return n;
  }
  return 0;
}

/** The branches other than the head office; none: the head office itself as the main restaurant. */
export function branchList(
  headOfficeId: string,
  availableTenants: readonly string[],
  tenantNames: Readonly<Record<string, string>>,
  mainRestaurantName = "Main restaurant",
): BranchRef[] {
  const others = availableTenants
    .filter((id) => id !== headOfficeId)
    .map((id) => ({ tenantId: id, name: tenantNames[id] || id, isMain: false }));
  if (others.length > 0) return others;
  return [{ tenantId: headOfficeId, name: tenantNames[headOfficeId] || mainRestaurantName, isMain: true }];
}

export function isCancelled(status: unknown): boolean {
  return typeof status === "string" && status.toLowerCase() === "cancelled";
}

function createdAtOf(order: AppOrder): string {
  return text(order.created_at, order.createdAt);
}

/** Today's orders of a branch that count: created within today (London) and not cancelled. */
export function todayOrderRows(
  orders: readonly AppOrder[],
  branch: BranchRef,
  days: LondonDays,
): TodayOrderRow[] {
  const from = days.startOfToday.getTime();
  const to = days.startOfTomorrow.getTime();
  const rows: TodayOrderRow[] = [];
  for (const order of orders) {
    const createdAt = createdAtOf(order);
    const at = Date.parse(createdAt);
    if (!Number.isFinite(at) || at < from || at >= to || isCancelled(order.status)) continue;
    rows.push({
      id: text(order.id),
      branchId: branch.tenantId,
      branchName: branch.name,
      orderNumber: text(order.order_number, order.orderNumber),
      customerName: text(order.customer_name, order.customerName),
      total: amount(order.total_amount, order.totalAmount, order.total),
      status: text(order.status),
      createdAt,
      orderType: text(order.order_type, order.orderType, order.type),
    });
  }
  return rows;
}

export function productSales(value: unknown): ProductSales[] {
  return list(value).map((p) => ({
    name: text(p.name, p.productName, p.product_name),
    quantity: amount(p.quantity),
    revenue: amount(p.revenue),
  }));
}

export function staffSales(summary: unknown): StaffSales[] {
  const answer = object(summary);
  const source = Array.isArray(answer.staffPerformance) ? answer.staffPerformance : answer.topStaff;
  return list(source).map((s) => ({
    staffId: text(s.staffId, s.staff_id),
    name: text(s.name, s.staffName, s.staff_name),
    role: text(s.role),
    orders: amount(s.orders),
    revenue: amount(s.revenue),
  }));
}

/** The hours:minutes part of a shift time ("09:00", "09:00:00" or a time stamp). */
function clockText(value: unknown): string {
  const match = /(?:^|T)(\d{1,2}):(\d{2})/.exec(text(value));
  return match ? match[1].padStart(2, "0") + ":" + match[2] : "";
}

export function shiftRows(value: unknown): ShiftRow[] {
  return list(value).map((s) => ({
    staffName: text(s.staff_name, s.staffName),
    role: text(s.role),
    start: clockText(s.start_time ?? s.startTime),
    end: clockText(s.end_time ?? s.endTime),
    status: text(s.status),
  }));
}

/** Minutes since midnight of an "HH:MM" text, else null. */
export function clockMinutes(value: unknown): number | null {
  if (typeof value !== "string") return null;
  const match = /^(\d{1,2}):(\d{2})$/.exec(value.trim());
  if (!match) return null;
  const hours = Number(match[1]);
  const minutes = Number(match[2]);
  return hours < 24 && minutes < 60 ? hours * 60 + minutes : null;
}

/** Open equal to close is all day; a close before the open runs past midnight. */
function windowContains(open: number, close: number, minute: number): boolean {
  if (open === close) return true;
  if (open < close) return minute >= open && minute < close;
  return minute >= open || minute < close;
}

/** Open now by the settings' operating hours and London's time and weekday; null when they do not tell. */
export function isOpenAt(operatingHours: unknown, now: Date): boolean | null {
  if (!operatingHours || typeof operatingHours !== "object" || Array.isArray(operatingHours)) return null;
  const hours = operatingHours as Json;
  const { minutes, weekday } = londonTimeOfDay(now);
  if (Array.isArray(hours.days) && hours.days.length > 0) {
    const day = list(hours.days).find((d) => Number(d.dayOfWeek) === weekday && d.dayOfWeek !== null);
    if (!day) return null;
    if (day.closed === true) return false;
    const periods = list(day.periods);
    if (periods.length === 0) return false;
    return periods.some((p) => {
      const open = clockMinutes(p.open);
      const close = clockMinutes(p.close);
      return open !== null && close !== null && windowContains(open, close, minutes);
    });
  }
  const open = clockMinutes(hours.open);
  const close = clockMinutes(hours.close);
  if (open === null || close === null) return null;
  return windowContains(open, close, minutes);
}

export interface BranchAnswers {
  /** Null when today's orders could not be read. */
  orders: readonly AppOrder[] | null;
  week: unknown;
  today: unknown;
  settings: unknown;
  shifts: unknown;
}

export function branchFigures(
  branch: BranchRef,
  answers: BranchAnswers,
  days: LondonDays,
  now: Date,
): BranchFigures {
  const rows = answers.orders ? todayOrderRows(answers.orders, branch, days) : [];
  const week = object(answers.week);
  return {
    tenantId: branch.tenantId,
    name: branch.name,
    isMain: branch.isMain,
    todayOrders: rows.length,
    todaySales: Math.round(rows.reduce((sum, row) => sum + row.total, 0) * 100) / 100,
    isOpen: isOpenAt(object(answers.settings).operatingHours, now),
    weekSales: amount(week.totalRevenue),
    orders: rows,
    topProducts: productSales(week.topProducts),
    staffToday: staffSales(answers.today),
    shifts: shiftRows(answers.shifts),
    failed: answers.orders === null,
  };
}

export interface Totals {
  sales: number;
  orders: number;
}

/** Today's sums over the branches whose figures loaded. */
export function totals(branches: readonly BranchFigures[]): Totals {
  const loaded = branches.filter((b) => !b.failed);
  return {
    sales: Math.round(loaded.reduce((sum, b) => sum + b.todaySales, 0) * 100) / 100,
    orders: loaded.reduce((sum, b) => sum + b.todayOrders, 0),
  };
}

/** Every branch's orders of today, newest first. */
export function allTodayOrders(branches: readonly BranchFigures[]): TodayOrderRow[] {
  return branches.flatMap((b) => b.orders).sort((a, b) => Date.parse(b.createdAt) - Date.parse(a.createdAt));
}

/** A bar's width: the share of the largest week, at least 4 %. */
export function barPercent(value: number, largest: number): number {
  if (largest <= 0) return 4;
  return Math.max(4, Math.min(100, (value / largest) * 100));
}

export const money = new Intl.NumberFormat("en-GB", { style: "currency", currency: "GBP" });

export function formatMoney(value: number): string {
  return money.format(value);
}

export type Translate = (key: string, values?: Record<string, string | number>) => string;

/** The reading's notes from today's figures, strongest branch first. */
export function readingNotes(branches: readonly BranchFigures[], t: Translate): string[] {
  const loaded = branches.filter((b) => !b.failed);
  const sorted = [...loaded].sort((a, b) => b.todaySales - a.todaySales);
  const notes: string[] = [];
  const first = sorted[0];
  if (!first) return notes;
  notes.push(t("headOffice.noteStrongest", { name: first.name, amount: formatMoney(first.todaySales) }));
  const last = sorted[sorted.length - 1];
  if (last !== first && last.todaySales !== first.todaySales) {
    notes.push(t("headOffice.noteQuietest", { name: last.name, amount: formatMoney(last.todaySales) }));
  } else if (sorted.length > 1) {
    notes.push(t("headOffice.noteLevel"));
  }
  for (const b of sorted) if (b.isOpen === false) notes.push(t("headOffice.noteClosed", { name: b.name }));
  return notes;
}

/** The message that asks the assistant for its reading. */
export function assistantMessage(accountName: string, notes: readonly string[]): string {
  return (
    "Head office reading for " +
    accountName +
    ". " +
    notes.join(" ") +
    " Reply with a short measurement only. Do not change any data."
  );
}
