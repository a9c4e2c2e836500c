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

/** The most minor units the report's four bytes carry. */
export const MAX_TERMINAL_MINOR_UNITS = 0xffffffff;

/**
 * A sale's amount in minor units, refused as the host refuses it: not a
 * number, nothing to charge, or more than the wire format carries. A refused
 * amount never reaches the terminal as some other amount.
 */
export function saleMinorUnits(amount: number): number {
  if (typeof amount !== "number" || !Number.isFinite(amount)) throw new Error("Invalid payment amount");
  const minor = minorUnits(amount);
  if (minor < 1) throw new Error("Payment amount must be greater than zero");
  if (minor > MAX_TERMINAL_MINOR_UNITS) throw new Error("Payment amount is too large for the terminal");
  return minor;
}

/** The 6-byte sale report: 01, minor units big-endian, 00. */
export function usbSaleReport(amount: number): number[] {
  return [0x01, ...bigEndian4(saleMinorUnits(amount)), 0x00];
}

export const USB_CANCEL_REPORT = [0x03];

/** The 5-byte refund report: 04, minor units big-endian; refused as a sale's amount is. */
export function usbRefundReport(amount: number): number[] {
  return [0x04, ...bigEndian4(saleMinorUnits(amount))];
}

export type UsbAnswer = "approved" | "declined" | "invalid";

export function readUsbAnswer(bytes: readonly number[]): UsbAnswer {
  if (bytes.length >= 2 && bytes[0] === 0x02) return bytes[1] === 0x00 ? "approved" : "declined";
  return "invalid";
}

export type TerminalAnswer = { approved: true; transactionId: string } | { approved: false; error: string };

const APPROVAL_WORDS = ["APPROVED", "SUCCESS", "OK"];
/** Words that decline wherever they stand, inside other words too. */
const DECLINE_ANYWHERE = ["DECLINED", "ERROR"];
/** Words and phrases that say the payment did not go through. */
const FAILURE_WORDS = [
  "DECLINED",
  "DECLINE",
  "ERROR",
  "KO",
  "FAILED",
  "FAIL",
  "FAILURE",
  "DENIED",
  "REFUSED",
  "REJECTED",
  "CANCELLED",
  "CANCELED",
  "CANCEL",
  "VOID",
  "VOIDED",
  "ABORTED",
  "ABORT",
  "INSUFFICIENT",
  "TIMEOUT",
  "TIMED OUT",
];
/** Words that turn an approval word round. */
const NEGATIONS = ["NO", "NOT", "NON", "NEVER", "FALSE"];
/** The fields a JSON answer states its outcome in. */
const JSON_OUTCOME_KEYS = ["SUCCESS", "APPROVED"];
const JSON_ID_KEYS = ["TRANSACTION_ID", "TRANSACTIONID", "ID"];

/** The answer's words: runs of letters and digits, in upper case. */
function wordsOf(answer: string): string[] {
  return answer.toUpperCase().match(/[A-Z0-9]+/g) ?? [];
}

/** Where `phrase` (one word or several) stands in `words` as whole words. */
function phrasePositions(words: readonly string[], phrase: string): number[] {
  const parts = wordsOf(phrase);
  if (parts.length === 0) return [];
  const at: number[] = [];
  for (let i = 0; i + parts.length <= words.length; i++)
    if (parts.every((part, k) => words[i + k] === part)) at.push(i);
  return at;
}

