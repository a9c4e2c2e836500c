// Card-terminal auto-detection for the terminal tab: the host's device scan,
// read against the makers' USB ids and the bank and model name patterns.
import { isInsideHost } from "../../clients/host/bridge";
import { checkHardwareStatus, scanHardwareDevices, type HostRecord } from "../../clients/host/commands";
import { usbId } from "../../services/payments";

export type Confidence = "high" | "medium";

export interface TerminalModel {
  name: string;
  provider: string;
  confidence: Confidence;
}

interface VendorRow {
  vendorName: string;
  models: Record<string, TerminalModel>;
  other: TerminalModel;
}

function modelsOf(
  vendor: string,
  provider: string,
  entries: [string, string][],
): Record<string, TerminalModel> {
  return Object.fromEntries(
    entries.map(([id, name]) => [id, { name: vendor + " " + name, provider, confidence: "high" }]),
  );
}

// Only the makers' own vendor ids as the USB id database gives them: an id that
// belongs to another maker would make any of its devices (a webcam, a phone) a
// terminal. PAX and Square devices are found by their names instead.
export const TERMINAL_USB_VENDORS: Readonly<Record<string, VendorRow>> = {
  "0x11CA": {
    vendorName: "Verifone",
    models: modelsOf("Verifone", "verifone", [
      ["0x0001", "VX520"],
      ["0x0002", "VX680"],
      ["0x0003", "P400"],
      ["0x0004", "MX915"],
      ["0x0005", "VX805"],
      ["0x0006", "VX810"],
      ["0x0007", "VX820"],
      ["0x0008", "MX925"],
      ["0x0009", "MX960"],
      ["0x000A", "V240m"],
      ["0x000B", "V400m"],
    ]),
    other: { name: "Verifone Terminal", provider: "verifone", confidence: "medium" },
  },
  "0x0B00": {
    vendorName: "Ingenico",
    models: modelsOf("Ingenico", "ingenico", [
      ["0x0161", "iWL250"],
      ["0x0162", "iSC250"],
      ["0x0163", "iPP320"],
      ["0x0164", "iWL252"],
      ["0x0165", "iWL255"],
      ["0x0166", "iSC480"],
      ["0x0167", "iPP350"],
      ["0x0168", "iCT250"],
      ["0x0169", "iCT220"],
    ]),
    other: { name: "Ingenico Terminal", provider: "ingenico", confidence: "medium" },
  },
};

export interface NamePattern {
  pattern: RegExp;
  name: string;
  provider: string;
  confidence: Confidence;
}

const bank = (pattern: RegExp, name: string, provider: string, confidence: Confidence): NamePattern => ({
  pattern,
  name,
  provider,
  confidence,
});

export const TERMINAL_BANK_PATTERNS: readonly NamePattern[] = [
  bank(/barclays|barclaycard/i, "Barclays", "hardware", "high"),
  bank(/hsbc/i, "HSBC", "hardware", "high"),
  bank(/lloyds|lloydsbank/i, "Lloyds", "hardware", "high"),
  bank(/natwest|national.*westminster/i, "NatWest", "hardware", "high"),
  bank(/santander/i, "Santander", "hardware", "high"),
  bank(/worldpay/i, "Worldpay", "worldpay", "high"),
  bank(/select.*terminal/i, "Worldpay Select", "worldpay", "medium"),
  bank(/sumup/i, "SumUp", "sumup", "high"),
  bank(/zettle|izettle/i, "Zettle", "zettle", "high"),
  bank(/stripe.*terminal/i, "Stripe", "stripe", "high"),
  bank(/stripe.*s700/i, "Stripe S700", "stripe", "high"),
  bank(/wisepad/i, "Stripe WisePad", "stripe", "high"),
  bank(/square.*terminal/i, "Square", "square", "high"),
  bank(/square.*reader/i, "Square Reader", "square", "high"),
  bank(/pax.*s80/i, "PAX S80", "pax", "high"),
  bank(/pax.*s90/i, "PAX S90", "pax", "high"),
  bank(/pax.*s920/i, "PAX S920", "pax", "high"),
  bank(/pax.*s300/i, "PAX S300", "pax", "high"),
  bank(/spire/i, "Spire", "hardware", "medium"),
  bank(/clover/i, "Clover", "hardware", "medium"),
];

/** A model written as it is or with a hyphen inside ("vx520", "vx-520", "i-wl250"). */
function modelPattern(vendor: string, model: string, provider: string): NamePattern {
  const chars = [...model.toLowerCase()].map((c) => c.replace(/[.*+?^${}()|[\]\\]/g, "\\$&"));
  return {
    pattern: new RegExp("\\b" + chars.join("-?") + "(?![0-9a-z])", "i"),
    name: vendor + " " + model,
    provider,
    confidence: "high",
  };
}

export const TERMINAL_MODEL_PATTERNS: readonly NamePattern[] = [
  ...["VX520", "VX680", "VX805", "VX810", "VX820", "P400", "MX915", "MX925", "MX960", "V240m", "V400m"].map(
    (m) => modelPattern("Verifone", m, "verifone"),
  ),
  ...["iWL250", "iWL252", "iWL255", "iSC250", "iSC480", "iPP320", "iPP350", "iCT250", "iCT220"].map((m) =>
    modelPattern("Ingenico", m, "ingenico"),
  ),
  ...["S80", "S90", "S920", "S300", "E500", "E800", "A920"].map((m) => modelPattern("PAX", m, "pax")),
  { pattern: /square.*terminal/i, name: "Square Terminal", provider: "square", confidence: "high" },
  { pattern: /square.*reader/i, name: "Square Reader", provider: "square", confidence: "high" },
  { pattern: /stripe.*s700/i, name: "Stripe S700", provider: "stripe", confidence: "high" },
  { pattern: /stripe.*wisepad\s*3/i, name: "Stripe WisePad 3", provider: "stripe", confidence: "high" },
  { pattern: /sumup.*air/i, name: "SumUp Air", provider: "sumup", confidence: "high" },
  { pattern: /sumup.*3g/i, name: "SumUp 3G", provider: "sumup", confidence: "high" },
  { pattern: /zettle.*reader\s*2/i, name: "Zettle Reader 2", provider: "zettle", confidence: "high" },
  { pattern: /zettle.*terminal/i, name: "Zettle Terminal", provider: "zettle", confidence: "high" },
];

