// This station's own hardware choices (printer ports, payment terminal),
// kept in local storage beside the print settings.
import {
  isObject,
  PRINT_SETTINGS_KEY,
  readJsonKey,
  readStoredPrintSettings,
} from "../printing/printSettings";
import { STATION_ID_KEY } from "../printing/printerRouting";
import { RESTAURANT_SETTINGS_KEY } from "../settings/settingsMirror";

export const LOCAL_HARDWARE_KEY = "cvl_local_hardware_v1";

export interface LocalHardwareConfig {
  receiptPrinterPort: string;
  kitchenPrinterPort: string;
  paymentProvider: string;
  paymentPort: string;
  paymentTerminalId: string;
  stationId: string;
  /** ISO text; empty before the first save. */
  updatedAt: string;
}

function text(value: unknown): string {
  return typeof value === "string" ? value : "";
}

function readJson(key: string): unknown {
  try {
    return readJsonKey(key);
  } catch {
    return undefined;
  }
}

/** The stored print settings; an empty object when missing or unreadable. */
export function storedPrintSettings(): Record<string, unknown> {
  try {
    return readStoredPrintSettings() ?? {};
  } catch {
    return {};
  }
}

function fromElsewhere(): LocalHardwareConfig {
  const print = storedPrintSettings();
  const restaurant = readJson(RESTAURANT_SETTINGS_KEY);
  const settings = isObject(restaurant) ? restaurant : {};
  let stationId: string;
  try {
    stationId = localStorage.getItem(STATION_ID_KEY) ?? "";
  } catch {
    stationId = "";
  }
  return {
    receiptPrinterPort: text(print.receiptPrinterPort) || text(print.receiptPrinter) || "USB001",
    kitchenPrinterPort: text(print.kitchenPrinterPort) || "USB002",
    paymentProvider: text(settings.terminalProvider),
    paymentPort: text(settings.terminalPort),
    paymentTerminalId: "",
    stationId,
    updatedAt: "",
  };
}

export function loadLocalHardwareConfig(): LocalHardwareConfig {
  const stored = readJson(LOCAL_HARDWARE_KEY);
  if (!isObject(stored)) return fromElsewhere();
  return { ...fromElsewhere(), ...(stored as Partial<LocalHardwareConfig>) };
}

/** Merges the patch and stamps it; a given printer port also goes into the print settings. */
export function saveLocalHardwareConfig(patch: Partial<LocalHardwareConfig>): LocalHardwareConfig {
  const next: LocalHardwareConfig = {
    ...loadLocalHardwareConfig(),
    ...patch,
    updatedAt: new Date().toISOString(),
  };
  try {
    localStorage.setItem(LOCAL_HARDWARE_KEY, JSON.stringify(next));
    const ports: Record<string, string> = {};
    if (patch.receiptPrinterPort !== undefined) ports.receiptPrinterPort = patch.receiptPrinterPort;
    if (patch.kitchenPrinterPort !== undefined) ports.kitchenPrinterPort = patch.kitchenPrinterPort;
    if (Object.keys(ports).length > 0) {
      const current = readJson(PRINT_SETTINGS_KEY);
      localStorage.setItem(
        PRINT_SETTINGS_KEY,
        JSON.stringify({ ...(isObject(current) ? current : {}), ...ports }),
      );
    }
  } catch {
    // A full storage keeps the previous settings.
  }
  return next;
}
