// What a serial or USB card terminal is sent and how its answers read. Pure
// rules, kept apart from the host calls so that each table is tested alone.
import { minorUnits, type TerminalProtocolConfig } from "../types";

export const DEFAULT_SUCCESS_KEYWORDS = ["SUCCESS", "APPROVED", "OK"];
export const DEFAULT_FAILURE_KEYWORDS = ["DECLINED", "ERROR", "KO"];
export const DEFAULT_TRANSACTION_ID_PATTERN = "TXN[\\w\\d]+";
const FALLBACK_TRANSACTION_ID_PATTERN = "TXN[\\w\\d]+|[\\d]{6,}";
const LONG_NUMBER_ID_PATTERN = "TXN[\\w\\d]+|[\\d]{10,}";

export const DECLINED_BY_TERMINAL = "Payment declined by terminal";
export const UNKNOWN_RESPONSE = "Unknown terminal response format";
export const UNKNOWN_CUSTOM_RESPONSE = "Unknown terminal response format. Check success/failure keywords.";

function amountText(amount: number): string {
  return (minorUnits(amount) / 100).toFixed(2);
}

function isCustom(config?: TerminalProtocolConfig): boolean {
  return config?.protocol === "custom" && !!config.commandFormat;
}

/** The serial line that asks the terminal for a sale. */
export function serialSaleLine(provider: string, amount: number, config?: TerminalProtocolConfig): string {
  const a = amountText(amount);
  if (isCustom(config)) return config!.commandFormat!.replace("{amount}", a) + "\n";
  switch (provider) {
    case "verifone":
      return "AMOUNT:" + a + "\n";
    case "ingenico":
      return "PAY;" + a + "\n";
    case "pax":
      return "SALE " + a + "\n";
    default:
      return "AMOUNT " + a + "\n";
  }
}

export function serialCancelLine(transactionId: string): string {
  return "CANCEL " + transactionId + "\n";
}

export function serialRefundLine(transactionId: string, amount: number): string {
  return "REFUND " + transactionId + " " + amountText(amount) + "\n";
}

function bigEndian4(value: number): number[] {
  return [(value >>> 24) & 0xff, (value >>> 16) & 0xff, (value >>> 8) & 0xff, value & 0xff];
}

/** The 6-byte sale report: 01, minor units big-endian, 00. */
export function usbSaleReport(amount: number): number[] {
  return [0x01, ...bigEndian4(minorUnits(amount)), 0x00];
}

export const USB_CANCEL_REPORT = [0x03];

export function usbRefundReport(amount: number): number[] {
  return [0x04, ...bigEndian4(minorUnits(amount))];
}

export type UsbAnswer = "approved" | "declined" | "invalid";

export function readUsbAnswer(bytes: readonly number[]): UsbAnswer {
  if (bytes.length >= 2 && bytes[0] === 0x02) return bytes[1] === 0x00 ? "approved" : "declined";
  return "invalid";
}

export type TerminalAnswer = { approved: true; transactionId: string } | { approved: false; error: string };

function generatedId(): string {
  return "TXN_" + Date.now();
}

function firstMatch(answer: string, pattern: string): string {
  let expression: RegExp;
  try {
    expression = new RegExp(pattern, "i");
  } catch {
    expression = new RegExp(FALLBACK_TRANSACTION_ID_PATTERN, "i");
  }
  return answer.match(expression)?.[0] ?? generatedId();
}

function keywords(list: string | undefined, defaults: string[]): string[] {
  if (list === undefined || list.trim() === "") return defaults;
  return list
    .split(",")
    .map((word) => word.trim().toUpperCase())
    .filter((word) => word !== "");
}

function declined(trimmed: string): TerminalAnswer {
  return { approved: false, error: trimmed || DECLINED_BY_TERMINAL };
}

function parseCustom(answer: string, config: TerminalProtocolConfig): TerminalAnswer {
  const trimmed = answer.trim();
  const t = trimmed.toUpperCase();
  const success = keywords(config.successKeywords, DEFAULT_SUCCESS_KEYWORDS);
  const failure = keywords(config.failureKeywords, DEFAULT_FAILURE_KEYWORDS);
  if (failure.some((word) => t.includes(word))) return declined(trimmed);
  if (!success.some((word) => t.includes(word))) return { approved: false, error: UNKNOWN_CUSTOM_RESPONSE };
  return {
    approved: true,
    transactionId: firstMatch(answer, config.transactionIdPattern || DEFAULT_TRANSACTION_ID_PATTERN),
  };
}

function parseGeneric(answer: string): TerminalAnswer {
  const trimmed = answer.trim();
  const t = trimmed.toUpperCase();
  if (["SUCCESS", "APPROVED", "OK"].some((word) => t.includes(word)))
    return { approved: true, transactionId: firstMatch(answer, FALLBACK_TRANSACTION_ID_PATTERN) };
  if (["DECLINED", "ERROR", "KO"].some((word) => t.includes(word))) return declined(trimmed);
  return { approved: false, error: UNKNOWN_RESPONSE };
}

/** Reads a serial terminal's answer to a sale. */
export function parseSerialAnswer(
  provider: string,
  answer: string,
  config?: TerminalProtocolConfig,
): TerminalAnswer {
  if (config?.protocol === "custom") return parseCustom(answer, config);
  const trimmed = answer.trim();
  const t = trimmed.toUpperCase();
  const approvedWithLongId = (): TerminalAnswer => ({
    approved: true,
    transactionId: firstMatch(answer, LONG_NUMBER_ID_PATTERN),
  });
  if (provider === "verifone") {
    if (t.includes("APPROVED") || t.includes("SUCCESS")) return approvedWithLongId();
    if (t.includes("DECLINED") || t.includes("ERROR")) return declined(trimmed);
  } else if (provider === "ingenico") {
    if (t.startsWith("OK") || t.includes("SUCCESS")) return approvedWithLongId();
    if (t.startsWith("KO") || t.includes("DECLINED")) return declined(trimmed);
  }
  return parseGeneric(answer);
}
