// The loyalty box under the phone field: the customer, the points the sale
// would earn and the rewards on offer, looked up together once the phone and
// total have rested for 400 ms. Failures show as "no account"; they never
// block the cart.
import { useEffect, useState } from "react";
import {
  loyaltyService,
  type EarnPreview,
  type EligibleRewards,
  type LoyaltyCustomer,
} from "../../services/loyalty/loyaltyService";
import { useDebouncedValue } from "../../lib/useDebouncedValue";

export const LOYALTY_LOOKUP_DELAY_MS = 400;
export const LOYALTY_MIN_PHONE = 6;

export interface LoyaltyBoxState {
  /** Shown once the trimmed phone is long enough. */
  visible: boolean;
  loading: boolean;
  /** A lookup answered (or failed) for the current phone. */
  lookedUp: boolean;
  customer: LoyaltyCustomer | null;
  preview: EarnPreview | null;
  rewards: EligibleRewards | null;
}

type Answer = Pick<LoyaltyBoxState, "customer" | "preview" | "rewards">;

const NONE: Answer = { customer: null, preview: null, rewards: null };

export function useLoyaltyBox(tenantId: string, phone: string, total: number): LoyaltyBoxState {
  const trimmed = phone.trim();
  const visible = tenantId !== "" && trimmed.length >= LOYALTY_MIN_PHONE;
  const settled = useDebouncedValue(visible ? trimmed + "\n" + total : "", LOYALTY_LOOKUP_DELAY_MS);
  // The answer belongs to the phone and total it was asked for.
  const [answered, setAnswered] = useState<{ key: string; answer: Answer } | null>(null);

  useEffect(() => {
    if (settled === "") return;
    const [customerPhone, totalText] = settled.split("\n");
    let current = true;
    Promise.all([
      loyaltyService.lookupCustomerByPhone(tenantId, customerPhone),
      loyaltyService.earnPreview(tenantId, Number(totalText)),
      loyaltyService.listEligibleRewards(tenantId, { customerPhone }),
    ]).then(
      ([customer, preview, rewards]) => {
        if (current) setAnswered({ key: settled, answer: { customer, preview, rewards } });
      },
      () => {
        if (current) setAnswered({ key: settled, answer: NONE });
      },
    );
    // Only the newest lookup may fill the box.
    return () => {
      current = false;
    };
  }, [settled, tenantId]);

  const fresh = settled !== "" && answered?.key === settled;
  return {
    visible,
    loading: visible && !fresh,
    lookedUp: fresh,
    ...(fresh && answered ? answered.answer : NONE),
  };
}
