// One payment split into legs of several methods.
import { round2, toPence } from "../../lib/round2";

export type PaymentMethod = "cash" | "card" | "digital";

export interface PaymentLeg {
  id: string;
  method: PaymentMethod;
  /** The amount as typed. */
  amount: string;
}

export interface LegSummary {
  ok: boolean;
  remaining: number;
  legs: { method: PaymentMethod; amount: number }[];
  method: PaymentMethod | "mixed";
  cash: number;
  card: number;
  digital: number;
}

export function newPaymentLeg(method: PaymentMethod = "cash", amount: string = ""): PaymentLeg {
  const random = Math.random().toString(36).slice(2, 7).padEnd(5, "0");
  return { id: "t-" + Date.now() + "-" + random, method, amount };
}

/** The total shared by people (1..20), remainder pence one each to the first shares. */
export function equalSplit(total: number, people: number): number[] {
  const n = Number.isFinite(people) ? Math.min(20, Math.max(1, Math.floor(people))) : 1;
  const pence = Math.max(0, toPence(total));
  const share = Math.floor(pence / n);
  const remainder = pence - share * n;
  return Array.from({ length: n }, (_, i) => (share + (i < remainder ? 1 : 0)) / 100);
}

/** A typed amount as a number; anything unreadable counts as 0. */
export function parseLegAmount(text: string): number {
  const value = Number.parseFloat(String(text ?? "").replace(",", "."));
  return Number.isFinite(value) ? round2(value) : 0;
}

export function summarizeLegs(legs: readonly PaymentLeg[], total: number): LegSummary {
  const merged = new Map<PaymentMethod, number>();
  for (const leg of legs) {
    const amount = parseLegAmount(leg.amount);
    if (amount <= 0) continue;
    merged.set(leg.method, round2((merged.get(leg.method) ?? 0) + amount));
  }
  const paid = [...merged.values()].reduce((a, b) => a + b, 0);
  const remaining = round2(total - paid);
  const methods = [...merged.keys()];
  return {
    ok: remaining === 0 && methods.length > 0,
    remaining,
    legs: methods.map((method) => ({ method, amount: merged.get(method) ?? 0 })),
    method: methods.length === 0 ? "cash" : methods.length === 1 ? methods[0] : "mixed",
    cash: merged.get("cash") ?? 0,
    card: merged.get("card") ?? 0,
    digital: merged.get("digital") ?? 0,
  };
}

/** A receipt's payment line for split legs: "cash £10.00 / card £20.00". */
export function legsText(legs: readonly { method: string; amount: number }[]): string {
  return legs.map((l) => l.method + " £" + l.amount.toFixed(2)).join(" / ");
}

/**
 * An amount keystroke is taken when the text is empty or digits with at most
 * one decimal point or comma and two decimals; the comma becomes a point.
 * Anything else ("-5", "1e3", "£5") is refused as typed rather than read as
 * some other amount.
 */
export function acceptLegAmountText(text: string): string | null {
  const trimmed = text.trim();
  return /^\d*([.,]\d{0,2})?$/.test(trimmed) ? trimmed.replace(",", ".") : null;
}

/**
 * With exactly one leg not typed into, that leg takes the remainder; a
 * remainder of 0 or less empties it.
 */
export function autoFillLegs(
  legs: readonly PaymentLeg[],
  typed: ReadonlySet<string>,
  total: number,
): PaymentLeg[] {
  const untouched = legs.filter((l) => !typed.has(l.id));
  if (untouched.length !== 1) return [...legs];
  const target = untouched[0];
  const others = legs
    .filter((l) => l !== target)
    .reduce((sum, l) => sum + toPence(parseLegAmount(l.amount)), 0);
  const rest = toPence(total) - others;
  const amount = rest > 0 ? (rest / 100).toFixed(2) : "";
  return legs.map((l) => (l === target ? { ...l, amount } : l));
}
