// The print settings of this station: what the print functions read
// (`getPrintSettings`), what the settings panel stores, and the part of them
// that the restaurant shares through its cloud settings.
import { readRestaurantSettings } from "./restaurantSettingsLink";

export const PRINT_SETTINGS_KEY = "print_settings";
export const LEGACY_PRINT_SETTINGS_KEY = "printSettings";

type Stored = Record<string, unknown>;

export interface PrintSettings {
  autoPrintKiosk: boolean;
  autoPrintPOS: boolean;
  autoPrintMobile: boolean;
  autoPrintOnline: boolean;
  autoPrintReceipts: boolean;
  posPrintKitchenTicket: boolean;
  receiptPrinter: string;
  receiptPrinterPort: string;
  kitchenPrinterPort?: string;
  paperSize: string;
  copies: number;
  receiptTemplate: string;
  receiptTitleFontScale: number;
  receiptBodyFontScale: number;
}

/**
 * The switches and font scales are the restaurant's; printers, paper and
 * copies belong to each station, so only these keys travel through the
 * cloud's `printSettings` (one station's save must not move another's printers).
 */
export const SHARED_PRINT_KEYS = [
  "autoPrintKiosk",
  "autoPrintPOS",
  "autoPrintMobile",
  "autoPrintOnline",
  "autoPrintReceipts",
  "autoPrintKitchenOrders",
  "posPrintKitchenTicket",
  "receiptTitleFontScale",
  "receiptBodyFontScale",
] as const;

/** A font scale as the host's receipt reader takes it: a whole number 1 to 3. */
export function clampFontScale(value: unknown): number {
  const n =
    typeof value === "number"
      ? value
      : typeof value === "string" && value.trim() !== ""
        ? Number(value)
        : NaN;
  if (!Number.isFinite(n)) return 1;
  return Math.min(3, Math.max(1, Math.round(n)));
}

