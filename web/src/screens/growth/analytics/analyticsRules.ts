// The sales analytics' rules: the periods as local [start, end) times, the
// summary read leniently and merged across the parts around the excluded
// days, the Z report's lines and receipt, and the order archive's CSV.
import { quotedCsv } from "../../../services/files/csv";
import { addDaysToDate, localDateOf, type DateRange } from "../../../lib/dates/dateRange";
import { translateKnown, valueKey } from "../../../i18n/translateKnown";
import { round2 } from "../../../lib/round2";

export const ANALYTICS_PERIODS = ["today", "yesterday", "week", "month", "custom"] as const;
export type AnalyticsPeriod = (typeof ANALYTICS_PERIODS)[number];

/** Embedded under the growth overview, the panel follows the overview's preset. */
export function periodForGrowthPreset(preset: string): AnalyticsPeriod {
  if (preset === "last_7_days") return "week";
  if (preset === "last_30_days" || preset === "custom") return "month";
  return "today";
}

export interface TimeRange {
  start: Date;
  end: Date;
}

function midnight(date: string): Date {
  const [y, m, d] = date.split("-").map(Number);
  return new Date(y, m - 1, d);
}

/** Local midnight of the first day to the midnight after the last. */
export function dayRangeTimes(range: DateRange): TimeRange {
  return { start: midnight(range.from), end: midnight(addDaysToDate(range.to, 1)) };
}

/** The calendar days of a period, both ends included; custom dates default to today. */
export function periodDays(
  period: string,
  now: Date = new Date(),
  custom: Partial<DateRange> = {},
): DateRange {
  const today = localDateOf(now);
  if (period === "yesterday") return { from: addDaysToDate(today, -1), to: addDaysToDate(today, -1) };
  if (period === "week") return { from: addDaysToDate(today, -6), to: today };
  if (period === "month") return { from: addDaysToDate(today, -29), to: today };
  if (period === "custom") return { from: custom.from || today, to: custom.to || today };
  return { from: today, to: today };
}

export interface KeyFigures {
  key: string;
  orders: number;
  revenue: number;
}

export interface StaffFigures {
  staffId: string;
  name: string;
  role: string;
  orders: number;
  revenue: number;
  averageOrderValue: number;
  efficiencyScore: number;
}

export interface SalesSummary {
  from: string;
  to: string;
  totalOrders: number;
  completedOrders: number;
  cancelledOrders: number;
  totalRevenue: number;
  averageOrderValue: number;
  dailySales: { date: string; orders: number; revenue: number }[];
  topProducts: { name: string; quantity: number; revenue: number }[];
  bySource: KeyFigures[];
  byOrderType: KeyFigures[];
  byPayment: KeyFigures[];
  peakHours: { hour: number; orders: number }[];
  topStaff: StaffFigures[];
  staffPerformance: StaffFigures[];
  staffStats: { totalOrders: number; totalSales: number; staffCount: number; averageEfficiency: number };
  orders: unknown[];
}

type Raw = Record<string, unknown>;
const obj = (v: unknown): Raw => (v !== null && typeof v === "object" && !Array.isArray(v) ? (v as Raw) : {});
const get = (raw: Raw, camel: string): unknown =>
  raw[camel] !== undefined ? raw[camel] : raw[camel.replace(/[A-Z]/g, (c) => "_" + c.toLowerCase())];
const num = (raw: Raw, key: string): number => {
  const n = Number(get(raw, key));
  return Number.isFinite(n) ? n : 0;
};
const str = (raw: Raw, key: string): string => {
  const v = get(raw, key);
  return v === null || v === undefined ? "" : String(v);
};
const rows = (raw: Raw, key: string): Raw[] => {
  const v = get(raw, key);
  return Array.isArray(v) ? v.map(obj) : [];
};

function keyRows(raw: Raw, key: string): KeyFigures[] {
  return rows(raw, key).map((r) => ({
    key: str(r, "key") || str(r, "name") || str(r, "source"),
    orders: num(r, "orders"),
    revenue: num(r, "revenue"),
  }));
}

function staffRows(list: Raw[]): StaffFigures[] {
  return list.map((r) => ({
    staffId: str(r, "staffId") || str(r, "id"),
    name: str(r, "name"),
    role: str(r, "role"),
    orders: num(r, "orders"),
    revenue: num(r, "revenue"),
    averageOrderValue: num(r, "averageOrderValue"),
    efficiencyScore: num(r, "efficiencyScore"),
  }));
}

