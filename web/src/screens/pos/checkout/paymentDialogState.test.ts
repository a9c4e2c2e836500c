import { describe, expect, it } from "vitest";
import { summarizeLegs } from "../../../services/pricing/splitTender";
import { newPaymentDialogState, paymentDialogReducer, type PaymentDialogState } from "./paymentDialogState";

const ticked: PaymentDialogState = {
  ...newPaymentDialogState("rw-1"),
  split: true,
  summary: summarizeLegs([], 10),
  confirmed: true,
  reopened: true,
};

describe("the payment dialog's state", () => {
  it.each<[string, string | null, Partial<PaymentDialogState>]>([
    ["the same reward keeps its tick", "rw-1", { confirmed: true, confirmedFor: "rw-1" }],
    ["another reward needs its own tick", "rw-2", { confirmed: false, confirmedFor: "rw-2" }],
    ["no reward any more drops the tick", null, { confirmed: false, confirmedFor: null }],
  ])("%s", (_, rewardId, expected) => {
    expect(paymentDialogReducer(ticked, { type: "reward", rewardId })).toMatchObject(expected);
  });

  it("a completed sale leaves no split, legs, tick or reopened dialog for the next", () => {
    expect(paymentDialogReducer({ ...ticked, installing: true }, { type: "completed" })).toEqual({
      ...newPaymentDialogState("rw-1"),
      installing: true,
    });
  });
});