export function isObject(value: unknown): value is Stored {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

export function readJsonKey(key: string): unknown {
  const text = localStorage.getItem(key);
  return text === null ? undefined : (JSON.parse(text) as unknown);
}

/** The stored print settings (`print_settings`, else the older key), or nothing. */
export function readStoredPrintSettings(): Stored | undefined {
  const stored = readJsonKey(PRINT_SETTINGS_KEY) ?? readJsonKey(LEGACY_PRINT_SETTINGS_KEY);
  return isObject(stored) ? stored : undefined;
}

function text(value: unknown): string | undefined {
  return typeof value === "string" && value !== "" ? value : undefined;
}

export function getPrintSettings(): PrintSettings {
  const defaults = (scales: Stored): PrintSettings => ({
    autoPrintKiosk: true,
    autoPrintPOS: true,
    autoPrintMobile: true,
    autoPrintOnline: true,
    autoPrintReceipts: true,
    posPrintKitchenTicket: false,
    receiptPrinter: "default",
    receiptPrinterPort: "default",
    paperSize: "80mm",
    copies: 1,
    receiptTemplate: "standard",
    receiptTitleFontScale: clampFontScale(scales.receiptTitleFontScale),
    receiptBodyFontScale: clampFontScale(scales.receiptBodyFontScale),
  });
  try {
    const restaurant = readRestaurantSettings();
    const stored = readStoredPrintSettings();
    if (!stored) return defaults(restaurant);
    const scale = (key: "receiptTitleFontScale" | "receiptBodyFontScale") =>
      clampFontScale(stored[key] ?? restaurant[key]);
    const copies = typeof stored.copies === "number" && stored.copies >= 1 ? Math.round(stored.copies) : 1;
    return {
      autoPrintKiosk: stored.autoPrintKiosk !== false,
      autoPrintPOS: stored.autoPrintPOS !== false,
      autoPrintMobile: stored.autoPrintMobile !== false,
      autoPrintOnline: stored.autoPrintOnline !== false,
      autoPrintReceipts: stored.autoPrintReceipts !== false,
      posPrintKitchenTicket: stored.posPrintKitchenTicket === true,
      receiptPrinter: text(stored.receiptPrinter) ?? text(stored.receiptPrinterPort) ?? "default",
      receiptPrinterPort: text(stored.receiptPrinterPort) ?? text(stored.receiptPrinter) ?? "default",
      kitchenPrinterPort: text(stored.kitchenPrinterPort),
      paperSize: text(stored.paperSize) ?? "80mm",
      copies,
      receiptTemplate: text(stored.receiptTemplate) ?? "standard",
      receiptTitleFontScale: scale("receiptTitleFontScale"),
      receiptBodyFontScale: scale("receiptBodyFontScale"),
    };
  } catch {
    return defaults({});
  }
}

/** What the settings panel stores under `print_settings`. */
export interface StoredPrintSettings {
  autoPrintKiosk: boolean;
  autoPrintPOS: boolean;
  autoPrintMobile: boolean;
  autoPrintOnline: boolean;
  autoPrintKitchenOrders: boolean;
  posPrintKitchenTicket: boolean;
  receiptPrinter: string;
  kitchenPrinter: string;
  receiptPrinterPort: string;
  kitchenPrinterPort: string;
  receiptPrinterName: string;
  kitchenPrinterName: string;
  paperSize: string;
  copies: number;
  receiptTitleFontScale: number;
  receiptBodyFontScale: number;
}

export const PANEL_DEFAULTS: StoredPrintSettings = {
  autoPrintKiosk: true,
  autoPrintPOS: true,
  autoPrintMobile: true,
  autoPrintOnline: true,
  autoPrintKitchenOrders: true,
  posPrintKitchenTicket: false,
  receiptPrinter: "default",
  kitchenPrinter: "default",
  receiptPrinterPort: "USB001",
  kitchenPrinterPort: "USB002",
  receiptPrinterName: "",
  kitchenPrinterName: "",
  paperSize: "80mm",
  copies: 1,
  receiptTitleFontScale: 1,
  receiptBodyFontScale: 1,
};

/** Only the shared switches and font scales of a `printSettings` object. */
export function sharedPart(source: unknown): Stored {
  const out: Stored = {};
  if (!isObject(source)) return out;
  for (const key of SHARED_PRINT_KEYS) {
    const value = source[key];
    if (key.endsWith("FontScale")) {
      if (value !== undefined && value !== null) out[key] = clampFontScale(value);
    } else if (typeof value === "boolean") {
      out[key] = value;
    }
  }
  return out;
}

/**
 * The panel's view: this station's `print_settings` over the restaurant's
 * shared part over the defaults; the restaurant's own switches win.
 */
export function panelSettings(stored: unknown, restaurant: Stored): StoredPrintSettings {
  const merged: Stored = {
    ...PANEL_DEFAULTS,
    ...sharedPart(restaurant.printSettings),
    ...(isObject(stored) ? stored : {}),
  };
  for (const key of ["autoPrintKiosk", "autoPrintPOS", "autoPrintMobile", "autoPrintOnline"] as const) {
    if (typeof restaurant[key] === "boolean") merged[key] = restaurant[key];
  }
  merged.receiptTitleFontScale = clampFontScale(merged.receiptTitleFontScale);
  merged.receiptBodyFontScale = clampFontScale(merged.receiptBodyFontScale);
  return merged as unknown as StoredPrintSettings;
}

/** Merges the restaurant's shared print settings over this station's; answers whether it was stored. */
export function mergeSharedIntoStation(printSettings: unknown): boolean {
  const shared = sharedPart(printSettings);
  if (Object.keys(shared).length === 0) return false;
  let current: Stored;
  try {
    current = readStoredPrintSettings() ?? {};
  } catch {
    current = {};
  }
  const next = { ...current, ...shared };
  try {
    localStorage.setItem(PRINT_SETTINGS_KEY, JSON.stringify(next));
  } catch {
    return false;
  }
  return true;
}

export function storeStationPrintSettings(settings: StoredPrintSettings): void {
  try {
    localStorage.setItem(PRINT_SETTINGS_KEY, JSON.stringify(settings));
  } catch {
    // A full storage keeps the previous settings.
  }
}