export function normaliseSummary(answer: unknown): SalesSummary {
  const raw = obj(answer);
  const top = staffRows(rows(raw, "topStaff"));
  const performance = staffRows(rows(raw, "staffPerformance"));
  const stats = obj(get(raw, "staffStats"));
  const orders = get(raw, "orders");
  return {
    from: str(raw, "from"),
    to: str(raw, "to"),
    totalOrders: num(raw, "totalOrders"),
    completedOrders: num(raw, "completedOrders"),
    cancelledOrders: num(raw, "cancelledOrders"),
    totalRevenue: num(raw, "totalRevenue"),
    averageOrderValue: num(raw, "averageOrderValue"),
    dailySales: rows(raw, "dailySales").map((r) => ({
      date: str(r, "date"),
      orders: num(r, "orders"),
      revenue: num(r, "revenue"),
    })),
    topProducts: rows(raw, "topProducts").map((r) => ({
      name: str(r, "name"),
      quantity: num(r, "quantity"),
      revenue: num(r, "revenue"),
    })),
    bySource: keyRows(raw, "bySource"),
    byOrderType: keyRows(raw, "byOrderType"),
    byPayment: keyRows(raw, "byPayment"),
    peakHours: rows(raw, "peakHours").map((r) => ({ hour: num(r, "hour"), orders: num(r, "orders") })),
    // Either staff list stands in for the other when only one is sent.
    topStaff: top.length ? top : performance,
    staffPerformance: performance.length ? performance : top,
    staffStats: {
      totalOrders: num(stats, "totalOrders"),
      totalSales: num(stats, "totalSales"),
      staffCount: num(stats, "staffCount"),
      averageEfficiency: num(stats, "averageEfficiency"),
    },
    orders: Array.isArray(orders) ? orders : [],
  };
}

export function emptySummary(range: TimeRange): SalesSummary {
  return { ...normaliseSummary({}), from: range.start.toISOString(), to: range.end.toISOString() };
}

function sumBy<T>(items: T[], id: (item: T) => string, add: (into: T, item: T) => void): T[] {
  const map = new Map<string, T>();
  for (const item of items) {
    const key = id(item);
    const into = map.get(key);
    if (into) add(into, item);
    else map.set(key, { ...item });
  }
  return [...map.values()];
}

function mergeStaff(list: StaffFigures[]): StaffFigures[] {
  return sumBy(
    list,
    (s) => (s.staffId ? "id:" + s.staffId : "name:" + s.name),
    (into, s) => {
      into.orders += s.orders;
      into.revenue = round2(into.revenue + s.revenue);
      into.efficiencyScore = Math.max(into.efficiencyScore, s.efficiencyScore);
    },
  ).map((s) => ({ ...s, averageOrderValue: s.orders ? round2(s.revenue / s.orders) : 0 }));
}

const addOrders = (into: KeyFigures, k: KeyFigures) => {
  into.orders += k.orders;
};
const addOrdersAndRevenue = (into: KeyFigures, k: KeyFigures) => {
  into.orders += k.orders;
  into.revenue = round2(into.revenue + k.revenue);
};

/** Several parts' summaries as one period's. */
export function mergeSummaries(parts: SalesSummary[]): SalesSummary {
  if (parts.length === 1) return parts[0];
  const total = (pick: (s: SalesSummary) => number) => parts.reduce((sum, p) => sum + pick(p), 0);
  const revenue = round2(total((p) => p.totalRevenue));
  const orders = total((p) => p.totalOrders);
  const staff = mergeStaff(parts.flatMap((p) => p.staffPerformance));
  const efficiency = staff.length
    ? Math.round(staff.reduce((s, r) => s + r.efficiencyScore, 0) / staff.length)
    : 0;
  return {
    from: parts[0].from,
    to: parts[parts.length - 1].to,
    totalOrders: orders,
    completedOrders: total((p) => p.completedOrders),
    cancelledOrders: total((p) => p.cancelledOrders),
    totalRevenue: revenue,
    averageOrderValue: orders ? round2(revenue / orders) : 0,
    dailySales: sumBy(
      parts.flatMap((p) => p.dailySales),
      (d) => d.date,
      (into, d) => {
        into.orders += d.orders;
        into.revenue = round2(into.revenue + d.revenue);
      },
    ),
    topProducts: sumBy(
      parts.flatMap((p) => p.topProducts),
      (p) => p.name,
      (into, p) => {
        into.quantity += p.quantity;
        into.revenue = round2(into.revenue + p.revenue);
      },
    )
      .sort((a, b) => b.quantity - a.quantity)
      .slice(0, 10),
    bySource: sumBy(
      parts.flatMap((p) => p.bySource),
      (k) => k.key,
      addOrders,
    ),
    byOrderType: sumBy(
      parts.flatMap((p) => p.byOrderType),
      (k) => k.key,
      addOrders,
    ),
    byPayment: sumBy(
      parts.flatMap((p) => p.byPayment),
      (k) => k.key,
      addOrdersAndRevenue,
    ),
    peakHours: sumBy(
      parts.flatMap((p) => p.peakHours),
      (h) => String(h.hour),
      (into, h) => {
        into.orders += h.orders;
      },
    ),
    topStaff: [...staff].sort((a, b) => b.revenue - a.revenue),
    staffPerformance: staff,
    staffStats: {
      totalOrders: staff.reduce((s, r) => s + r.orders, 0),
      totalSales: round2(staff.reduce((s, r) => s + r.revenue, 0)),
      staffCount: staff.length,
      averageEfficiency: efficiency,
    },
    orders: parts.flatMap((p) => p.orders),
  };
}

