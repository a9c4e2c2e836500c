// The rules of automatic printing, apart from React: which incoming orders
// print, the start window in which listed orders are only remembered, the
// printed set, and the update ticket of an edited order.
import { stationKeyQuery } from "../../lan/lanListener";
import { isObject, type JsonObject } from "../../../lib/jsonValues";
import {
  readPrintedList,
  isInEitherPrintedList,
  writePrintedList,
  markOrderPrinted,
  forgetPrinted,
} from "../../printing/printerRouting";
import { enqueueTicketJob } from "../../printing/printQueue";
import { getBusinessDayWindow, type DailyResetRule } from "../../service-day/businessDay";
import { printReceipt } from "../../printing/printReceipt";
import { mergeSharedIntoStation, readStoredPrintSettings, sharedPart } from "../../printing/printSettings";
import { mergeRestaurantSettingsLocal, readRestaurantSettings } from "../../printing/restaurantSettingsLink";
import {
  printKioskOrderTickets,
  printKitchenOrderUpdate,
  printOnlineOrderTickets,
  printStaffOrderTickets,
  resolveDaemonPrintPath,
  type TicketSpec,
} from "../../printing/tickets";

export const START_WINDOW_MS = 4000;
export const EDIT_DELAY_MS = 600;
export const PRINTED_SAVE_INTERVAL_MS = 5000;
export const ORDERS_POLL_MS = 15000;

/**
 * The LAN server this station listens to: `pos_ip` and `pos_ws_port`, by
 * default this machine, with the restaurant's station key when it has one.
 */
export function lanServerUrl(): string {
  const read = (key: string, fallback: string) => {
    try {
      return localStorage.getItem(key)?.trim() || fallback;
    } catch {
      return fallback;
    }
  };
  const key = readRestaurantSettings().stationKey;
  return (
    "ws://" +
    read("pos_ip", "127.0.0.1") +
    ":" +
    read("pos_ws_port", "8765") +
    stationKeyQuery(typeof key === "string" ? key : "")
  );
}

export interface DaemonSettings {
  autoPrintKiosk: boolean;
  autoPrintPOS: boolean;
  autoPrintMobile: boolean;
  autoPrintOnline: boolean;
  autoPrintReceipts: boolean;
  autoPrintKitchenOrders: boolean;
  autoPrintLabels: boolean;
  receiptPrinter: string;
  kitchenPrinter: string;
  labelPrinter: string;
  receiptTemplate: string;
  kitchenTemplate: string;
  labelTemplate: string;
  paperSize: string;
  copies: number;
}

const SWITCHES = [
  "autoPrintKiosk",
  "autoPrintPOS",
  "autoPrintMobile",
  "autoPrintOnline",
  "autoPrintReceipts",
  "autoPrintKitchenOrders",
] as const;

/** Defaults, then the restaurant's switches, then this station's print settings. */
export function readDaemonSettings(): DaemonSettings {
  const settings: DaemonSettings = {
    autoPrintKiosk: true,
    autoPrintPOS: true,
    autoPrintMobile: true,
    autoPrintOnline: true,
    autoPrintReceipts: true,
    autoPrintKitchenOrders: true,
    autoPrintLabels: false,
    receiptPrinter: "default",
    kitchenPrinter: "default",
    labelPrinter: "default",
    receiptTemplate: "standard",
    kitchenTemplate: "kitchen",
    labelTemplate: "price",
    paperSize: "80mm",
    copies: 1,
  };
  const restaurant = readRestaurantSettings();
  for (const key of SWITCHES) if (typeof restaurant[key] === "boolean") settings[key] = restaurant[key];
  if (restaurant.autoPrint === false) {
    settings.autoPrintPOS = false;
    settings.autoPrintReceipts = false;
  }
  let stored: JsonObject;
  try {
    stored = readStoredPrintSettings() ?? {};
  } catch {
    stored = {};
  }
  Object.assign(settings, stored);
  if (settings.paperSize !== "80mm" && settings.paperSize !== "58mm") settings.paperSize = "80mm";
  return settings;
}

/**
 * The first time the restaurant settings carry `printSettings`, their shared
 * switches and font scales go into this station's print settings; the
 * station's printers stay its own. Answers whether it happened.
 */
