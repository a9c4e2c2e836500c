// @vitest-environment node
import { describe, expect, it } from "vitest";
import { base64ToBytes, bytesToBase64, toBytes } from "./binary";

describe("binary data over the bridge", () => {
  it.each([
    [[], ""],
    [[102], "Zg=="],
    [[102, 111], "Zm8="],
    [[251, 255, 0], "+/8A"],
  ])("%j ↔ %s", (bytes, text) => {
    expect(bytesToBase64(new Uint8Array(bytes))).toBe(text);
    expect(Array.from(base64ToBytes(text))).toEqual(bytes);
  });

  it("round-trips a file larger than one slice, and text as UTF-8", () => {
    const big = new Uint8Array(40_000).map((_, i) => (i * 7) % 256);
    expect(base64ToBytes(bytesToBase64(big))).toEqual(big);
    expect(Array.from(toBytes("£1"))).toEqual([0xc2, 0xa3, 0x31]);
  });
});