/** "HH:00 – HH:59" for an hour of the day. */
export function hourSpan(hour: number): string {
  const hh = String(hour).padStart(2, "0");
  return hh + ":00 – " + hh + ":59";
}

/** The revenue of the payment rows whose key is cash or card, ignoring case. */
export function cashAndCard(summary: SalesSummary): { cash: number; card: number } {
  const of = (key: string) =>
    round2(summary.byPayment.filter((p) => p.key.toLowerCase() === key).reduce((s, p) => s + p.revenue, 0));
  return { cash: of("cash"), card: of("card") };
}

export const Z_SECTIONS = ["totals", "cashCard", "bestsellers", "channels", "busiestHours", "staff"] as const;
export type ZSection = (typeof Z_SECTIONS)[number];
export const DEFAULT_Z_SECTIONS: Record<ZSection, boolean> = {
  totals: true,
  cashCard: true,
  bestsellers: false,
  channels: false,
  busiestHours: false,
  staff: false,
};

export interface ZLine {
  name: string;
  price: number;
  quantity: 1;
  notes: "";
}

const line = (name: string, price: number): ZLine => ({ name, price, quantity: 1, notes: "" });

/** The Z report's item lines from the chosen sections, in their fixed order. */
export function zReportLines(summary: SalesSummary, chosen: Record<ZSection, boolean>): ZLine[] {
  const lines: ZLine[] = [];
  if (chosen.totals) lines.push(line("Orders: " + summary.completedOrders, summary.totalRevenue));
  if (chosen.cashCard) for (const p of summary.byPayment) lines.push(line(p.key, p.revenue));
  if (chosen.bestsellers)
    for (const p of summary.topProducts.slice(0, 8)) lines.push(line(p.name + " x" + p.quantity, p.revenue));
  if (chosen.channels) for (const c of summary.bySource) lines.push(line(c.key + ": " + c.orders, 0));
  if (chosen.busiestHours)
    for (const h of summary.peakHours)
      lines.push(line(String(h.hour).padStart(2, "0") + ":00  " + h.orders, 0));
  if (chosen.staff)
    for (const s of summary.topStaff.slice(0, 8)) lines.push(line(s.name + " (" + s.orders + ")", s.revenue));
  return lines;
}

/** The receipt that carries the Z report; null when no section gives a line. */
export function zReportReceipt(
  summary: SalesSummary,
  chosen: Record<ZSection, boolean>,
  now: Date = new Date(),
): Record<string, unknown> | null {
  const items = zReportLines(summary, chosen);
  if (items.length === 0) return null;
  const { cash, card } = cashAndCard(summary);
  return {
    id: "report-" + now.getTime(),
    order_number: "Z-" + localDateOf(now),
    date: now.toISOString(),
    items,
    subtotal: summary.totalRevenue,
    total: summary.totalRevenue,
    payment_method: "cash £" + cash.toFixed(2) + " / card £" + card.toFixed(2),
    banner: "Z REPORT",
    template: "POS",
    source: "pos",
  };
}

export const ARCHIVE_CSV_HEADER = [
  "Order #",
  "Date",
  "Type",
  "Source",
  "Table",
  "Customer",
  "Payment",
  "Status",
  "Total",
];

export function archiveFileName(from: string, to: string): string {
  return "sales-archive-" + (from || "recent") + "_" + (to || from || "recent") + ".csv";
}

export function archiveCsv(orders: readonly Record<string, unknown>[]): string {
  const rowsOut = orders.map((o) => [
    archiveNumber(o),
    o.created_at ?? o.createdAt ?? "",
    o.order_type ?? o.orderType ?? "",
    o.source ?? "",
    o.table_number ?? o.tableNumber ?? "",
    o.customer_name ?? o.customerName ?? "",
    o.payment_method ?? o.paymentMethod ?? "",
    o.status ?? "",
    archiveTotal(o).toFixed(2),
  ]);
  return quotedCsv([ARCHIVE_CSV_HEADER, ...rowsOut]);
}