export function bridgeRestaurantPrintSettings(): boolean {
  const restaurant = readRestaurantSettings();
  if (!isObject(restaurant.printSettings)) return false;
  mergeSharedIntoStation(restaurant.printSettings);
  const shared = sharedPart(restaurant.printSettings);
  const switches: JsonObject = {};
  for (const key of [
    "autoPrintKiosk",
    "autoPrintPOS",
    "autoPrintMobile",
    "autoPrintOnline",
    "autoPrintReceipts",
  ]) {
    if (key in shared) switches[key] = shared[key];
  }
  mergeRestaurantSettingsLocal({ ...switches, printSettings: shared });
  return true;
}

const ONLINE = ["online", "website", "uber_eats", "deliveroo", "just_eat", "woocommerce"];
export const PRINTABLE_STATUSES = ["pending", "new", "confirmed", "paid"];
/** What the order list holds: the printable orders, and the open ones an update ticket may be for. */
export const LISTED_STATUSES = [...PRINTABLE_STATUSES, "preparing", "ready"];
/** How far back the list reaches at least, so a late order's print is still retried after a midnight. */
export const LISTED_HOURS = 12;

/** The oldest creation time the list reads back to: the business day's start, or 12 h back when that is earlier. */
export function listedSince(
  settings: { dailyReset?: DailyResetRule | null; timezone?: string | null },
  now: Date = new Date(),
): Date {
  const dayStart = getBusinessDayWindow(settings.dailyReset, settings.timezone || undefined, now).start;
  return new Date(Math.min(dayStart.getTime(), now.getTime() - LISTED_HOURS * 3600 * 1000));
}

export function orderId(order: JsonObject): string {
  const id = order.id ?? order.order_id;
  return id === undefined || id === null ? "" : String(id);
}

function sourceOf(order: JsonObject): string {
  return typeof order.source === "string" && order.source !== "" ? order.source.toLowerCase() : "pos";
}

/**
 * A kiosk order paid by card is created before the terminal answers: until
 * the payment is received it may still be declined and cancelled, so the
 * kitchen must not get it yet. The kiosk prints its own tickets once paid.
 */
function awaitsKioskCardPayment(order: JsonObject): boolean {
  const method = order.payment_method ?? order.paymentMethod;
  if (typeof method !== "string" || method.toLowerCase() !== "card") return false;
  return order.payment_received !== true && order.paymentReceived !== true;
}

export function switchFor(source: string, settings: DaemonSettings): boolean {
  if (source === "kiosk") return settings.autoPrintKiosk;
  if (source === "pos") return settings.autoPrintPOS;
  if (["mobile", "waiter", "staff", "tables"].includes(source)) return settings.autoPrintMobile;
  if (ONLINE.includes(source)) return settings.autoPrintOnline;
  return settings.autoPrintReceipts;
}

const text = (v: unknown): string | undefined => (typeof v === "string" && v !== "" ? v : undefined);
const num = (v: unknown): number | undefined => (typeof v === "number" && Number.isFinite(v) ? v : undefined);
const objects = (v: unknown): JsonObject[] => (Array.isArray(v) ? v.filter(isObject) : []);

function staffMember(value: unknown): unknown {
  if (typeof value !== "string") return value ?? null;
  try {
    return JSON.parse(value) as unknown;
  } catch {
    return value.trim() ? { name: value.trim() } : null;
  }
}

/** The order in the form the print functions read. */
export function printableOrder(order: JsonObject): JsonObject {
  const id = orderId(order);
  const items = objects(order.items).map((line) => {
    const modifiers = isObject(line.modifiers) ? line.modifiers : {};
    return {
      ...line,
      name: text(line.product_name) ?? text(line.name) ?? "Item " + String(line.product_id ?? ""),
      quantity: line.quantity ?? 1,
      price: num(line.price) ?? num(line.unit_price) ?? num(line.unitPrice) ?? 0,
      notes: text(line.notes) ?? text(line.special_instructions) ?? "",
      customized_inventory_items: [
        ...objects(
          line.customized_inventory_items ?? line.customizedInventoryItems ?? line.pizza_ingredients,
        ),
        ...objects(modifiers.added),
      ],
      removed_inventory_items: [
        ...objects(line.removed_inventory_items ?? line.removedInventoryItems),
        ...objects(modifiers.removed),
      ],
    };
  });
  return {
    ...order,
    id,
    order_number:
      text(order.order_number) ??
      (order.order_number !== undefined && order.order_number !== null
        ? String(order.order_number)
        : id.slice(-6)),
    date: text(order.created_at) ?? new Date().toISOString(),
    items,
    total: num(order.total) ?? num(order.total_amount) ?? 0,
    payment_method: text(order.payment_method) ?? "Unknown",
    customer_name: text(order.customer_name) ?? "",
    staff_member: staffMember(order.staff_member),
    source: sourceOf(order),
  };
}

