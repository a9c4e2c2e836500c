// What a manager types for a platform's commission, checked before it is sent.
import { readAmount } from "../../../lib/inputRules";

// The refusals are dictionary keys, so the manager reads them in the screen's language.
export type CommissionInputError = "growth.commission.rateError" | "growth.commission.feeError";

export type CommissionInput =
  { ok: true; ratePercent: number; fixedFee: number } | { ok: false; error: CommissionInputError };

// Read as the amount fields read it; empty or unreadable is NaN.
function decimal(text: string): number {
  const reading = readAmount(text, { negative: true });
  return "value" in reading && reading.value !== null ? reading.value : NaN;
}

/** A rate from 0 to 100 and a fee of 0 or more (0 when empty); a comma counts as a decimal point. */
export function readCommissionInput(rate: string, fee: string): CommissionInput {
  const ratePercent = decimal(rate);
  if (!Number.isFinite(ratePercent) || ratePercent < 0 || ratePercent > 100)
    return { ok: false, error: "growth.commission.rateError" };
  const fixedFee = fee.trim() === "" ? 0 : decimal(fee);
  if (!Number.isFinite(fixedFee) || fixedFee < 0) return { ok: false, error: "growth.commission.feeError" };
  return { ok: true, ratePercent, fixedFee };
}
