// Phone numbers as callers, customers and orders write them, brought to one
// international form so the same number typed two ways is recognised.

export const DEFAULT_COUNTRY_CODE = "44";

function digitsOf(text: string): string {
  return text.replace(/\D/g, "");
}

/** The number in international form ("+447700900123"), or "" when nothing is left. */
export function normalizePhoneNumber(raw: unknown, countryCode: string = DEFAULT_COUNTRY_CODE): string {
  let text = String(raw ?? "").trim();
  // A SIP address: the user part before "@", ";" or ">".
  text = text.replace(/^sips?:/i, "");
  const cut = text.search(/[@;>]/);
  if (cut >= 0) text = text.slice(0, cut);
  const kept = text.replace(/[^\d+]/g, "");
  const code = digitsOf(countryCode) || DEFAULT_COUNTRY_CODE;
  const digits = digitsOf(kept);
  if (digits === "") return "";
  if (kept.startsWith("+")) return "+" + digits;
  if (kept.startsWith("00")) return "+" + digits.slice(2);
  if (kept.startsWith("0")) return "+" + code + digits.slice(1);
  if (digits.startsWith(code)) return "+" + digits;
  return "+" + code + digits;
}

/**
 * The forms a stored phone may have been written in: international, "+" and
 * its digits, the digits alone, the national form, and the text as typed.
 */
export function phoneVariants(raw: unknown, countryCode: string = DEFAULT_COUNTRY_CODE): string[] {
  const typed = String(raw ?? "").trim();
  const international = normalizePhoneNumber(typed, countryCode);
  const digits = digitsOf(international);
  const code = digitsOf(countryCode) || DEFAULT_COUNTRY_CODE;
  const national =
    digits.startsWith(code) && digits.length > code.length ? "0" + digits.slice(code.length) : digits;
  const variants: string[] = [];
  for (const v of [international, digits === "" ? "" : "+" + digits, digits, national, typed])
    if (v !== "" && !variants.includes(v)) variants.push(v);
  return variants;
}

/** Two phones match when their variant lists share an entry. */
export function phonesMatch(a: unknown, b: unknown, countryCode: string = DEFAULT_COUNTRY_CODE): boolean {
  const left = new Set(phoneVariants(a, countryCode));
  return phoneVariants(b, countryCode).some((v) => left.has(v));
}
