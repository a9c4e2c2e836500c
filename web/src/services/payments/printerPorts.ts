// Which printer port the cash drawer is kicked through: the drawer hangs on
// the receipt printer's RJ11 socket, so a network printer cannot open it.
import { loadLocalHardwareConfig, storedPrintSettings } from "./localHardwareConfig";

export const DRAWER_NEEDS_LOCAL_PRINTER =
  "Cash drawer needs the USB/COM receipt printer (RJ11), not an ethernet IP. Set Receipt printer in Hardware → Print settings.";

const IPV4_WITH_PORT = /^\d{1,3}(\.\d{1,3}){3}(:\d+)?$/;
const HOST_WITH_PORT = /^[a-z0-9][a-z0-9.-]*:\d+$/;
// Windows device names end in ":" too ("LPT1:", "COM3:", "USB001:"); they are local ports.
const LOCAL_DEVICE = /^(com|lpt|usb)\d+:/;

/**
 * True for a network printer address: an IPv4 address with an optional port,
 * "tcp://…", or a host name followed by ":" and a port number.
 */
export function isNetworkPrinterPort(port: string | null | undefined): boolean {
  const p = (port ?? "").trim().toLowerCase();
  if (p === "" || p === "default") return false;
  if (p.startsWith("tcp://")) return p.length > "tcp://".length;
  if (IPV4_WITH_PORT.test(p)) return true;
  return HOST_WITH_PORT.test(p) && !LOCAL_DEVICE.test(p);
}

function usable(value: unknown): string | undefined {
  if (typeof value !== "string") return undefined;
  const trimmed = value.trim();
  return trimmed !== "" && trimmed.toLowerCase() !== "default" ? trimmed : undefined;
}

/**
 * The receipt printer's port for the cash drawer, or null to let the host
 * search; throws `DRAWER_NEEDS_LOCAL_PRINTER` for a network address.
 */
export function resolveReceiptPrinterPort(port?: string | null): string | null {
  const print = storedPrintSettings();
  const candidates = [
    port,
    loadLocalHardwareConfig().receiptPrinterPort,
    print.receiptPrinterPort,
    print.receiptPrinter,
  ];
  for (const candidate of candidates) {
    const found = usable(candidate);
    if (found === undefined) continue;
    if (isNetworkPrinterPort(found)) throw new Error(DRAWER_NEEDS_LOCAL_PRINTER);
    return found;
  }
  return null;
}
