// The state of one checkout at the till. Busy states keep the fleet from
// reloading or restarting the station in the middle of a sale.

export type CheckoutState =
  | "idle"
  | "checkout_started"
  | "payment_pending"
  | "payment_approved"
  | "payment_failed"
  | "order_persisting"
  | "order_persisted"
  | "order_sync_pending"
  | "print_pending"
  | "print_failed"
  | "completed"
  | "cancelled";

export type CheckoutEvent =
  | "START"
  | "PAYMENT_START"
  | "PAYMENT_OK"
  | "PAYMENT_FAIL"
  | "PERSIST_START"
  | "PERSIST_OK"
  | "PERSIST_FAIL"
  | "PRINT_START"
  | "PRINT_OK"
  | "PRINT_FAIL"
  | "COMPLETE"
  | "CANCEL"
  | "RESET";

type Transitions = Partial<Record<CheckoutEvent, CheckoutState>>;

const AFTER_END: Transitions = { RESET: "idle", START: "checkout_started" };

export const CHECKOUT_TRANSITIONS: Readonly<Record<CheckoutState, Transitions>> = {
  idle: { START: "checkout_started", RESET: "idle" },
  checkout_started: {
    PAYMENT_START: "payment_pending",
    PERSIST_START: "order_persisting",
    CANCEL: "cancelled",
    RESET: "idle",
  },
  payment_pending: {
    PAYMENT_OK: "payment_approved",
    PAYMENT_FAIL: "payment_failed",
    CANCEL: "cancelled",
    RESET: "idle",
  },
  payment_approved: { PERSIST_START: "order_persisting", COMPLETE: "completed", RESET: "idle" },
  payment_failed: { RESET: "idle", START: "checkout_started" },
  order_persisting: {
    PERSIST_OK: "order_persisted",
    PERSIST_FAIL: "order_sync_pending",
    COMPLETE: "completed",
    RESET: "idle",
  },
  order_persisted: {
    PRINT_START: "print_pending",
    PAYMENT_START: "payment_pending",
    COMPLETE: "completed",
    RESET: "idle",
  },
  order_sync_pending: { PRINT_START: "print_pending", COMPLETE: "completed", RESET: "idle" },
  print_pending: { PRINT_OK: "completed", PRINT_FAIL: "print_failed", COMPLETE: "completed", RESET: "idle" },
  print_failed: { COMPLETE: "completed", RESET: "idle" },
  completed: AFTER_END,
  cancelled: AFTER_END,
};

/**
 * The state after `event`; an event the state does not list changes nothing.
 * A persisted order still waiting in the outbox (`syncPending`) goes to
 * order_sync_pending.
 */
export function nextCheckoutState(
  state: CheckoutState,
  event: CheckoutEvent,
  options: { syncPending?: boolean } = {},
): CheckoutState {
  const next = CHECKOUT_TRANSITIONS[state][event] ?? state;
  return next === "order_persisted" && options.syncPending === true ? "order_sync_pending" : next;
}

const RESTING: ReadonlySet<CheckoutState> = new Set([
  "idle",
  "completed",
  "cancelled",
  "payment_failed",
  "print_failed",
]);

export function isCheckoutBusy(state: CheckoutState): boolean {
  return !RESTING.has(state);
}

/** The states a new checkout may start from. */
export function canStartCheckout(state: CheckoutState): boolean {
  return state === "idle" || state === "completed" || state === "cancelled" || state === "payment_failed";
}

type BusyWindow = { __CVL_CHECKOUT_BUSY__?: boolean };

/** Mirrors the state's busy flag into the page global the fleet commands read. */
export function mirrorCheckoutBusy(state: CheckoutState, target: BusyWindow = window as BusyWindow): void {
  target.__CVL_CHECKOUT_BUSY__ = isCheckoutBusy(state);
}

/** On leaving the screen. */
export function clearCheckoutBusy(target: BusyWindow = window as BusyWindow): void {
  target.__CVL_CHECKOUT_BUSY__ = false;
}
