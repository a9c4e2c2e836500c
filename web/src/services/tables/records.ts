// The cloud's table and reservation records, read from either key form
// (camelCase or snake_case), and the reservation's written form.
import { firstOf, isObject, numberOf, textOf, type JsonObject } from "../../lib/jsonValues";

export type TableStatus = "Available" | "Occupied" | "Reserved" | "Cleaning";
export const TABLE_STATUSES: readonly TableStatus[] = ["Available", "Occupied", "Reserved", "Cleaning"];

export interface TableRecord {
  id: string;
  tenant_id: string | null;
  table_number: number;
  name: string | null;
  capacity: number;
  status: TableStatus;
  zone: string | null;
  current_order_id: string | null;
  occupied_since: string | null;
  created_at: string | null;
  updated_at: string | null;
}

export interface ReservationRecord {
  id: string;
  tenant_id: string | null;
  table_number: number | null;
  customer_name: string;
  customer_phone: string | null;
  customer_email: string | null;
  reservation_date: string;
  reservation_time: string;
  party_size: number;
  guests: number;
  status: string;
  notes: string | null;
  source: string;
  created_at: string | null;
  deposit_paid: boolean;
  deposit_amount: number | null;
  stripe_session_id: string | null;
  lock_notified: boolean;
}

/** The value under the snake_case key, else under the camelCase one. */
function field(raw: JsonObject, snake: string): unknown {
  const camel = snake.replace(/_([a-z])/g, (_, c: string) => c.toUpperCase());
  return firstOf(raw[snake], raw[camel]);
}

function textOrNull(value: unknown): string | null {
  return value === undefined || value === null ? null : textOf(value);
}

function statusOf(value: unknown): TableStatus {
  const text = textOf(value).toLowerCase();
  return TABLE_STATUSES.find((s) => s.toLowerCase() === text) ?? "Available";
}

export function mapTable(raw: unknown): TableRecord {
  const t = isObject(raw) ? raw : {};
  return {
    id: textOf(t.id),
    tenant_id: textOrNull(field(t, "tenant_id")),
    table_number: numberOf(field(t, "table_number")) ?? 0,
    name: textOrNull(t.name),
    capacity: numberOf(t.capacity) ?? 4,
    status: statusOf(t.status),
    zone: textOrNull(t.zone),
    current_order_id: textOrNull(field(t, "current_order_id")),
    occupied_since: textOrNull(field(t, "occupied_since")),
    created_at: textOrNull(field(t, "created_at")),
    updated_at: textOrNull(field(t, "updated_at")),
  };
}

export function mapReservation(raw: unknown): ReservationRecord {
  const r = isObject(raw) ? raw : {};
  const party = numberOf(firstOf(field(r, "party_size"), r.guests)) ?? 2;
  const table = numberOf(field(r, "table_number"));
  return {
    id: textOf(r.id),
    tenant_id: textOrNull(field(r, "tenant_id")),
    table_number: table ?? null,
    customer_name: textOf(field(r, "customer_name")),
    customer_phone: textOrNull(field(r, "customer_phone")),
    customer_email: textOrNull(field(r, "customer_email")),
    reservation_date: textOf(field(r, "reservation_date")),
    reservation_time: textOf(field(r, "reservation_time")),
    party_size: party,
    guests: party,
    status: textOf(r.status) || "Pending",
    notes: textOrNull(r.notes),
    source: textOf(r.source) || "desktop",
    created_at: textOrNull(field(r, "created_at")),
    deposit_paid: field(r, "deposit_paid") === true,
    deposit_amount: numberOf(field(r, "deposit_amount")) ?? null,
    stripe_session_id: textOrNull(field(r, "stripe_session_id")),
    lock_notified: field(r, "lock_notified") === true,
  };
}

function numberOrNull(value: unknown): number | null {
  return numberOf(value) ?? null;
}

/** Each written field with how it is read from a page record (either key form). */
const WRITTEN: readonly [string, (r: JsonObject) => unknown][] = [
  ["customerName", (r) => field(r, "customer_name")],
  ["customerPhone", (r) => field(r, "customer_phone")],
  ["customerEmail", (r) => field(r, "customer_email")],
  ["reservationDate", (r) => firstOf(field(r, "reservation_date"), r.date)],
  ["reservationTime", (r) => firstOf(field(r, "reservation_time"), r.time)],
  ["partySize", (r) => numberOf(firstOf(r.party_size, r.partySize, r.guests)) ?? 2],
  ["tableNumber", (r) => numberOrNull(field(r, "table_number"))],
  ["notes", (r) => r.notes],
  ["status", (r) => r.status],
  ["source", (r) => r.source],
  ["depositAmount", (r) => numberOrNull(field(r, "deposit_amount"))],
  ["depositPaid", (r) => field(r, "deposit_paid")],
];

/** The keys of the page record that feed each written field. */
const SOURCE_KEYS: Record<string, readonly string[]> = {
  customerName: ["customer_name", "customerName"],
  customerPhone: ["customer_phone", "customerPhone"],
  customerEmail: ["customer_email", "customerEmail"],
  reservationDate: ["reservation_date", "reservationDate", "date"],
  reservationTime: ["reservation_time", "reservationTime", "time"],
  partySize: ["party_size", "partySize", "guests"],
  tableNumber: ["table_number", "tableNumber"],
  notes: ["notes"],
  status: ["status"],
  source: ["source"],
  depositAmount: ["deposit_amount", "depositAmount"],
  depositPaid: ["deposit_paid", "depositPaid"],
};

/** A whole reservation in its written form; absent texts are sent as null. */
export function reservationWriteBody(reservation: JsonObject): JsonObject {
  const body: JsonObject = {};
  for (const [key, read] of WRITTEN) {
    const value = read(reservation);
    body[key] = value === undefined ? null : value;
  }
  return body;
}

/** Only the given fields, in their written form: what a reservation update carries. */
export function reservationChangesBody(changes: JsonObject): JsonObject {
  const full = reservationWriteBody(changes);
  const body: JsonObject = {};
  for (const [key, sources] of Object.entries(SOURCE_KEYS))
    if (sources.some((s) => changes[s] !== undefined)) body[key] = full[key];
  return body;
}
