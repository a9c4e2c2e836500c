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

export interface AmountRule {
  /** At most this many decimals (money: 2); any number when absent. */
  decimals?: number;
  /** Whether a leading minus is allowed. */
  negative?: boolean;
  /** The form's own problems, in place of the general ones. */
  invalidKey?: string;
  negativeKey?: string;
}

/** Money as the back office takes it: not negative, at most two decimals. */
export const MONEY: AmountRule = { decimals: 2 };

/** A price of the menu and its extras, refused in the price's own words. */
export const PRICE: AmountRule = { ...MONEY, negativeKey: "validation.priceNegative" };

export type AmountReading = { value: number | null } | { problem: InputProblem };

/**
 * An amount as staff type it. A comma is the decimal point, as in most of the
 * station's languages; only one separator is taken, so a grouped "1.234,50" or
 * "1,234.50" is refused rather than read as some other number, and with a
 * decimal limit "1.234" is refused too (never a thousandth of what was meant).
 * An empty text reads as no value; each form decides what that means.
 */
export function readAmount(text: string, rule: AmountRule = {}): AmountReading {
  const trimmed = text.trim();
  if (trimmed === "") return { value: null };
  const minus = trimmed.startsWith("-");
  const digits = minus ? trimmed.slice(1).trim() : trimmed;
  if (!DECIMAL_TEXT.test(digits)) return { problem: { key: rule.invalidKey ?? "validation.notANumber" } };
  const value = Number(digits.replace(",", "."));
  if (minus && value !== 0 && !rule.negative) {
    return { problem: { key: rule.negativeKey ?? "validation.amountNegative" } };
  }
  const fraction = digits.split(/[.,]/)[1] ?? "";
  if (rule.decimals !== undefined && fraction.length > rule.decimals) {
    return { problem: { key: "validation.amountDecimals", values: { max: rule.decimals } } };
  }
  return { value: minus && value !== 0 ? -value : value };
}

/**
 * A form's amount as it holds it: a number (as loaded) is taken as it is, a
 * text as typed is read by `readAmount`.
 */
export function readHeldAmount(
  held: number | string | null | undefined,
  rule: AmountRule = {},
): AmountReading {
  if (typeof held !== "number") return readAmount(held ?? "", rule);
  if (!Number.isFinite(held)) return { problem: { key: rule.invalidKey ?? "validation.notANumber" } };
  if (held < 0 && !rule.negative)
    return { problem: { key: rule.negativeKey ?? "validation.amountNegative" } };
  return { value: held };
}

/** The held amount's problem, or null when it reads (empty included). */
export function amountTextProblem(
  held: number | string | null | undefined,
  rule?: AmountRule,
): InputProblem | null {
  const reading = readHeldAmount(held, rule);
  return "problem" in reading ? reading.problem : null;
}

/**
 * The held amount as a form saves it, or `empty` when nothing is typed. The
 * form's rule is checked by `amountTextProblem` before saving; this only
 * reads, so a loaded value the rule would refuse is kept as it is, and an
 * unreadable text (never saved past that check) also gives `empty`.
 */
export function amountOr(held: number | string | null | undefined, empty: number): number {
  const reading = readHeldAmount(held, { negative: true });
  return "value" in reading && reading.value !== null ? reading.value : empty;
}
