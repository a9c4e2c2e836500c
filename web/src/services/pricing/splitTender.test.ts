// @vitest-environment node
import { describe, expect, it } from "vitest";
import {
  acceptLegAmountText,
  autoFillLegs,
  equalSplit,
  newPaymentLeg,
  summarizeLegs,
  type PaymentLeg,
} from "./splitTender";

const leg = (method: PaymentLeg["method"], amount: string, id = method + amount): PaymentLeg => ({
  id,
  method,
  amount,
});

describe("split tender", () => {
  it.each([
    [10, 3, [3.34, 3.33, 3.33]],
    [10, 0, [10]],
    [10, Number.NaN, [10]],
    [1, 25.7, Array.from({ length: 20 }, () => 0.05)],
    [-5, 2, [0, 0]],
    [0.05, 3, [0.02, 0.02, 0.01]],
  ])("equalSplit(%f, %f)", (total, people, expected) => {
    expect(equalSplit(total, people)).toEqual(expected);
  });

  it("a leg id is t-, the time and five characters", () => {
    expect(newPaymentLeg().id).toMatch(/^t-\d+-[0-9a-z]{5}$/);
    expect(newPaymentLeg()).toMatchObject({ method: "cash", amount: "" });
  });

  it.each([
    [
      "exact in two methods",
      [leg("cash", "5"), leg("card", "7.50")],
      12.5,
      { ok: true, remaining: 0, method: "mixed" },
    ],
    [
      "same method merged",
      [leg("card", "0.1"), leg("card", "0.2", "b")],
      0.3,
      { ok: true, method: "card", card: 0.3 },
    ],
    [
      "zero and invalid legs skipped",
      [leg("cash", "abc"), leg("card", "0")],
      5,
      { ok: false, remaining: 5, method: "cash", legs: [] },
    ],
    ["overpaid", [leg("cash", "13")], 12.5, { ok: false, remaining: -0.5 }],
    ["a comma decimal", [leg("digital", "2,50")], 2.5, { ok: true, digital: 2.5 }],
  ])("summary: %s", (_, legs, total, expected) => {
    expect(summarizeLegs(legs, total)).toMatchObject(expected);
  });

  it.each([
    ["12,5", "12.5"],
    ["7.50", "7.50"],
    [".5", ".5"],
    ["£7.50", null],
    ["1.234", null],
    ["1.2.3", null],
    ["1,2.3", null],
    ["-5", null],
    ["1e3", null],
    ["+5", null],
    ["5 5", null],
    ["", ""],
  ])("keystroke text %j becomes %j", (text, expected) => {
    expect(acceptLegAmountText(text)).toBe(expected);
  });

  it("fills the one untouched leg with the remainder", () => {
    const cash = leg("cash", "5.00", "a");
    const card = leg("card", "", "b");
    expect(autoFillLegs([cash, card], new Set(["a"]), 12.5)[1].amount).toBe("7.50");
    expect(autoFillLegs([{ ...cash, amount: "13" }, card], new Set(["a"]), 12.5)[1].amount).toBe("");
    expect(autoFillLegs([cash, card], new Set(), 12.5)).toEqual([cash, card]);
  });
});
