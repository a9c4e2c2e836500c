// @vitest-environment node
import { describe, expect, it } from "vitest";
import { normalizePhoneNumber, phonesMatch, phoneVariants } from "./phoneNumbers";

describe("normalizePhoneNumber", () => {
  it.each([
    ["07700 900123", "+447700900123"],
    ["+44 7700 900123", "+447700900123"],
    ["0044 7700 900123", "+447700900123"],
    ["447700900123", "+447700900123"],
    ["7700900123", "+447700900123"],
    ["sip:07700900123@pbx.local;transport=udp", "+447700900123"],
    ["sip:07700900123@pbx;user=phone", "+447700900123"],
    ["<sips:+14155550100>", "+14155550100"],
    ["+1 (415) 555-0100", "+14155550100"],
    ["  ", ""],
    [null, ""],
  ])("%j → %j", (raw, expected) => {
    expect(normalizePhoneNumber(raw)).toBe(expected);
  });

  it("uses the configured country code", () => {
    expect(normalizePhoneNumber("0532 123 45 67", "+90")).toBe("+905321234567");
  });
});

describe("phone variants", () => {
  it("lists each form once, the typed text last", () => {
    expect(phoneVariants(" 07700 900123 ")).toEqual([
      "+447700900123",
      "447700900123",
      "07700900123",
      "07700 900123",
    ]);
  });

  it.each([
    ["07700 900123", "+447700900123", true],
    ["07700900123", "447700900123", true],
    ["07700 900123", "07700 900124", false],
    ["", "", false],
  ])("%j matches %j: %s", (a, b, expected) => {
    expect(phonesMatch(a, b)).toBe(expected);
  });
});
