// What a manager types for a platform's commission, checked before it is sent.
import { readAmount } from "../../../lib/inputRules";

export const RATE_ERROR = "Enter a rate between 0 and 100.";
export const FEE_ERROR = "Fixed fee must be 0 or more.";

export type CommissionInput =
  { ok: true; ratePercent: number; fixedFee: number } | { ok: false; error: string };

// Read as the amount fields read it; empty or unreadable is NaN.
function decimal(text: string): number {
  const reading = readAmount(text, { negative: true });
  return "value" in reading && reading.value !== null ? reading.value : NaN;
}

/** A rate from 0 to 100 and a fee of 0 or more (0 when empty); a comma counts as a decimal point. */
export function readCommissionInput(rate: string, fee: string): CommissionInput {
  const ratePercent = decimal(rate);
  if (!Number.isFinite(ratePercent) || ratePercent < 0 || ratePercent > 100)
    return { ok: false, error: RATE_ERROR };
  const fixedFee = fee.trim() === "" ? 0 : decimal(fee);
  if (!Number.isFinite(fixedFee) || fixedFee < 0) return { ok: false, error: FEE_ERROR };
  return { ok: true, ratePercent, fixedFee };
}
