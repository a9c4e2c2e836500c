// Links inside a toast message. The message is shown as text: an anchor
// written as HTML, or a bare web address, becomes a link part; nothing of the
// message is ever parsed as markup. Only http(s) addresses become links; any
// other anchor (javascript:, file:, data:) keeps just its label as text.

import { getLanguage, translateIn } from "../../i18n/i18nStore";

export type MessagePart = { kind: "text"; text: string } | { kind: "link"; text: string; href: string };

const ANCHOR = /<a\s[^>]*?href\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s>]+))[^>]*>([\s\S]*?)<\/a\s*>/gi;
const BARE_URL = /https?:\/\/[^\s<>"']+/gi;
const INSTALLER = /\.(exe|msi|zip)$/i;

/** The address when it is an absolute http(s) URL, else null. */
export function safeWebUrl(raw: string): string | null {
  try {
    const url = new URL(raw.trim());
    return url.protocol === "http:" || url.protocol === "https:" ? url.href : null;
  } catch {
    return null;
  }
}

function stripTags(text: string): string {
  return text.replace(/<[^>]*>/g, "");
}

/** An installer link is labelled with its file name (the last path piece without the query). */
export function linkLabel(href: string, text: string): string {
  let path: string;
  try {
    path = new URL(href).pathname;
  } catch {
    return text;
  }
  if (!INSTALLER.test(path)) return text;
  let name = path.split("/").pop() ?? "";
  try {
    name = decodeURIComponent(name);
  } catch {
    // Keep the encoded name.
  }
  return "📥 " + (name !== "" ? name : translateIn(getLanguage(), "shell.update.installLink"));
}

function pushText(parts: MessagePart[], text: string): void {
  if (text === "") return;
  const last = parts[parts.length - 1];
  if (last?.kind === "text") last.text += text;
  else parts.push({ kind: "text", text });
}

function splitBare(parts: MessagePart[], text: string): void {
  let at = 0;
  for (const match of text.matchAll(BARE_URL)) {
    // A trailing full stop or bracket belongs to the sentence, not the address.
    const raw = match[0].replace(/[.,;:!?)\]]+$/, "");
    const start = match.index ?? 0;
    pushText(parts, text.slice(at, start));
    const href = safeWebUrl(raw);
    if (href) parts.push({ kind: "link", text: linkLabel(href, raw), href });
    else pushText(parts, raw);
    at = start + raw.length;
  }
  pushText(parts, text.slice(at));
}

export function messageParts(message: string): MessagePart[] {
  const parts: MessagePart[] = [];
  let at = 0;
  for (const match of message.matchAll(ANCHOR)) {
    const start = match.index ?? 0;
    splitBare(parts, stripTags(message.slice(at, start)));
    const href = safeWebUrl(match[1] ?? match[2] ?? match[3] ?? "");
    const label = stripTags(match[4]).trim();
    if (href) parts.push({ kind: "link", text: linkLabel(href, label || href), href });
    else pushText(parts, label);
    at = start + match[0].length;
  }
  splitBare(parts, stripTags(message.slice(at)));
  return parts;
}
