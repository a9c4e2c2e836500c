// The payment dialog's own state beside the checkout run's: the split bill
// and its legs, the reward's tick (for which reward), whether the run asked
// for the dialog again, the QR payment on show and a driver being installed.
import type { LegSummary } from "../../../services/pricing/splitTender";
import type { QrOrder } from "./checkoutRun";

export interface PaymentDialogState {
  split: boolean;
  summary: LegSummary | null;
  confirmed: boolean;
  /** The reward the tick was given for. */
  confirmedFor: string | null;
  reopened: boolean;
  qrOrder: QrOrder | null;
  installing: boolean;
}

export function newPaymentDialogState(rewardId: string | null): PaymentDialogState {
  return {
    split: false,
    summary: null,
    confirmed: false,
    confirmedFor: rewardId,
    reopened: false,
    qrOrder: null,
    installing: false,
  };
}

export type PaymentDialogAction =
  | { type: "split"; on: boolean }
  | { type: "legs"; summary: LegSummary }
  | { type: "confirm"; confirmed: boolean }
  /** A different reward needs its own tick. */
  | { type: "reward"; rewardId: string | null }
  | { type: "reopen" }
  | { type: "closed" }
  | { type: "qr"; order: QrOrder | null }
  | { type: "installing"; on: boolean }
  /** The sale is done: the next one starts without a split, legs or tick. */
  | { type: "completed" };

export function paymentDialogReducer(
  state: PaymentDialogState,
  action: PaymentDialogAction,
): PaymentDialogState {
  switch (action.type) {
    case "split":
      return { ...state, split: action.on };
    case "legs":
      return { ...state, summary: action.summary };
    case "confirm":
      return { ...state, confirmed: action.confirmed };
    case "reward":
      return action.rewardId === state.confirmedFor
        ? state
        : { ...state, confirmedFor: action.rewardId, confirmed: false };
    case "reopen":
      return { ...state, reopened: true };
    case "closed":
      return { ...state, reopened: false };
    case "qr":
      return { ...state, qrOrder: action.order };
    case "installing":
      return { ...state, installing: action.on };
    case "completed":
      return { ...state, reopened: false, split: false, summary: null, confirmed: false };
  }
}
