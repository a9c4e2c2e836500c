// The keyboard's rules: which fields it serves, which pad they get, when it
// opens by itself, its layouts, and how a key changes a field's value.
export type Pad = "numeric" | "letters";
export type Page = "letters" | "symbols";
export type Shift = "off" | "once" | "locked";

const TEXT_TYPES = ["text", "search", "tel", "url", "email", "password", "number"];

export function isEligibleField(el: Element | null): el is HTMLInputElement | HTMLTextAreaElement {
  if (!(el instanceof HTMLInputElement) && !(el instanceof HTMLTextAreaElement)) return false;
  if (el.disabled || el.readOnly) return false;
  if (el.closest('[data-osk="off"]')) return false;
  if (el instanceof HTMLInputElement) {
    const type = (el.getAttribute("type") ?? "").toLowerCase();
    if (type !== "" && !TEXT_TYPES.includes(type)) return false;
  }
  return true;
}

export function padFor(el: HTMLInputElement | HTMLTextAreaElement): Pad {
  const forced = el.closest("[data-osk-layout]")?.getAttribute("data-osk-layout");
  if (forced === "numeric") return "numeric";
  if (forced === "text") return "letters";
  if (el instanceof HTMLInputElement && (el.type === "tel" || el.type === "number")) return "numeric";
  const mode = (el.getAttribute("inputmode") ?? "").toLowerCase();
  if (mode === "numeric" || mode === "decimal" || mode === "tel") return "numeric";
  return "letters";
}

export interface OpenContext {
  enabled: boolean;
  autoOpen: "touch" | "always" | "never";
  touchCapable: boolean;
  stationInstall: boolean;
  innerWidth: number;
  innerHeight: number;
}

export function opensByItself(c: OpenContext): boolean {
  if (!c.enabled) return false;
  if (c.autoOpen === "always") return true;
  if (c.autoOpen !== "touch") return false;
  const smallWindow = c.innerWidth > 0 && c.innerHeight > 0 && c.innerWidth <= 1280 && c.innerHeight <= 900;
  return c.touchCapable || c.stationInstall || smallWindow;
}

export interface KeySpec {
  /** What the key does: a character, or one of the named actions. */
  action: string;
  label: string;
  width?: number;
}

const chars = (text: string): KeySpec[] => [...text].map((ch) => ({ action: "char:" + ch, label: ch }));

export const NUMERIC_ROWS: KeySpec[][] = [
  chars("123"),
  chars("456"),
  chars("789"),
  [...chars(".0"), { action: "backspace", label: "⌫" }],
  [
    { action: "left", label: "←", width: 1 },
    { action: "right", label: "→", width: 1 },
    { action: "enter", label: "↵", width: 2 },
  ],
];

const LETTER_ROWS: Record<"tr" | "en", string[]> = {
  tr: ["qwertyuıopğü", "asdfghjklşi", "zxcvbnmöç"],
  en: ["qwertyuiop", "asdfghjkl", "zxcvbnm"],
};

export function letterRows(layout: "tr" | "en"): KeySpec[][] {
  const [first, second, third] = LETTER_ROWS[layout];
  return [
    chars("1234567890"),
    chars(first),
    chars(second),
    [
      { action: "shift", label: "⇧", width: 1.6 },
      ...chars(third),
      { action: "backspace", label: "⌫", width: 1.6 },
    ],
  ];
}

export const SYMBOL_ROWS: KeySpec[][] = [
  chars("1234567890"),
  chars("@#$%&*-+()"),
  chars("!\"':;/?,."),
  [...chars("€£_="), { action: "backspace", label: "⌫", width: 1.6 }],
];

export function bottomRow(page: Page, layout: "tr" | "en", lettersLabel: string): KeySpec[] {
  return [
    { action: "page", label: page === "letters" ? "?123" : lettersLabel, width: 1.6 },
    { action: "layout", label: layout.toUpperCase(), width: 1.4 },
    { action: "char:,", label: ",", width: 1 },
    { action: "char: ", label: "", width: 5 },
    { action: "char:.", label: ".", width: 1 },
    { action: "left", label: "←", width: 1 },
    { action: "right", label: "→", width: 1 },
    ...(page === "letters" ? [{ action: "enter", label: "↵", width: 2 }] : []),
  ];
}

export function nextShift(shift: Shift): Shift {
  return shift === "off" ? "once" : shift === "once" ? "locked" : "off";
}

export function shifted(ch: string, layout: "tr" | "en"): string {
  return layout === "tr" ? ch.toLocaleUpperCase("tr-TR") : ch.toUpperCase();
}

export interface Edit {
  value: string;
  caret: number;
}

/**
 * The value after inserting `text` in place of the selection. A maximum
 * length cuts the inserted text to the room left, never what was typed before.
 */
export function insertText(value: string, start: number, end: number, text: string, maxLength: number): Edit {
  const before = value.slice(0, start);
  const after = value.slice(end);
  let inserted = text;
  if (maxLength >= 0) inserted = inserted.slice(0, Math.max(0, maxLength - before.length - after.length));
  return { value: before + inserted + after, caret: before.length + inserted.length };
}

export function deleteBack(value: string, start: number, end: number): Edit {
  if (start !== end) return { value: value.slice(0, start) + value.slice(end), caret: start };
  if (start === 0) return { value, caret: 0 };
  return { value: value.slice(0, start - 1) + value.slice(start), caret: start - 1 };
}