const TERMINAL_WORDS = [
  "terminal",
  "payment",
  "pos",
  "card reader",
  "efpos",
  "eftpos",
  "chip",
  "pin pad",
  "contactless",
];
const VENDOR_WORDS = ["verifone", "ingenico", "pax", "square", "stripe", "sumup", "zettle", "worldpay"];
const PROVIDER_BY_VENDOR: [string, string][] = [
  ["verifone", "verifone"],
  ["ingenico", "ingenico"],
  ["square", "square"],
  ["stripe", "stripe"],
  ["sumup", "sumup"],
  ["zettle", "zettle"],
  ["izettle", "zettle"],
  ["worldpay", "worldpay"],
  ["pax", "pax"],
];

export interface DetectedPaymentTerminal {
  vendorId: string;
  productId: string;
  vendorName: string;
  productName: string;
  connection: "serial" | "usb";
  port?: string;
  suggestedProvider: string;
  confidence: Confidence;
}

/** A USB id as "0x" and four upper-case hexadecimal digits; "" when there is none. */
export function formatUsbId(value: unknown): string {
  const n = usbId(typeof value === "number" || typeof value === "string" ? value : undefined);
  return n === undefined ? "" : "0x" + n.toString(16).toUpperCase().padStart(4, "0");
}

function text(value: unknown): string {
  return typeof value === "string" ? value : "";
}

/** The device as a payment terminal, or null when nothing marks it as one. */
export function classifyTerminalDevice(device: HostRecord): DetectedPaymentTerminal | null {
  const vendorId = formatUsbId(device.vendor_id);
  const productId = formatUsbId(device.product_id);
  const connection = text(device.connection_type).toLowerCase() === "serial" ? "serial" : "usb";
  const port = text(device.port) || text(device.port_name) || undefined;
  const base = { vendorId, productId, connection, ...(port ? { port } : {}) } as const;
  const known = TERMINAL_USB_VENDORS[vendorId];
  if (known) {
    const model = known.models[productId] ?? known.other;
    return {
      ...base,
      vendorName: known.vendorName,
      productName: model.name,
      suggestedProvider: model.provider,
      confidence: model.confidence,
    };
  }
  const vendorName = text(device.vendor_name);
  const productName = text(device.product_name);
  const haystack = (vendorName + " " + productName).toLowerCase();
  const vendorLower = vendorName.toLowerCase();
  const bankMatch = TERMINAL_BANK_PATTERNS.find((p) => p.pattern.test(haystack));
  const modelMatch = TERMINAL_MODEL_PATTERNS.find((p) => p.pattern.test(haystack));
  const looksLikeTerminal =
    bankMatch !== undefined ||
    modelMatch !== undefined ||
    TERMINAL_WORDS.some((w) => haystack.includes(w)) ||
    VENDOR_WORDS.some((w) => vendorLower.includes(w));
  if (!looksLikeTerminal) return null;
  let found: TerminalModel;
  if (modelMatch) found = modelMatch;
  else if (bankMatch) found = { ...bankMatch, name: bankMatch.name + " Terminal" };
  else {
    const byVendor = PROVIDER_BY_VENDOR.find(([word]) => haystack.includes(word));
    found = {
      name: productName || "Payment Terminal",
      provider: byVendor?.[1] ?? "hardware",
      confidence: byVendor ? "high" : "medium",
    };
  }
  return {
    ...base,
    vendorName: vendorName || "Unknown Vendor",
    productName: found.name,
    suggestedProvider: found.provider,
    confidence: found.confidence,
  };
}

/** The terminals among the host's devices; empty outside the host or when no card reader is connected. */
export async function detectPaymentTerminals(): Promise<DetectedPaymentTerminal[]> {
  if (!isInsideHost()) return [];
  try {
    // The full check: the quick one fills only the printer slot, so the card
    // reader would never count as connected.
    const status = await checkHardwareStatus({ full: true });
    if (status?.card_reader?.connected !== true) return [];
    const devices = await scanHardwareDevices();
    return (Array.isArray(devices) ? devices : [])
      .map(classifyTerminalDevice)
      .filter((t): t is DetectedPaymentTerminal => t !== null);
  } catch {
    // A missing bridge or a failed scan: nothing detected.
    return [];
  }
}

/** The record fields "Quick Setup" writes for a detected terminal. */
export function quickSetupFields(terminal: DetectedPaymentTerminal): Record<string, unknown> {
  const fields: Record<string, unknown> = {
    terminalProvider: terminal.suggestedProvider,
    terminalConnectionType: terminal.connection,
    terminalBaudRate: 9600,
  };
  if (terminal.connection === "serial" && terminal.port) fields.terminalPort = terminal.port;
  if (terminal.connection === "usb" && terminal.vendorId && terminal.productId) {
    fields.terminalVendorId = terminal.vendorId;
    fields.terminalProductId = terminal.productId;
  }
  return fields;
}
