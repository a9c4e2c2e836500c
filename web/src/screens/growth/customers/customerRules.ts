// The customers tab's rules: the last-order text, the permission editor, the
// segment settings checks and the paging of a customer's orders.
import type { Consent, ConsentEvent, CustomerOrder, SegmentSettings } from "../data/customerRecords";

export const SEARCH_MAX_LENGTH = 100;
export const SEARCH_DELAY_MS = 300;
export const EVIDENCE_MIN = 5;
export const EVIDENCE_MAX = 500;

/** A dictionary key and its values, which the screen turns into text. */
export interface Text {
  key: string;
  values?: Record<string, string | number>;
}

export function lastOrderText(days: number | null): Text | null {
  if (days === null) return null;
  if (days <= 0) return { key: "growthCustomers.today" };
  if (days === 1) return { key: "growthCustomers.yesterday" };
  return { key: "growthCustomers.daysAgo", values: { days } };
}

/** "{from}–{to} of {total}" for a 1-based page. */
export function pageRange(page: number, pageSize: number, shown: number, total: number) {
  const from = total === 0 ? 0 : (page - 1) * pageSize + 1;
  return { from, to: Math.min(total, (page - 1) * pageSize + shown), total };
}

/** The orders already shown, then those of the next page that are not among them. */
export function appendOrders(shown: CustomerOrder[], next: CustomerOrder[]): CustomerOrder[] {
  const seen = new Set(shown.map((o) => o.orderId));
  const added = next.filter((o) => !seen.has(o.orderId) && (seen.add(o.orderId), true));
  return [...shown, ...added];
}

// Marketing permissions.

export type ConsentChoice = "granted" | "denied";

/** The guest opted out themselves: only the guest can opt back in. */
export function guestOptedOut(consent: Consent): boolean {
  return consent.status === "denied" && consent.actorType === "customer";
}

export function preselectedChoice(consent: Consent): ConsentChoice {
  return guestOptedOut(consent) || consent.status === "granted" ? "denied" : "granted";
}

/** Who set a status, as a dictionary key; none for "unknown". */
export function consentSetterKey(consent: {
  status: string;
  source: string | null;
  actorType: string | null;
}): string | null {
  if (consent.status === "unknown") return null;
  if (consent.source === "email_unsubscribe") return "growthCustomers.consent.byEmailLink";
  if (consent.actorType === "manager") return "growthCustomers.consent.byStaff";
  if (consent.actorType === "customer") return "growthCustomers.consent.byGuest";
  return null;
}

export function fromAppSettings(consent: { source: string | null }): boolean {
  return consent.source === "consumer_app_preferences";
}

/** The body to send, or the key of the error that blocks it. */
export function consentChange(
  consent: Consent,
  choice: ConsentChoice,
  evidence: string,
): { ok: true; body: { status: ConsentChoice; evidence?: string } } | { ok: false; error: string } {
  const trimmed = evidence.trim();
  if (choice === "granted" && guestOptedOut(consent))
    return { ok: false, error: "growthCustomers.consent.optedOut" };
  if (choice === "granted" && (trimmed.length < EVIDENCE_MIN || trimmed.length > EVIDENCE_MAX))
    return { ok: false, error: "growthCustomers.consent.evidenceNeeded" };
  if (trimmed.length > EVIDENCE_MAX) return { ok: false, error: "growthCustomers.consent.evidenceNeeded" };
  return { ok: true, body: trimmed === "" ? { status: choice } : { status: choice, evidence: trimmed } };
}

const CONSENT_ERRORS: Record<string, string> = {
  consent_evidence_required: "growthCustomers.consent.evidenceNeeded",
  consent_customer_opt_out: "growthCustomers.consent.optedOut",
  consent_push_managed_by_app: "growthCustomers.consent.pushManaged",
};

/** The cloud's error code as a text key; anything else is the general failure. */
export function consentErrorKey(message: string): string {
  return CONSENT_ERRORS[message.trim()] ?? "growthCustomers.consent.saveFailed";
}

/** "<date> · <CHANNEL> · Allowed/Not allowed · <who> — <evidence>", as parts for the screen. */
export function historyParts(event: ConsentEvent) {
  return {
    date: (event.capturedAt ?? event.createdAt ?? "").slice(0, 10),
    channel: event.channel.toUpperCase(),
    allowedKey:
      event.status === "granted" ? "growthCustomers.consent.allowed" : "growthCustomers.consent.notAllowed",
    whoKey: consentSetterKey(event),
    evidence: event.evidence,
  };
}