/** A "0" after "=" or ":" ("APPROVED=0", "SUCCESS: '0'"). */
function holdsZeroValue(upper: string): boolean {
  return /[=:][\s"']*0(?![A-Z0-9.])/.test(upper);
}

type JsonOutcome = "approved" | "declined" | "unknown" | "none";

function isFalseValue(value: unknown): boolean {
  if (typeof value === "boolean") return !value;
  if (typeof value === "number") return value === 0;
  return typeof value === "string" && ["", "FALSE", "0", "NO"].includes(value.toUpperCase());
}

/**
 * A JSON object's answer reads by its `success` and `approved` fields (in
 * any case): paid when each is true, declined when one is false, "false", 0,
 * "0", "no" or empty; any other value leaves it unknown. A paid one names its
 * id in `transaction_id`, `transactionId` or `id`. "none": not a JSON object
 * naming either field (duplicate keys: the last one counts, as on the host).
 */
function readJsonAnswer(trimmed: string): { outcome: JsonOutcome; id?: string } {
  if (!trimmed.startsWith("{")) return { outcome: "none" };
  let parsed: unknown;
  try {
    parsed = JSON.parse(trimmed);
  } catch {
    return { outcome: "none" };
  }
  if (typeof parsed !== "object" || parsed === null || Array.isArray(parsed)) return { outcome: "none" };
  const entries = Object.entries(parsed as Record<string, unknown>);
  const values = entries.filter(([key]) => JSON_OUTCOME_KEYS.includes(key.toUpperCase())).map(([, v]) => v);
  if (values.length === 0) return { outcome: "none" };
  if (values.some(isFalseValue)) return { outcome: "declined" };
  if (!values.every((v) => v === true)) return { outcome: "unknown" };
  for (const idKey of JSON_ID_KEYS) {
    const found = entries.find(
      ([key, v]) => key.toUpperCase() === idKey && typeof v === "string" && v !== "",
    );
    if (found) return { outcome: "approved", id: found[1] as string };
  }
  return { outcome: "approved" };
}

export type AnswerVerdict =
  | { kind: "approved"; word: string; first: boolean; jsonId?: string }
  | { kind: "declined" }
  | { kind: "unknown" };

/**
 * How a terminal's answer reads, the one rule of every answer read here and
 * the host's own. An answer approves only when it holds an approval word (as
 * a whole word: "TOKEN" holds no "OK") and nothing that says otherwise. A
 * failure word declines it; so does a negation, "FALSE" or a "0" value
 * beside an approval word. A question mark leaves it unknown ("OK?"), as does
 * an answer with no approval word. A JSON answer reads by its outcome fields
 * alone. `decline` adds to the failure words. `word` is the approval word that
 * approved; `first` tells whether the answer begins with it.
 */
export function readAnswerVerdict(
  answer: string,
  approval: readonly string[] = APPROVAL_WORDS,
  decline: readonly string[] = [],
): AnswerVerdict {
  const trimmed = answer.trim();
  const upper = trimmed.toUpperCase();
  const json = readJsonAnswer(trimmed);
  if (json.outcome === "approved") return { kind: "approved", word: "", first: false, jsonId: json.id };
  if (json.outcome !== "none") return { kind: json.outcome };
  const words = wordsOf(upper);
  const holds = (list: readonly string[]) => list.some((word) => phrasePositions(words, word).length > 0);
  if (DECLINE_ANYWHERE.some((word) => upper.includes(word)) || holds(FAILURE_WORDS) || holds(decline))
    return { kind: "declined" };
  const found = approval
    .map((word) => ({ word, at: phrasePositions(words, word) }))
    .find(({ at }) => at.length > 0);
  if (!found) return { kind: "unknown" };
  if (holds(NEGATIONS) || holdsZeroValue(upper)) return { kind: "declined" };
  if (upper.includes("?")) return { kind: "unknown" };
  return { kind: "approved", word: found.word, first: found.at[0] === 0 };
}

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
  const success = keywords(config.successKeywords, DEFAULT_SUCCESS_KEYWORDS);
  const failure = keywords(config.failureKeywords, DEFAULT_FAILURE_KEYWORDS);
  const verdict = readAnswerVerdict(trimmed, success, failure);
  if (verdict.kind === "declined") return declined(trimmed);
  if (verdict.kind === "unknown") return { approved: false, error: UNKNOWN_CUSTOM_RESPONSE };
  return {
    approved: true,
    transactionId: firstMatch(answer, config.transactionIdPattern || DEFAULT_TRANSACTION_ID_PATTERN),
  };
}

/**
 * Reads a serial terminal's answer to a sale (`readAnswerVerdict`). Verifone's approval words and
 * Ingenico's leading "OK" or "SUCCESS" carry a long transaction number; any
 * other approval takes a "TXN" id or a number of six digits or more.
 */
export function parseSerialAnswer(
  provider: string,
  answer: string,
  config?: TerminalProtocolConfig,
): TerminalAnswer {
  if (config?.protocol === "custom") return parseCustom(answer, config);
  const trimmed = answer.trim();
  const verdict = readAnswerVerdict(trimmed);
  if (verdict.kind === "declined") return declined(trimmed);
  if (verdict.kind === "unknown") return { approved: false, error: UNKNOWN_RESPONSE };
  // A JSON answer names its id in a field, or names none.
  if (verdict.word === "") return { approved: true, transactionId: verdict.jsonId ?? generatedId() };
  const longId =
    (provider === "verifone" && verdict.word !== "OK") ||
    (provider === "ingenico" && (verdict.word === "SUCCESS" || (verdict.word === "OK" && verdict.first)));
  return {
    approved: true,
    transactionId: firstMatch(answer, longId ? LONG_NUMBER_ID_PATTERN : FALLBACK_TRANSACTION_ID_PATTERN),
  };
}

/** A refund is done when the terminal answers with "SUCCESS" or "APPROVED". */
export function refundApproved(answer: string): boolean {
  return readAnswerVerdict(answer, ["SUCCESS", "APPROVED"]).kind === "approved";
}
