// The cash drawer's rules: which port it kicks through, which ports it must
// refuse, and the history of openings staff see on the drawer tab.
import { readStoredPrintSettings } from "../../services/printing/printSettings";

export const CASH_DRAWER_HISTORY_KEY = "cash_drawer_history";
export const HISTORY_KEPT = 50;
export const HISTORY_SHOWN = 15;

export type DrawerEventType = "open" | "manual_open" | "close";

export interface DrawerEvent {
  id: string;
  timestamp: string;
  type: DrawerEventType;
  reason: string;
  staff: string;
}

function storedPort(key: "receiptPrinterPort" | "receiptPrinter"): string {
  let settings: Record<string, unknown> | undefined;
  try {
    settings = readStoredPrintSettings();
  } catch {
    settings = undefined;
  }
  const value = settings?.[key];
  return typeof value === "string" ? value.trim() : "";
}

/** The receipt printer's port as the drawer tab shows and uses it. */
export function drawerReceiptPort(): string {
  return storedPort("receiptPrinterPort") || storedPort("receiptPrinter");
}

/** The port a test page goes to: the receipt printer's, else USB001. */
export function testPagePort(): string {
  for (const port of [storedPort("receiptPrinterPort"), storedPort("receiptPrinter")]) {
    if (port !== "" && port.toLowerCase() !== "default") return port;
  }
  return "USB001";
}

/** The status card's drawer kick names the receipt port only, else lets the host search. */
export function statusDrawerPort(): string | null {
  return storedPort("receiptPrinterPort") || null;
}

function isDrawerEvent(value: unknown): value is DrawerEvent {
  if (!value || typeof value !== "object") return false;
  const e = value as Record<string, unknown>;
  return typeof e.id === "string" && typeof e.timestamp === "string" && typeof e.type === "string";
}

export function readDrawerHistory(): DrawerEvent[] {
  try {
    const parsed: unknown = JSON.parse(localStorage.getItem(CASH_DRAWER_HISTORY_KEY) ?? "[]");
    return Array.isArray(parsed) ? parsed.filter(isDrawerEvent) : [];
  } catch {
    return [];
  }
}

/** Puts the event first and keeps the newest fifty; answers the new list. */
export function addDrawerEvent(
  type: DrawerEventType,
  reason: string,
  staff: string,
  now: Date = new Date(),
): DrawerEvent[] {
  const event: DrawerEvent = {
    id: String(now.getTime()),
    timestamp: now.toISOString(),
    type,
    reason,
    staff: staff || "Staff",
  };
  const next = [event, ...readDrawerHistory()].slice(0, HISTORY_KEPT);
  try {
    localStorage.setItem(CASH_DRAWER_HISTORY_KEY, JSON.stringify(next));
  } catch {
    // A full storage keeps the list for this page only.
  }
  return next;
}
