// Money is held in currency units; every rounding is to pence, half up on the
// decimal value the user sees. Multiplying by 100 directly fails on binary
// floats (1.005 * 100 is 100.49999…), so the scaled value is first cut to 12
// significant digits, which removes the representation error.

/** Round to two decimals, halves away from zero. */
export function round2(x: number): number {
  if (!Number.isFinite(x)) return 0;
  const scaled = Number((Math.abs(x) * 100).toPrecision(12));
  const pence = Math.round(scaled) * Math.sign(x);
  return pence / 100 + 0; // + 0 turns -0 into 0
}

/** Whole pence of an amount, after the same rounding. */
export function toPence(x: number): number {
  return Math.round(round2(x) * 100);
}

/** "£" and two decimals, as every front-of-house screen shows money. */
export function formatMoney(x: number): string {
  return "£" + round2(x).toFixed(2);
}
