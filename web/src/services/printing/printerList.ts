// The printers the settings panel offers: the system's printers with a port,
// then the network printers found by a scan, each pair of port and name once.
import type { HostRecord } from "../../clients/host/commands";

export type ConnectionKind = "usb" | "network" | "bluetooth" | "serial" | "ethernet" | "other";

export interface PrinterEntry {
  id: string;
  name: string;
  port: string;
  connection: ConnectionKind;
}

const KINDS: ConnectionKind[] = ["usb", "network", "bluetooth", "serial", "ethernet"];

function kind(value: unknown): ConnectionKind {
  const k = typeof value === "string" ? value.toLowerCase() : "";
  return (KINDS as string[]).includes(k) ? (k as ConnectionKind) : "other";
}

export function printerEntries(system: HostRecord[], scanned: HostRecord[] = []): PrinterEntry[] {
  const entries: PrinterEntry[] = [];
  const seen = new Set<string>();
  const add = (printer: HostRecord, ethernet: boolean) => {
    const port = typeof printer.port === "string" ? printer.port.trim() : "";
    if (!port) return;
    const base = typeof printer.name === "string" && printer.name.trim() ? printer.name.trim() : "Printer";
    const name = ethernet ? base + " [Ethernet]" : base;
    const key = port.toLowerCase() + "\n" + name.toLowerCase();
    if (seen.has(key)) return;
    seen.add(key);
    entries.push({
      id: port + "|" + name,
      name,
      port,
      connection: ethernet ? "ethernet" : kind(printer.connection),
    });
  };
  for (const printer of Array.isArray(system) ? system : []) add(printer, false);
  for (const printer of Array.isArray(scanned) ? scanned : []) add(printer, true);
  return entries;
}
