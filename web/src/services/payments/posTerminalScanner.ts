// Card terminals the host's hardware scan finds, and charging one through
// the host's terminal command.
import { isInsideHost } from "../../clients/host/bridge";
import { processTerminalPayment, scanHardwareDevices, type HostRecord } from "../../clients/host/commands";
import { messageOf, nowIso, type PagePaymentResult } from "./types";

export type DetectedTerminalStatus = "ready" | "needs_driver" | "error" | "disconnected";

export interface DetectedTerminal {
  /** `vendor_id` "_" `product_id`: the id the host's terminal command takes back. */
  id: string;
  name: string;
  type: string;
  connection: string;
  status: DetectedTerminalStatus;
  capabilities: string[];
  offlineMode: boolean;
  offlineLimit: number;
  vendorId: string;
  productId: string;
  driverStatus: unknown;
  /** A serial port, when the terminal has one. */
  port?: string;
}

const TERMINAL_WORDS = [
  "card",
  "payment",
  "terminal",
  "reader",
  "pos",
  "chip",
  "pin",
  "contactless",
  "nfc",
  "tap",
  "efpos",
  "eftpos",
  "pin pad",
  "card reader",
  "verifone",
  "ingenico",
  "square",
  "izettle",
  "zettle",
  "stripe",
  "paypal",
  "sumup",
  "worldpay",
  "pax",
  "spire",
  "clover",
  "miura",
  "datecs",
  "barclays",
  "barclaycard",
  "hsbc",
  "lloyds",
  "lloydsbank",
  "natwest",
  "national westminster",
  "santander",
  "vx520",
  "vx680",
  "vx805",
  "vx810",
  "vx820",
  "p400",
  "mx915",
  "mx925",
  "mx960",
  "iwl250",
  "iwl252",
  "iwl255",
  "isc250",
  "isc480",
  "ipp320",
  "ipp350",
  "ict250",
  "ict220",
  "s80",
  "s90",
  "s920",
  "s300",
  "e500",
  "e800",
  "a920",
];

const TYPE_WORDS = ["verifone", "ingenico", "square", "izettle", "stripe", "paypal", "sumup", "worldpay"];

const CAPABILITY_WORDS: [string, string][] = [
  ["chip", "chip_pin"],
  ["swipe", "swipe"],
  ["nfc", "nfc"],
  ["bluetooth", "bluetooth"],
  ["wifi", "wifi"],
  ["ethernet", "ethernet"],
  ["receipt", "receipt_print"],
  ["display", "customer_display"],
];

function text(value: unknown): string {
  return typeof value === "string" ? value : "";
}

function nameKey(device: HostRecord): string {
  return (text(device.vendor_name) + " " + text(device.product_name)).toLowerCase();
}

export function isTerminalDevice(device: HostRecord): boolean {
  const n = nameKey(device);
  const type = text(device.device_type).toLowerCase();
  return TERMINAL_WORDS.some((word) => n.includes(word) || type.includes(word));
}

/** The host's `driver_status` (a text, or an object for an error) as the terminal's state. */
export function terminalStatusOf(driverStatus: unknown): DetectedTerminalStatus {
  if (typeof driverStatus !== "string") return "disconnected";
  switch (driverStatus.toLowerCase()) {
    case "installed":
      return "ready";
    case "available":
    case "needsupdate":
      return "needs_driver";
    case "error":
      return "error";
    default:
      return "disconnected";
  }
}

export function detectedTerminalOf(device: HostRecord): DetectedTerminal {
  const n = nameKey(device);
  const vendorId = text(device.vendor_id);
  const productId = text(device.product_id);
  const offlineLimit = n.includes("verifone")
    ? 50
    : n.includes("ingenico")
      ? 30
      : n.includes("square") || n.includes("stripe")
        ? 0
        : 25;
  const terminal: DetectedTerminal = {
    id: vendorId + "_" + productId,
    name: (text(device.vendor_name) || "Unknown") + " " + (text(device.product_name) || "Terminal"),
    type: TYPE_WORDS.find((word) => n.includes(word)) ?? "generic",
    connection: text(device.connection_type) || "unknown",
    status: terminalStatusOf(device.driver_status),
    capabilities: [
      "card",
      "contactless",
      ...CAPABILITY_WORDS.filter(([w]) => n.includes(w)).map(([, c]) => c),
    ],
    offlineMode:
      n.includes("verifone") || n.includes("ingenico") || !(n.includes("square") || n.includes("stripe")),
    offlineLimit,
    vendorId,
    productId,
    driverStatus: device.driver_status,
  };
  const port = text(device.port) || text(device.port_name);
  if (port) terminal.port = port;
  return terminal;
}

/** Money on the page: "£" and two decimals. */
function pounds(amount: number): string {
  return "£" + amount.toFixed(2);
}

export class PosTerminalScanner {
  private terminals: DetectedTerminal[] = [];
  private scannedAt: number | null = null;

  async scanPOSTerminals(): Promise<DetectedTerminal[]> {
    if (!isInsideHost()) return [];
    try {
      const devices = await scanHardwareDevices();
      this.terminals = (Array.isArray(devices) ? devices : [])
        .filter(isTerminalDevice)
        .map(detectedTerminalOf);
      this.scannedAt = Date.now();
      return this.terminals;
    } catch {
      return [];
    }
  }

  /** The terminals of the last scan and when it ran (ms), or null before the first. */
  lastScan(): { terminals: DetectedTerminal[]; at: number | null } {
    return { terminals: this.terminals, at: this.scannedAt };
  }

  async processPayment(
    terminal: DetectedTerminal,
    amount: number,
    orderId: string,
  ): Promise<PagePaymentResult> {
    const refused = (error: string): PagePaymentResult => ({
      success: false,
      error,
      method: "terminal",
      terminal: terminal.name,
      amount,
      timestamp: nowIso(),
    });
    if (terminal.status !== "ready") return refused("Terminal " + terminal.name + " is not ready");
    if (terminal.offlineMode && amount > terminal.offlineLimit)
      return refused("Amount " + pounds(amount) + " exceeds offline limit " + pounds(terminal.offlineLimit));
    try {
      const result = await processTerminalPayment({
        terminalId: terminal.id,
        amount,
        orderId,
        offlineMode: terminal.offlineMode,
      });
      if (!result.success) return refused(result.error || "Payment failed");
      return {
        success: true,
        transactionId: result.transaction_id,
        method: "terminal",
        terminal: terminal.name,
        amount,
        timestamp: nowIso(),
      };
    } catch (error) {
      return refused(messageOf(error) || "Payment failed");
    }
  }
}

export const posTerminalScanner = new PosTerminalScanner();
