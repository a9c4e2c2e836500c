// The settings screen's plain rules: how the shown record is built, which
// fields follow others, number clamps, the location query, postcode areas,
// the receipt preview, the VAT example and the open-now test.
import type { OutcodeSuggestion } from "../../services/geo";
import { vatRateProblem, type InputProblem } from "../../lib/inputRules";
import {
  SETTINGS_SCREEN_DEFAULTS,
  type CompleteRestaurantSettings,
  type RestaurantSettings,
} from "../../services/settings/restaurantSettings";

export const SETTINGS_TABS = ["general", "pos", "terminal", "payments", "notifications", "delivery"] as const;
export type SettingsTab = (typeof SETTINGS_TABS)[number];

export const AUTO_PRINT_CHANNELS = [
  "autoPrintPOS",
  "autoPrintKiosk",
  "autoPrintMobile",
  "autoPrintOnline",
] as const;
export type AutoPrintChannel = (typeof AUTO_PRINT_CHANNELS)[number];

type Stored = Record<string, unknown>;

/** Each channel flag: the loader's value, else `print_settings`'s, else true. */
export function autoPrintFlags(
  loaded: Stored,
  printSettings: Stored | undefined,
): Record<AutoPrintChannel, boolean> {
  const out = {} as Record<AutoPrintChannel, boolean>;
  for (const key of AUTO_PRINT_CHANNELS) {
    const value = typeof loaded[key] === "boolean" ? loaded[key] : printSettings?.[key];
    out[key] = value !== false;
  }
  return out;
}

/** The record the screen shows when it opens: defaults, print flags, mirror, then the loader's record. */
export function openingRecord(
  loaded: RestaurantSettings,
  mirror: Partial<RestaurantSettings> | null,
  printSettings: Stored | undefined,
): CompleteRestaurantSettings {
  const printFlags: Stored = {};
  for (const key of AUTO_PRINT_CHANNELS) printFlags[key] = printSettings?.[key] !== false;
  const merged = { ...SETTINGS_SCREEN_DEFAULTS, ...printFlags, ...mirror, ...loaded };
  return {
    ...merged,
    ...autoPrintFlags(loaded as unknown as Stored, printSettings),
  } as CompleteRestaurantSettings;
}

const PLACEHOLDER_HEADERS = ["Corvella Restaurant", "Corvella"];

/** Whether the receipt header still stands for the name, so a rename carries it along. */
export function headerFollowsName(header: string | undefined, oldName: string | undefined): boolean {
  const text = header ?? "";
  return text === "" || text === (oldName ?? "") || PLACEHOLDER_HEADERS.includes(text);
}

/** The fields written by one edit: the field, and the receipt header when it follows the name. */
export function fieldEdit(record: RestaurantSettings, key: string, value: unknown): Stored {
  const edit: Stored = { [key]: value };
  if (key === "restaurantName" && headerFollowsName(record.receiptHeader, record.restaurantName))
    edit.receiptHeader = value;
  if (key === "terminalProvider" && value === "none") {
    edit.terminalType = "";
    edit.terminalId = "";
  }
  if (key === "teyaCurrency" && typeof value === "string") edit.teyaCurrency = value.toUpperCase();
  if (key === "deliveryCheckArea") edit.deliveryCheckArea = normalisedArea(value);
  return edit;
}

function normalisedArea(value: unknown): unknown {
  if (typeof value !== "object" || value === null) return value;
  const area = value as { postcodes?: unknown; postcodeFilterEnabled?: unknown };
  const postcodes = Array.isArray(area.postcodes)
    ? area.postcodes.map((p) => postcodeEntry(String(p ?? "")))
    : [];
  // Switching the filter off forgets the list, so no stale whitelist comes back with it.
  return { ...area, postcodes: area.postcodeFilterEnabled === false ? [] : postcodes };
}

/** A postcode entry as typed: upper case, trimmed, at most 10 characters. */
export function postcodeEntry(text: string): string {
  return text.toUpperCase().trim().slice(0, 10);
}

/** Print-settings keys that a save of `key` writes, with their values. */
export function printSettingsOf(key: string, value: unknown): Stored | null {
  if ((AUTO_PRINT_CHANNELS as readonly string[]).includes(key)) return { [key]: value };
  if (key === "receiptTitleFontScale" || key === "receiptBodyFontScale") return { [key]: value };
  if (key === "autoPrint") return { autoPrint: value, autoPrintPOS: value, autoPrintReceipts: value };
  return null;
}

/** The e-mail settings after one edit, and the top-level flag that follows them. */
export function emailEdit(record: CompleteRestaurantSettings, key: string, value: unknown): Stored {
  const email: Stored = { ...record.emailSettings, [key]: value };
  const out: Stored = { emailSettings: email };
  if (key === "enabled") out.emailNotifications = value;
  if (key === "smtpUser" && !record.emailSettings.fromEmail) email.fromEmail = value;
  return out;
}

// ---- number fields ----

export interface NumberRule {
  /** What a text that is no number becomes (an emptied field becomes 0). */
  fallback: number;
  clamp?: (n: number) => number;
  /** A value refused with a problem instead of being saved. */
  check?: (n: number) => InputProblem | null;
}

const clampTo = (min: number, max: number, round: boolean) => (n: number) =>
  Math.min(max, Math.max(min, round ? Math.round(n) : n));

export const NUMBER_RULES = {
  posServerPort: { fallback: SETTINGS_SCREEN_DEFAULTS.posServerPort, clamp: clampTo(1024, 65535, true) },
  resetOffset: { fallback: 0, clamp: clampTo(0, 120, true) },
  vatRate: { fallback: 20, check: vatRateProblem },
  smtpPort: { fallback: 587 },
  radius: { fallback: 3, clamp: clampTo(0.5, 30, false) },
} satisfies Record<string, NumberRule>;

