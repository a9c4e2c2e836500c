// @vitest-environment node
import { describe, expect, it } from "vitest";
import {
  canStartCheckout,
  clearCheckoutBusy,
  CHECKOUT_TRANSITIONS,
  isCheckoutBusy,
  mirrorCheckoutBusy,
  nextCheckoutState,
  type CheckoutEvent,
  type CheckoutState,
} from "./checkoutMachine";

const STATES = Object.keys(CHECKOUT_TRANSITIONS) as CheckoutState[];
const EVENTS: CheckoutEvent[] = [
  "START",
  "PAYMENT_START",
  "PAYMENT_OK",
  "PAYMENT_FAIL",
  "PERSIST_START",
  "PERSIST_OK",
  "PERSIST_FAIL",
  "PRINT_START",
  "PRINT_OK",
  "PRINT_FAIL",
  "COMPLETE",
  "CANCEL",
  "RESET",
];

// Written out by hand, so a slip in the table above is caught.
const LISTED: [CheckoutState, CheckoutEvent, CheckoutState][] = [
  ["idle", "START", "checkout_started"],
  ["idle", "RESET", "idle"],
  ["checkout_started", "PAYMENT_START", "payment_pending"],
  ["checkout_started", "PERSIST_START", "order_persisting"],
  ["checkout_started", "CANCEL", "cancelled"],
  ["checkout_started", "RESET", "idle"],
  ["payment_pending", "PAYMENT_OK", "payment_approved"],
  ["payment_pending", "PAYMENT_FAIL", "payment_failed"],
  ["payment_pending", "CANCEL", "cancelled"],
  ["payment_pending", "RESET", "idle"],
  ["payment_approved", "PERSIST_START", "order_persisting"],
  ["payment_approved", "COMPLETE", "completed"],
  ["payment_approved", "RESET", "idle"],
  ["payment_failed", "RESET", "idle"],
  ["payment_failed", "START", "checkout_started"],
  ["order_persisting", "PERSIST_OK", "order_persisted"],
  ["order_persisting", "PERSIST_FAIL", "order_sync_pending"],
  ["order_persisting", "COMPLETE", "completed"],
  ["order_persisting", "RESET", "idle"],
  ["order_persisted", "PRINT_START", "print_pending"],
  ["order_persisted", "PAYMENT_START", "payment_pending"],
  ["order_persisted", "COMPLETE", "completed"],
  ["order_persisted", "RESET", "idle"],
  ["order_sync_pending", "PRINT_START", "print_pending"],
  ["order_sync_pending", "COMPLETE", "completed"],
  ["order_sync_pending", "RESET", "idle"],
  ["print_pending", "PRINT_OK", "completed"],
  ["print_pending", "PRINT_FAIL", "print_failed"],
  ["print_pending", "COMPLETE", "completed"],
  ["print_pending", "RESET", "idle"],
  ["print_failed", "COMPLETE", "completed"],
  ["print_failed", "RESET", "idle"],
  ["completed", "RESET", "idle"],
  ["completed", "START", "checkout_started"],
  ["cancelled", "RESET", "idle"],
  ["cancelled", "START", "checkout_started"],
];

describe("the checkout state machine", () => {
  it.each(LISTED)("%s --%s--> %s", (from, event, to) => {
    expect(nextCheckoutState(from, event)).toBe(to);
  });

  it("leaves the state unchanged on every event a state does not list", () => {
    const listed = new Set(LISTED.map(([s, e]) => s + ":" + e));
    for (const state of STATES)
      for (const event of EVENTS)
        if (!listed.has(state + ":" + event)) expect(nextCheckoutState(state, event)).toBe(state);
  });

  it("sends an order still in the outbox to order_sync_pending", () => {
    expect(nextCheckoutState("order_persisting", "PERSIST_OK", { syncPending: true })).toBe(
      "order_sync_pending",
    );
    expect(nextCheckoutState("order_persisting", "PERSIST_OK", { syncPending: false })).toBe(
      "order_persisted",
    );
  });

  it.each([
    ["idle", false, true],
    ["checkout_started", true, false],
    ["payment_pending", true, false],
    ["payment_approved", true, false],
    ["payment_failed", false, true],
    ["order_persisting", true, false],
    ["order_persisted", true, false],
    ["order_sync_pending", true, false],
    ["print_pending", true, false],
    ["print_failed", false, false],
    ["completed", false, true],
    ["cancelled", false, true],
  ] as [CheckoutState, boolean, boolean][])("%s: busy %s, may start %s", (state, busy, start) => {
    expect(isCheckoutBusy(state)).toBe(busy);
    expect(canStartCheckout(state)).toBe(start);
    const page: { __CVL_CHECKOUT_BUSY__?: boolean } = {};
    mirrorCheckoutBusy(state, page);
    expect(page.__CVL_CHECKOUT_BUSY__).toBe(busy);
    clearCheckoutBusy(page);
    expect(page.__CVL_CHECKOUT_BUSY__).toBe(false);
  });
});
