// What the back-office forms accept: the length limits, the money and stock
// bounds and the strict reading of typed numbers. The cloud refuses the same
// values, so a form that passes here is not refused there for these reasons.

/** Names of products, categories, extras, stock items, staff and the restaurant. */
export const NAME_MAX_LENGTH = 120;
/** Descriptions and notes. */
export const TEXT_MAX_LENGTH = 500;
export const VAT_RATE_MIN = 0;
export const VAT_RATE_MAX = 100;

/** A dictionary key and its values, the form the screens show problems in. */
export interface InputProblem {
  key: string;
  values?: Record<string, string | number>;
}

/** Units that measure, where stock may hold a fraction (the rest are counted). */
const MEASURED_UNITS = new Set(["kg", "g", "liters", "litres", "liter", "litre", "l", "ml"]);

export function allowsFractions(unit: string): boolean {
  return MEASURED_UNITS.has(unit.trim().toLowerCase());
}

export function sameName(a: string, b: string): boolean {
  return a.trim().toLowerCase() === b.trim().toLowerCase();
}

/** Too long, or already used by one of `others` (compared without case or outer spaces). */
export function nameProblem(name: string, others: readonly string[] = []): InputProblem | null {
  const trimmed = name.trim();
  if (trimmed.length > NAME_MAX_LENGTH)
    return { key: "validation.nameTooLong", values: { max: NAME_MAX_LENGTH } };
  if (trimmed !== "" && others.some((o) => sameName(o, trimmed))) {
    return { key: "validation.duplicateName", values: { name: trimmed } };
  }
  return null;
}

export function descriptionProblem(text: string): InputProblem | null {
  return text.length > TEXT_MAX_LENGTH
    ? { key: "validation.descriptionTooLong", values: { max: TEXT_MAX_LENGTH } }
    : null;
}

/** Longer texts: an address, notes. */
export function textProblem(text: string): InputProblem | null {
  return text.length > TEXT_MAX_LENGTH
    ? { key: "validation.textTooLong", values: { max: TEXT_MAX_LENGTH } }
    : null;
}

type AmountKind = "price" | "cost" | "reorder";
const NEGATIVE_KEY: Record<AmountKind, string> = {
  price: "validation.priceNegative",
  cost: "validation.costNegative",
  reorder: "validation.reorderNegative",
};

/** A negative amount; an empty or unreadable one is each form's own default. */
export function amountProblem(value: number | null | undefined, kind: AmountKind): InputProblem | null {
  return typeof value === "number" && value < 0 ? { key: NEGATIVE_KEY[kind] } : null;
}

/** Stock held: at least 0, whole unless the unit measures. */
export function quantityProblem(value: number | null | undefined, unit: string): InputProblem | null {
  if (typeof value !== "number" || !Number.isFinite(value)) return null;
  if (value < 0) return { key: "validation.quantityNegative" };
  if (!Number.isInteger(value) && !allowsFractions(unit)) {
    return { key: "validation.wholeQuantity", values: { unit: unit || "each" } };
  }
  return null;
}

export function vatRateProblem(value: number): InputProblem | null {
  return Number.isFinite(value) && value >= VAT_RATE_MIN && value <= VAT_RATE_MAX
    ? null
    : { key: "validation.vatRange", values: { min: VAT_RATE_MIN, max: VAT_RATE_MAX } };
}

const DECIMAL_TEXT = /^(\d+([.,]\d*)?|[.,]\d+)$/;
const DECIMAL_PREFIX = /^(\d*([.,]\d*)?)$/;

/**
 * A typed amount: digits with at most one decimal point or comma. Anything else
 * (a minus sign, an exponent, a second point) is null rather than some other number.
 */
export function readDecimalText(text: string): number | null {
  const trimmed = text.trim();
  if (!DECIMAL_TEXT.test(trimmed)) return null;
  return Number(trimmed.replace(",", "."));
}

/** Whether a text can still become an amount as more is typed (empty and "4." included). */
export function isDecimalPrefix(text: string): boolean {
  return DECIMAL_PREFIX.test(text.trim());
}