// ---- restaurant location ----

function withUk(text: string): string {
  const lower = text.toLowerCase();
  return lower.includes(", uk") || lower.endsWith("uk") ? text : text + ", UK";
}

/** The geocoding query for an address and postcode. */
export function locationQuery(address: string, postcode: string): string {
  const a = address.trim();
  const p = postcode.trim();
  if (p !== "" && !a.toLowerCase().includes(p.toLowerCase())) return a + " " + p + ", UK";
  return withUk(a);
}

/** The query without a trailing ", UK", for the last attempt. */
export function withoutUkSuffix(query: string): string {
  return query.replace(/,?\s*UK\s*$/i, "").trim();
}

// ---- delivery postcode areas ----

export function outcodeKey(code: string): string {
  return code.replace(/\s+/g, "").toUpperCase();
}

export function hasOutcode(postcodes: readonly string[], outcode: string): boolean {
  const key = outcodeKey(outcode);
  return postcodes.some((p) => outcodeKey(p) === key);
}

/** The list with the outcode added, or removed when it is there in any spelling. */
export function toggleOutcode(postcodes: readonly string[], outcode: string): string[] {
  const key = outcodeKey(outcode);
  return hasOutcode(postcodes, outcode)
    ? postcodes.filter((p) => outcodeKey(p) !== key)
    : [...postcodes, outcode];
}

/** The non-empty entries, then every suggested outcode not yet there. */
export function addAllOutcodes(
  postcodes: readonly string[],
  suggested: readonly OutcodeSuggestion[],
): string[] {
  const out = postcodes.filter((p) => p.trim() !== "");
  for (const s of suggested) if (!hasOutcode(out, s.outcode)) out.push(s.outcode);
  return out;
}

// ---- receipt ----

export const RECEIPT_RULE = "=".repeat(28);

/** The monospaced receipt preview, one string per line. */
export function receiptPreviewLines(
  header: string | undefined,
  footer: string | undefined,
  qrMode: string | undefined,
  caption: string | undefined,
): string[] {
  const lines = [
    RECEIPT_RULE,
    header?.trim() || "Restaurant",
    RECEIPT_RULE,
    "Order #1234",
    "1x Example item .... £9.99",
    RECEIPT_RULE,
    "TOTAL .............. £9.99",
    RECEIPT_RULE,
    footer?.trim() || "Thank you!",
  ];
  const mode = qrMode || "off";
  if (mode !== "off") lines.push("", "[ QR: " + mode + " ]", caption ?? "");
  return lines;
}

// ---- VAT ----

export interface VatExample {
  net: string;
  vat: string;
  total: string;
}

export function vatExample(rate: unknown, inclusive: boolean): VatExample {
  const r = typeof rate === "number" && Number.isFinite(rate) && rate !== 0 ? rate : 20;
  if (inclusive) {
    const net = 100 / (1 + r / 100);
    return { net: net.toFixed(2), vat: ((net * r) / 100).toFixed(2), total: "100.00" };
  }
  const vat = (100 * r) / 100;
  return { net: "100.00", vat: vat.toFixed(2), total: (100 + vat).toFixed(2) };
}

// ---- opening hours ----

function minutesOf(hhmm: string): number | null {
  const m = /^(\d{1,2}):(\d{2})$/.exec(hhmm.trim());
  if (!m) return null;
  return Number(m[1]) * 60 + Number(m[2]);
}

export type OpenState = "unset" | "open" | "closed";

/** Open at the given minute of the day; equal times are open all day, a close before the open spans midnight. */
export function openStateAt(open: string, close: string, minute: number): OpenState {
  const from = minutesOf(open);
  const to = minutesOf(close);
  if (from === null || to === null) return "unset";
  if (from === to) return "open";
  const inside = from < to ? minute >= from && minute < to : minute >= from || minute < to;
  return inside ? "open" : "closed";
}

/** The minute of the day at `now` in the time zone (the restaurant's; London when it is unknown). */
export function minuteInZone(now: Date, timeZone: string | undefined): number {
  const format = (zone: string) =>
    new Intl.DateTimeFormat("en-GB", { timeZone: zone, hour: "2-digit", minute: "2-digit", hourCycle: "h23" })
      .formatToParts(now)
      .reduce(
        (acc, part) => {
          if (part.type === "hour") acc.h = Number(part.value);
          if (part.type === "minute") acc.m = Number(part.value);
          return acc;
        },
        { h: 0, m: 0 },
      );
  let parts;
  try {
    parts = format(timeZone || "Europe/London");
  } catch {
    parts = format("Europe/London");
  }
  return parts.h * 60 + parts.m;
}

// ---- Stripe online-payment test ----

export function stripeKeyEntered(record: RestaurantSettings): boolean {
  const key = (record.paymentMethods?.stripe?.secretKey || record.stripeSecretKey || "").trim();
  return key.startsWith("sk_") || key.startsWith("rk_");
}

/** A failed test's message (else "Invalid API key"), and whether to add the hint that an entered key is not saved yet. */
export function stripeFailure(message: string, keyEntered: boolean): { msg: string; saveFirst: boolean } {
  const msg = message || "Invalid API key";
  return { msg, saveFirst: /not configured/i.test(msg) && keyEntered };
}

/** A new LAN station key: 24 random bytes as hex, safe in a URL and easy to compare. */
export function newStationKey(): string {
  const bytes = crypto.getRandomValues(new Uint8Array(24));
  return Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("");
}