export class AutoPrinter {
  readonly printed: Set<string>;
  private readonly inFlight = new Set<string>();
  private readonly startedAt: number;
  private listSeen = false;
  private orders: JsonObject[] = [];
  private queue: Promise<void> = Promise.resolve();

  /** The tenant the prints are for (its visit tokens and routing). */
  private tenantId: string | null = null;

  constructor(private readonly settings: () => DaemonSettings = readDaemonSettings) {
    this.printed = new Set(readPrintedList());
    this.startedAt = Date.now();
  }

  setTenant(tenantId: string | null): void {
    this.tenantId = tenantId;
  }

  /** Writes the whole printed set back; an order counts as printed from the moment it starts. */
  savePrinted(): void {
    writePrintedList([...this.printed]);
  }

  eligible(order: JsonObject): boolean {
    const id = orderId(order);
    if (!id || this.printed.has(id)) return false;
    const source = sourceOf(order);
    if (source === "pos" || source === "tables") return false;
    if (!switchFor(source, this.settings())) return false;
    const status = typeof order.status === "string" ? order.status.toLowerCase() : "";
    if (source === "kiosk" && status !== "paid" && awaitsKioskCardPayment(order)) return false;
    return PRINTABLE_STATUSES.includes(status);
  }

  /** A hub "order created": printed at once when eligible. */
  orderCreated(order: JsonObject): Promise<void> {
    if (!this.eligible(order) || this.inFlight.has(orderId(order))) return Promise.resolve();
    return this.enqueue(order);
  }

  /** The order list changed: remembered during the start window, printed after it. */
  listChanged(orders: JsonObject[]): Promise<void> {
    this.orders = orders;
    if (!this.listSeen || Date.now() - this.startedAt < START_WINDOW_MS) {
      this.listSeen = true;
      for (const order of orders) {
        const id = orderId(order);
        if (id) this.printed.add(id);
      }
      return Promise.resolve();
    }
    const due = orders.filter((o) => this.eligible(o) && !this.inFlight.has(orderId(o)));
    return Promise.all(due.map((o) => this.enqueue(o))).then(() => undefined);
  }

  /** One order after the other. */
  private enqueue(order: JsonObject): Promise<void> {
    const id = orderId(order);
    this.inFlight.add(id);
    this.printed.add(id);
    const run = this.queue.then(() => this.printOne(id, order));
    this.queue = run.catch(() => undefined);
    return run;
  }

  /**
   * Records the order as printed before printing it, so that no later list
   * change or hub event prints it again. A ticket that fails while another
   * printed goes to the print queue and is retried there alone; only an
   * order of which nothing printed is tried again at the next list change.
   */
  private async printOne(id: string, order: JsonObject): Promise<void> {
    try {
      if (isInEitherPrintedList(id)) return;
      markOrderPrinted(id);
      const printable = printableOrder(order);
      const tenant = this.tenantId;
      const path = resolveDaemonPrintPath(printable.source, this.settings());
      const options = { onFailedTicket: (o: JsonObject, t: TicketSpec) => enqueueTicketJob(o, tenant, t) };
      let ok: boolean;
      if (path === "kiosk") ok = await printKioskOrderTickets(printable, tenant, options);
      else if (path === "online") ok = await printOnlineOrderTickets(printable, tenant, options);
      else if (path === "staff")
        ok = await printStaffOrderTickets({ ...printable, source: "tables" }, tenant, options);
      else ok = await printReceipt(printable, tenant);
      if (!ok) throw new Error("Print failed");
    } catch {
      // Nothing printed: tried again at the next change of the order list.
      this.printed.delete(id);
      forgetPrinted(id);
    } finally {
      this.inFlight.delete(id);
    }
  }

  /** A changed order that was edited: one update ticket, 600 ms later. */
  async orderEdited(id: string, fresh?: JsonObject): Promise<boolean> {
    const key = "edit:" + id;
    if (this.inFlight.has(key)) return false;
    this.inFlight.add(key);
    try {
      await new Promise((resolve) => setTimeout(resolve, EDIT_DELAY_MS));
      const order = fresh ?? this.orders.find((o) => orderId(o) === id);
      if (!order || sourceOf(order) === "tables") return false;
      return await printKitchenOrderUpdate(order, this.tenantId);
    } finally {
      this.inFlight.delete(key);
    }
  }
}
