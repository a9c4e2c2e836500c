// Which printer and template an order goes to, from the printer
// configurations and print rules kept on this station; the station's id; and
// the lists of orders this station has already printed.
import { isInsideHost } from "../../clients/host/bridge";

export const PRINTER_CONFIGS_KEY = "printer_configs";
export const PRINT_RULES_KEY = "print_rules";
export const STATION_ID_KEY = "station_id";
export const PRINTED_ORDERS_KEY = "printed_order_ids";
export const KITCHEN_PRINTED_ORDERS_KEY = "kitchen_printed_order_ids";
export const PRINTED_LIST_LIMIT = 500;

export interface PrinterConfig {
  id: string;
  name: string;
  type: string;
  enabled: boolean;
  paper_size?: string;
  template?: string;
  port?: string;
  device_id?: string;
  station_id?: string;
}

export interface PrintRule {
  id: string;
  source: string;
  payment_method: string;
  target_printer: string;
  template: string;
  enabled: boolean;
  priority: number;
  station_id?: string;
}

export interface PrinterChoice {
  printer: PrinterConfig;
  template: string;
}

const DEFAULT_CONFIGS: PrinterConfig[] = [
  {
    id: "default-counter",
    name: "Counter Receipt Printer",
    type: "counter",
    enabled: true,
    paper_size: "80mm",
    template: "POS",
  },
  {
    id: "default-kitchen",
    name: "Kitchen Order Printer",
    type: "kitchen",
    enabled: true,
    paper_size: "80mm",
    template: "KITCHEN",
  },
];

const rule = (
  id: string,
  source: string,
  method: string,
  target: string,
  template: string,
  priority = 10,
): PrintRule => ({
  id,
  source,
  payment_method: method,
  target_printer: target,
  template,
  enabled: true,
  priority,
});

const DEFAULT_RULES: PrintRule[] = [
  rule("kiosk-card", "kiosk", "card", "default-counter", "KIOSK"),
  rule("kiosk-cash", "kiosk", "cash", "default-counter", "KIOSK"),
  rule("pos-all", "pos", "all", "default-counter", "POS"),
  rule("mobile-all", "mobile", "all", "default-counter", "MOBILE"),
  rule("online-all", "online", "all", "default-counter", "ONLINE"),
  rule("online-all-copy", "online", "all", "default-counter", "ONLINE"),
  rule("online-kitchen", "online", "all", "default-kitchen", "KITCHEN", 5),
  rule("pos-kitchen", "pos", "all", "default-kitchen", "KITCHEN"),
];

const ONLINE_SOURCES = new Set(["uber_eats", "deliveroo", "just_eat", "website", "woocommerce"]);

function routingSource(source: string): string {
  const s = source.toLowerCase();
  if (ONLINE_SOURCES.has(s)) return "online";
  if (s === "tables") return "pos";
  if (s === "staff" || s === "waiter") return "mobile";
  return s;
}

function stationMatches(own: string | undefined, station: string | undefined): boolean {
  return !own || !station || own === station;
}

/** A stored list, seeded with the defaults when absent; the defaults when unreadable. */
function loadList<T>(key: string, defaults: T[]): T[] {
  try {
    const text = localStorage.getItem(key);
    if (text === null) {
      localStorage.setItem(key, JSON.stringify(defaults));
      return defaults.map((d) => ({ ...d }));
    }
    const value = JSON.parse(text) as unknown;
    return Array.isArray(value) ? (value as T[]) : defaults.map((d) => ({ ...d }));
  } catch {
    return defaults.map((d) => ({ ...d }));
  }
}

export class PrinterRoutingService {
  private configs: PrinterConfig[] | null = null;
  private rules: PrintRule[] | null = null;

  /** Reads (and seeds) the configurations and rules; done after sign-in and on first use. */
  load(): void {
    this.configs = loadList(PRINTER_CONFIGS_KEY, DEFAULT_CONFIGS);
    this.rules = loadList(PRINT_RULES_KEY, DEFAULT_RULES);
  }

  getPrinterForOrder(source: string, paymentMethod?: string, stationId?: string): PrinterChoice | null {
    if (!this.configs || !this.rules) this.load();
    const configs = this.configs ?? [];
    const rules = this.rules ?? [];
    const mapped = routingSource(source || "pos");
    const method = paymentMethod ? paymentMethod.toLowerCase() : "";
    const candidates = rules
      .map((r, index) => ({ r, index }))
      .filter(
        ({ r }) =>
          r.enabled &&
          r.source === mapped &&
          (r.payment_method === "all" || !method || r.payment_method === method) &&
          stationMatches(r.station_id, stationId),
      )
      .sort((a, b) => (b.r.priority ?? 0) - (a.r.priority ?? 0) || a.index - b.index);
    const first = candidates[0]?.r;
    if (first) {
      const target = configs.find((c) => c.id === first.target_printer);
      if (target && target.enabled && stationMatches(target.station_id, stationId)) {
        return { printer: target, template: first.template };
      }
    }
    const forStation = (type: string) =>
      configs.find((c) => c.enabled && c.type === type && stationMatches(c.station_id, stationId));
    if (mapped === "kiosk") {
      const kiosk = forStation("kiosk");
      if (kiosk) return { printer: kiosk, template: "KIOSK" };
    }
    const counter = forStation("counter");
    return counter ? { printer: counter, template: mapped === "kiosk" ? "KIOSK" : "POS" } : null;
  }
}

export const printerRouting = new PrinterRoutingService();

export function getStationId(): string {
  try {
    const stored = localStorage.getItem(STATION_ID_KEY);
    if (stored) return stored;
    const id = "station-" + (isInsideHost() ? "desktop" : "web") + "-" + Date.now().toString(36);
    localStorage.setItem(STATION_ID_KEY, id);
    return id;
  } catch {
    return "station-" + (isInsideHost() ? "desktop" : "web");
  }
}

export function readPrintedList(key: string = PRINTED_ORDERS_KEY): string[] {
  try {
    const value = JSON.parse(localStorage.getItem(key) ?? "[]") as unknown;
    return Array.isArray(value) ? value.filter((v): v is string => typeof v === "string") : [];
  } catch {
    return [];
  }
}

export function writePrintedList(ids: Iterable<string>, key: string = PRINTED_ORDERS_KEY): void {
  const list = [...ids].slice(-PRINTED_LIST_LIMIT);
  try {
    localStorage.setItem(key, JSON.stringify(list));
  } catch {
    // The in-memory set still guards this page.
  }
}

export function addToPrintedList(id: string, key: string = PRINTED_ORDERS_KEY): void {
  const list = readPrintedList(key).filter((v) => v !== id);
  list.push(id);
  writePrintedList(list, key);
}

export function removeFromPrintedList(id: string, key: string = PRINTED_ORDERS_KEY): void {
  writePrintedList(
    readPrintedList(key).filter((v) => v !== id),
    key,
  );
}

/** Both lists: the kitchen and the automatic printing each honour the other's prints. */
export function markOrderPrinted(id: string): void {
  addToPrintedList(id, PRINTED_ORDERS_KEY);
  addToPrintedList(id, KITCHEN_PRINTED_ORDERS_KEY);
}

export function isInEitherPrintedList(id: string): boolean {
  return (
    readPrintedList(PRINTED_ORDERS_KEY).includes(id) ||
    readPrintedList(KITCHEN_PRINTED_ORDERS_KEY).includes(id)
  );
}

export function forgetPrinted(id: string): void {
  removeFromPrintedList(id, PRINTED_ORDERS_KEY);
  removeFromPrintedList(id, KITCHEN_PRINTED_ORDERS_KEY);
}
