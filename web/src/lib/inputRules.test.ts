import { describe, expect, it } from "vitest";
import { MONEY, readAmount, type AmountReading, type AmountRule } from "./inputRules";

const invalid = { problem: { key: "validation.notANumber" } };
const negative = { problem: { key: "validation.amountNegative" } };
const tooFine = { problem: { key: "validation.amountDecimals", values: { max: 2 } } };

describe("readAmount", () => {
  it.each<[string, AmountRule, AmountReading]>([
    ["12,50", MONEY, { value: 12.5 }],
    ["12.50", MONEY, { value: 12.5 }],
    [" 7 ", MONEY, { value: 7 }],
    ["12,", MONEY, { value: 12 }],
    [",5", MONEY, { value: 0.5 }],
    // Grouped amounts are refused, never read as a hundredth or a thousandth.
    ["1.234,50", MONEY, invalid],
    ["1,234.50", MONEY, invalid],
    ["1 234,50", MONEY, invalid],
    ["1.234", MONEY, tooFine],
    ["1.234", {}, { value: 1.234 }],
    ["abc", MONEY, invalid],
    ["12,50 €", MONEY, invalid],
    ["1e3", MONEY, invalid],
    ["Infinity", MONEY, invalid],
    ["-", MONEY, invalid],
    ["", MONEY, { value: null }],
    ["   ", MONEY, { value: null }],
    ["-5", MONEY, negative],
    ["-0", MONEY, { value: 0 }],
    ["-5,5", { negative: true }, { value: -5.5 }],
    ["-5", { negativeKey: "staff.salaryNegative" }, { problem: { key: "staff.salaryNegative" } }],
    ["ten", { invalidKey: "staff.salaryInvalid" }, { problem: { key: "staff.salaryInvalid" } }],
  ])("%j with %j", (text, rule, expected) => {
    expect(readAmount(text, rule)).toEqual(expected);
  });
});