/** Keys such as "dine_in" read as "dine in". */
export function barLabel(key: string): string {
  return key.replace(/_/g, " ");
}

/**
 * An order type, payment or channel key in the interface language; keys the
 * dictionaries do not know (a platform's name, say) read as `barLabel` does.
 */
export function keyLabel(t: (key: string) => string, key: string): string {
  return key === "" ? "" : translateKnown(t, ["analytics.keys." + valueKey(key)], barLabel(key));
}

/** An order's status in the interface language, else as `barLabel` reads it. */
export function statusLabel(t: (key: string) => string, status: string): string {
  return status === "" ? "" : translateKnown(t, ["kitchen.status." + valueKey(status)], barLabel(status));
}

/** A bar's share of the largest value, in percent; 0 when nothing is above 0. */
export function barPercent(value: number, largest: number): number {
  return largest > 0 ? Math.max(0, Math.min(100, (value / largest) * 100)) : 0;
}

/** What the staff section needs from the staff list. */
export interface StaffListEntry {
  id: string;
  name: string;
  role: string;
  status?: string;
  rating: number;
}

export const TEAM_ROLES = ["manager", "chef", "waiter", "cashier", "delivery"] as const;

export interface StaffRow extends StaffFigures {
  /** From the staff list, by id, else by name ignoring case; null when not listed. */
  rating: number | null;
}

export interface StaffOverview {
  totalOrders: number;
  totalSales: number;
  averageRating: number;
  averageEfficiency: number;
  topPerformers: StaffFigures[];
  totalStaff: number;
  activeStaff: number;
  roleCounts: { role: (typeof TEAM_ROLES)[number]; count: number }[];
  rows: StaffRow[];
  topRated: StaffListEntry[];
}

const round1 = (n: number) => Math.round(n * 10) / 10;

/** The staff section's figures: the summary's staff rows beside the staff list. */
export function staffOverview(summary: SalesSummary, staffList: readonly StaffListEntry[]): StaffOverview {
  const byId = new Map(staffList.map((s) => [s.id, s]));
  const byName = new Map(staffList.map((s) => [s.name.trim().toLowerCase(), s]));
  const listed = (row: StaffFigures) =>
    (row.staffId ? byId.get(row.staffId) : undefined) ?? byName.get(row.name.trim().toLowerCase());
  const ratings = staffList.map((s) => s.rating).filter((r) => Number.isFinite(r));
  return {
    totalOrders: summary.staffStats.totalOrders,
    totalSales: summary.staffStats.totalSales,
    averageRating: ratings.length ? round1(ratings.reduce((a, b) => a + b, 0) / ratings.length) : 0,
    averageEfficiency: summary.staffStats.averageEfficiency,
    topPerformers: [...summary.staffPerformance]
      .sort((a, b) => b.efficiencyScore - a.efficiencyScore)
      .slice(0, 5),
    totalStaff: staffList.length,
    activeStaff: staffList.filter((s) => !s.status || s.status === "active").length,
    roleCounts: TEAM_ROLES.map((role) => ({
      role,
      count: staffList.filter((s) => s.role.toLowerCase() === role).length,
    })),
    rows: summary.staffPerformance.map((row) => ({
      ...row,
      averageOrderValue: row.averageOrderValue || (row.orders ? round2(row.revenue / row.orders) : 0),
      rating: listed(row)?.rating ?? null,
    })),
    topRated: [...staffList].sort((a, b) => b.rating - a.rating).slice(0, 8),
  };
}

/** The archive's figures for a range: sales of the orders not cancelled, and the counts. */
export function archiveFigures(orders: readonly Record<string, unknown>[]): {
  sales: number;
  count: number;
  cancelled: number;
} {
  const cancelled = orders.filter((o) => String(o.status ?? "").toLowerCase() === "cancelled");
  const sales = orders
    .filter((o) => String(o.status ?? "").toLowerCase() !== "cancelled")
    .reduce((sum, o) => sum + archiveTotal(o), 0);
  return { sales: round2(sales), count: orders.length, cancelled: cancelled.length };
}

/** An archived order's total, whichever key the cloud used; 0 when it is no number. */
export function archiveTotal(order: Record<string, unknown>): number {
  return Number(order.total ?? order.total_amount ?? order.totalAmount ?? 0) || 0;
}

/** The archive table's number column: the order number, else the id's first 8 characters. */
export function archiveNumber(order: Record<string, unknown>): string {
  const number = order.order_number ?? order.orderNumber;
  return number !== undefined && number !== null && number !== ""
    ? String(number)
    : String(order.id ?? "").slice(0, 8);
}
