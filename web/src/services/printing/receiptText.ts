/**
 * Receipt text as printable text only. Every byte below 0x20 and DEL reaches
 * an ESC/POS printer as a command (ESC p opens the cash drawer, GS V cuts the
 * paper), so text from a customer, a menu or the settings must carry none.
 */

const LINE_BREAKS = /\r\n|[\t\r\n]/g;
// eslint-disable-next-line no-control-regex
const CONTROLS = /[\u0000-\u0008\u000b-\u001f\u007f]/g;
// eslint-disable-next-line no-control-regex
const CONTROLS_BUT_LINE_FEED = /[\u0000-\u0009\u000b-\u001f\u007f]/g;

/** One line: tabs and line breaks become a space, other control characters go. */
export function receiptLine(text: string): string {
  return text.replace(LINE_BREAKS, " ").replace(CONTROLS, "");
}

/** Text the host splits into lines itself (footer, QR caption): line feeds stay. */
export function receiptLines(text: string): string {
  return text.replace(/\r\n?/g, "\n").replace(/\t/g, " ").replace(CONTROLS_BUT_LINE_FEED, "");
}

/** The fields whose line feeds are the host's to split. */
const MULTI_LINE_FIELDS = new Set(["footer_text", "qr_caption"]);
/** Data rather than text: the host sends it with its length, never as a line. */
const DATA_FIELDS = new Set(["qr_payload"]);

/** Every text of a receipt request made printable, at any depth. */
export function printableReceiptRequest<T>(value: T, field = ""): T {
  if (typeof value === "string") {
    if (DATA_FIELDS.has(field)) return value;
    return (MULTI_LINE_FIELDS.has(field) ? receiptLines(value) : receiptLine(value)) as T;
  }
  if (Array.isArray(value)) return value.map((v) => printableReceiptRequest(v, field)) as T;
  if (typeof value === "object" && value !== null) {
    const out: Record<string, unknown> = {};
    for (const [k, v] of Object.entries(value)) out[k] = printableReceiptRequest(v, k);
    return out as T;
  }
  return value;
}
