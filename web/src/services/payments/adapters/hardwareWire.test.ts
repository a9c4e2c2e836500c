// @vitest-environment node
import { describe, expect, it } from "vitest";
import {
  parseSerialAnswer,
  readUsbAnswer,
  refundApproved,
  serialCancelLine,
  serialRefundLine,
  serialSaleLine,
  UNKNOWN_CUSTOM_RESPONSE,
  UNKNOWN_RESPONSE,
  usbRefundReport,
  usbSaleReport,
} from "./hardwareWire";

const custom = (extra: Record<string, string> = {}) => ({ protocol: "custom", ...extra });

describe("terminal wire formats", () => {
  it.each([
    ["pax", 12.5, undefined, "SALE 12.50\n"],
    ["verifone", 3, undefined, "AMOUNT:3.00\n"],
    ["ingenico", 0.1 + 0.2, undefined, "PAY;0.30\n"],
    ["worldpay", 7.25, undefined, "AMOUNT 7.25\n"],
    ["hardware", 7.25, undefined, "AMOUNT 7.25\n"],
    ["pax", 12.5, custom({ commandFormat: "START {amount} GBP {amount}" }), "START 12.50 GBP {amount}\n"],
    // A custom protocol without a format keeps the provider's own line.
    ["pax", 12.5, custom(), "SALE 12.50\n"],
  ])("%s %s sends %j", (provider, amount, config, line) => {
    expect(serialSaleLine(provider, amount, config)).toBe(line);
  });

  it("builds cancel and refund lines and the USB reports", () => {
    expect(serialCancelLine("TXN9")).toBe("CANCEL TXN9\n");
    expect(serialRefundLine("TXN9", 4)).toBe("REFUND TXN9 4.00\n");
    expect(usbSaleReport(12.34)).toEqual([1, 0, 0, 4, 210, 0]);
    expect(usbSaleReport(1_000_000)).toEqual([1, 0x05, 0xf5, 0xe1, 0x00, 0]);
    expect(usbSaleReport(42_949_672.95)).toEqual([1, 0xff, 0xff, 0xff, 0xff, 0]);
    expect(usbRefundReport(12.34)).toEqual([4, 0, 0, 4, 210]);
    expect(usbRefundReport(42_949_672.95)).toEqual([4, 0xff, 0xff, 0xff, 0xff]);
  });

  // As the host refuses them: never wrapped into another 32-bit amount.
  it.each([
    [-1, "Payment amount must be greater than zero"],
    [0, "Payment amount must be greater than zero"],
    [0.004, "Payment amount must be greater than zero"],
    [42_949_672.96, "Payment amount is too large for the terminal"],
    [50_000_000, "Payment amount is too large for the terminal"],
    [Number.NaN, "Invalid payment amount"],
    [Number.POSITIVE_INFINITY, "Invalid payment amount"],
  ])("refuses a sale or refund of %s", (amount, error) => {
    expect(() => usbSaleReport(amount)).toThrow(error);
    expect(() => usbRefundReport(amount)).toThrow(error);
  });

  it.each([
    [[2, 0], "approved"],
    [[2, 0, 9], "approved"],
    [[2, 5], "declined"],
    [[2], "invalid"],
    [[1, 0], "invalid"],
    [[], "invalid"],
  ] as const)("USB answer %j is %s", (bytes, verdict) => {
    expect(readUsbAnswer(bytes)).toBe(verdict);
  });
});

describe("reading a serial terminal's answer", () => {
  it.each([
    ["ingenico", "  KO 05 \r\n", undefined, { approved: false, error: "KO 05" }],
    ["ingenico", "OK TXN77", undefined, { approved: true, transactionId: "TXN77" }],
    ["verifone", "APPROVED 1234567890", undefined, { approved: true, transactionId: "1234567890" }],
    ["verifone", "DECLINED", undefined, { approved: false, error: "DECLINED" }],
    ["pax", "APPROVED TXN123456\r\n", undefined, { approved: true, transactionId: "TXN123456" }],
    ["pax", "APPROVED AUTH 123456", undefined, { approved: true, transactionId: "123456" }],
    ["hardware", "BUSY", undefined, { approved: false, error: UNKNOWN_RESPONSE }],
    ["pax", "OK DECLINED", custom(), { approved: false, error: "OK DECLINED" }],
    // Approval words count as whole words only, in the custom protocol too.
    ["pax", "TOKEN 123456", custom(), { approved: false, error: UNKNOWN_CUSTOM_RESPONSE }],
    ["pax", "CARD NOT OK", custom(), { approved: false, error: "CARD NOT OK" }],
    [
      "pax",
      "APPROVAL CODE 7781 REF=9",
      custom({ successKeywords: "approval code", transactionIdPattern: "REF=\\d+" }),
      { approved: true, transactionId: "REF=9" },
    ],
    ["pax", "WAITING", custom(), { approved: false, error: UNKNOWN_CUSTOM_RESPONSE }],
    [
      "pax",
      "DONE ref=ab12",
      custom({ successKeywords: " done , yes", transactionIdPattern: "ref=\\w+" }),
      { approved: true, transactionId: "ref=ab12" },
    ],
    // An invalid pattern falls back to the built-in one.
    [
      "pax",
      "OK 99887766",
      custom({ transactionIdPattern: "([" }),
      { approved: true, transactionId: "99887766" },
    ],
  ])("%s %j", (provider, answer, config, expected) => {
    expect(parseSerialAnswer(provider, answer, config)).toEqual(expected);
  });

  it.each([
    ["SUCCESS", true],
    ["approved 1234", true],
    ["NOT APPROVED", false],
    ["UNSUCCESSFUL", false],
    ["REFUND ERROR: SUCCESS UNKNOWN", false],
  ])("a refund answered %j is done: %s", (answer, done) => {
    expect(refundApproved(answer)).toBe(done);
  });

  it("makes up a transaction id when the answer holds none", () => {
    const answer = parseSerialAnswer("pax", "APPROVED");
    expect(answer.approved && answer.transactionId).toMatch(/^TXN_\d+$/);
  });
});