// Segment settings.

export type SegmentField = Exclude<keyof SegmentSettings, "vipRequiresLoyaltyMember">;
export type SegmentForm = Record<SegmentField, string> & { vipRequiresLoyaltyMember: boolean };
export type SegmentErrors = Partial<Record<SegmentField, string>>;

export const SEGMENT_FIELDS: SegmentField[] = [
  "regularMinOrders",
  "loyalMinOrders",
  "loyalMinSpend",
  "loyalMinDirectOrders",
  "loyalMinTenureDays",
  "vipMinOrders",
  "vipMinSpend",
  "atRiskAfterDays",
  "lostAfterDays",
];
const WHOLE_FIELDS: SegmentField[] = SEGMENT_FIELDS.filter((f) => !f.endsWith("Spend"));

export function segmentForm(settings: SegmentSettings): SegmentForm {
  const form = { vipRequiresLoyaltyMember: settings.vipRequiresLoyaltyMember } as SegmentForm;
  for (const f of SEGMENT_FIELDS) form[f] = String(settings[f]);
  return form;
}

/** A comma counts as the decimal point; an empty field is no number. */
function readNumber(text: string): number | null {
  const t = text.trim().replace(",", ".");
  if (t === "" || !/^-?\d*(\.\d*)?$/.test(t) || t === "." || t === "-") return null;
  return Number(t);
}

const within = (n: number | null, lo: number, hi: number) => n !== null && n >= lo && n <= hi;
const twoDecimals = (n: number) => Math.abs(n * 100 - Math.round(n * 100)) < 1e-6;

/** The settings to send, or each field's first error as a dictionary key (checked in order). */
export function checkSegmentForm(
  form: SegmentForm,
): { ok: true; settings: SegmentSettings } | { ok: false; errors: SegmentErrors } {
  const errors: SegmentErrors = {};
  const v = {} as Record<SegmentField, number | null>;
  for (const f of SEGMENT_FIELDS) v[f] = readNumber(form[f]);
  const fail = (field: SegmentField, key: string) => {
    errors[field] ??= "growthCustomers.segments.errors." + key;
  };
  for (const f of WHOLE_FIELDS) if (v[f] === null || !Number.isInteger(v[f])) fail(f, "whole");
  const ok = (f: SegmentField) => errors[f] === undefined && v[f] !== null;

  if (ok("regularMinOrders") && !within(v.regularMinOrders, 2, 10000)) fail("regularMinOrders", "regular");
  if (
    ok("loyalMinOrders") &&
    !within(v.loyalMinOrders, ok("regularMinOrders") ? v.regularMinOrders! : 2, 10000)
  )
    fail("loyalMinOrders", "loyal");
  for (const f of ["loyalMinSpend", "vipMinSpend"] as const)
    if (v[f] === null || !within(v[f], 0, 1_000_000) || !twoDecimals(v[f])) fail(f, "spend");
  if (
    ok("loyalMinDirectOrders") &&
    !within(v.loyalMinDirectOrders, 0, ok("loyalMinOrders") ? v.loyalMinOrders! : 10000)
  )
    fail("loyalMinDirectOrders", "direct");
  if (ok("loyalMinTenureDays") && !within(v.loyalMinTenureDays, 0, 3650))
    fail("loyalMinTenureDays", "tenure");
  if (ok("vipMinOrders") && !within(v.vipMinOrders, 1, 10000)) fail("vipMinOrders", "vip");
  if (
    ok("vipMinOrders") &&
    ok("regularMinOrders") &&
    ok("vipMinSpend") &&
    v.vipMinOrders! < v.regularMinOrders! &&
    v.vipMinSpend === 0
  )
    fail("vipMinOrders", "vipBelowRegular");
  if (ok("atRiskAfterDays") && !within(v.atRiskAfterDays, 1, 3650)) fail("atRiskAfterDays", "atRisk");
  if (
    ok("lostAfterDays") &&
    (v.lostAfterDays! > 3650 || (ok("atRiskAfterDays") && v.lostAfterDays! <= v.atRiskAfterDays!))
  )
    fail("lostAfterDays", "lost");

  if (Object.keys(errors).length > 0) return { ok: false, errors };
  const settings = { vipRequiresLoyaltyMember: form.vipRequiresLoyaltyMember } as SegmentSettings;
  for (const f of SEGMENT_FIELDS) settings[f] = v[f]!;
  return { ok: true, settings };
}
