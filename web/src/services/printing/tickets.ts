// One function per kind of order: the kitchen ticket and the customer copy
// together, each answering whether every ticket it meant to print printed.
import { isInsideHost } from "../../clients/host/bridge";
import { markOrderPrinted } from "./printerRouting";
import {
  lineModifiers,
  orderSource,
  printReceipt,
  type PrintOrder,
  type PrintReceiptOptions,
} from "./printReceipt";
import { getPrintSettings, type PrintSettings } from "./printSettings";

export const KITCHEN_UPDATE_KEY_PREFIX = "cvl.kitchen_update.";
export const KITCHEN_UPDATE_DEDUP_MS = 12000;
export const ORDER_UPDATED_BANNER = "*** ORDER UPDATED ***";

const sameName = (a: string, b: string) => a.toLowerCase() === b.toLowerCase();

function receiptPort(settings: PrintSettings): string {
  const port = settings.receiptPrinterPort;
  return port && !sameName(port, "default") ? port : "USB001";
}

export function resolveKitchenPort(settings: PrintSettings, receipt: string): string {
  const kitchen = (settings.kitchenPrinterPort ?? "").trim();
  if (kitchen && !sameName(kitchen, "default") && !sameName(kitchen, receipt)) return kitchen;
  return receipt;
}

/** One ticket of an order: where it prints and in which layout. */
export interface TicketSpec {
  port: string;
  template: string;
  rotateVisitToken?: boolean;
  loyaltyReceiptLines?: string[];
}

/**
 * Takes a ticket that failed to print, so that it alone is tried again (the
 * print queue holds it); answers whether it was taken.
 */
export type FailedTicketHandler = (order: PrintOrder, ticket: TicketSpec) => Promise<boolean>;

export interface TicketOptions {
  onFailedTicket?: FailedTicketHandler;
}

/** Prints one ticket of an order. */
export function printTicket(
  order: PrintOrder,
  tenantId: string | null | undefined,
  ticket: TicketSpec,
): Promise<boolean> {
  return printReceipt(order, tenantId, {
    force: true,
    portOverride: ticket.port,
    templateOverride: ticket.template,
    rotateVisitToken: ticket.rotateVisitToken,
    loyaltyReceiptLines: ticket.loyaltyReceiptLines,
  });
}

/**
 * Prints each ticket once; a failed ticket does not keep the next one from
 * printing. When some printed and others failed, a handler takes the failed
 * ones to be retried alone, so a ticket that printed is never printed again
 * for them. Answers whether nothing is left undone (every ticket printed or
 * was handed on); only then is the order marked printed. When none printed
 * the answer is false and the caller may retry the whole order.
 */
async function ticketsDone(
  order: PrintOrder,
  tenantId: string | null | undefined,
  printed: PrintOrder,
  tickets: TicketSpec[],
  options: TicketOptions,
): Promise<boolean> {
  const failed: TicketSpec[] = [];
  for (const ticket of tickets) if (!(await printTicket(printed, tenantId, ticket))) failed.push(ticket);
  let settled = failed.length === 0;
  if (!settled && failed.length < tickets.length && options.onFailedTicket) {
    settled = true;
    for (const ticket of failed) {
      const handed = await options.onFailedTicket(printed, ticket).catch(() => false);
      if (!handed) settled = false;
    }
  }
  const id = order.id;
  if (settled && id !== undefined && id !== null && id !== "") markOrderPrinted(String(id));
  return settled;
}

export async function printPosOrderTickets(
  order: PrintOrder,
  tenantId?: string | null,
  options: Pick<PrintReceiptOptions, "rotateVisitToken" | "loyaltyReceiptLines"> & TicketOptions = {},
): Promise<boolean> {
  const settings = getPrintSettings();
  const source = { ...order, source: order.source ?? "pos" };
  const receipt = receiptPort(settings);
  const kitchen = resolveKitchenPort(settings, receipt);
  const tickets: TicketSpec[] = [];
  if (settings.posPrintKitchenTicket) tickets.push({ port: kitchen, template: "KITCHEN" });
  tickets.push({
    port: receipt,
    template: typeof order.template === "string" && order.template ? order.template : "POS",
    rotateVisitToken: options.rotateVisitToken,
    loyaltyReceiptLines: options.loyaltyReceiptLines,
  });
  return ticketsDone(order, tenantId, source, tickets, options);
}

function kitchenAndCopy(
  order: PrintOrder,
  tenantId: string | null | undefined,
  source: string,
  copyTemplate: string,
  options: TicketOptions,
) {
  const settings = getPrintSettings();
  const withSource = { ...order, source };
  const receipt = receiptPort(settings);
  const kitchen = resolveKitchenPort(settings, receipt);
  const tickets: TicketSpec[] = [{ port: kitchen, template: "kitchen" }];
  if (!sameName(kitchen, receipt)) tickets.push({ port: receipt, template: copyTemplate });
  return ticketsDone(order, tenantId, withSource, tickets, options);
}

export function printStaffOrderTickets(
  order: PrintOrder,
  tenantId?: string | null,
  options: TicketOptions = {},
): Promise<boolean> {
  return kitchenAndCopy(
    order,
    tenantId,
    typeof order.source === "string" && order.source ? order.source : "staff",
    "MOBILE",
    options,
  );
}

export function printKioskOrderTickets(
  order: PrintOrder,
  tenantId?: string | null,
  options: TicketOptions = {},
): Promise<boolean> {
  return kitchenAndCopy(order, tenantId, "kiosk", "KIOSK", options);
}

export function printOnlineOrderTickets(
  order: PrintOrder,
  tenantId?: string | null,
  options: TicketOptions = {},
): Promise<boolean> {
  const settings = getPrintSettings();
  const withSource = { ...order, source: order.source ?? "website" };
  const set =
    settings.receiptPrinterPort && !sameName(settings.receiptPrinterPort, "default")
      ? settings.receiptPrinterPort
      : "";
  const kitchen = resolveKitchenPort(settings, set || "USB001");
  const tickets: TicketSpec[] = [{ port: kitchen, template: "KITCHEN" }];
  if (set && !sameName(set, kitchen)) tickets.push({ port: set, template: "ONLINE" });
  return ticketsDone(order, tenantId, withSource, tickets, options);
}

function isNetworkAddress(port: string): boolean {
  return port.includes(":") || /^\d{1,3}(\.\d{1,3}){3}$/.test(port);
}

function isKitchenStation(): boolean {
  try {
    const pkg = localStorage.getItem("station_package") ?? "";
    const mode = localStorage.getItem("device_mode") ?? "";
    return pkg.toLowerCase().includes("kitchen") || mode.toLowerCase().includes("kitchen");
  } catch {
    return false;
  }
}

const text = (v: unknown): string | undefined => (typeof v === "string" && v !== "" ? v : undefined);
const num = (v: unknown): number | undefined => (typeof v === "number" && Number.isFinite(v) ? v : undefined);

/** An "ORDER UPDATED" kitchen ticket, at most once per order in 12 s. */
export async function printKitchenOrderUpdate(order: PrintOrder, tenantId?: string | null): Promise<boolean> {
  const id = order.id ?? order.order_id;
  if (id === undefined || id === null || id === "" || !isInsideHost()) return false;
  const key = KITCHEN_UPDATE_KEY_PREFIX + String(id);
  try {
    const last = Number(localStorage.getItem(key) ?? "");
    if (Number.isFinite(last) && last > 0 && Date.now() - last < KITCHEN_UPDATE_DEDUP_MS) return false;
    localStorage.setItem(key, String(Date.now()));
  } catch {
    // Without storage there is no deduplication; the ticket still prints.
  }
  const settings = getPrintSettings();
  const receipt = receiptPort(settings);
  const kitchen = resolveKitchenPort(settings, receipt);
  if (!kitchen) return false;
  if (
    sameName(kitchen, receipt) &&
    !settings.posPrintKitchenTicket &&
    !isNetworkAddress(kitchen) &&
    !isKitchenStation()
  ) {
    return false;
  }
  const lines = Array.isArray(order.items) ? (order.items as Record<string, unknown>[]) : [];
  const ticket: PrintOrder = {
    id: String(id),
    order_number: order.order_number ?? order.orderNumber,
    date: order.created_at,
    table_number: order.table_number,
    subtotal: num(order.subtotal) ?? num(order.total_amount) ?? num(order.total),
    total: num(order.total_amount) ?? num(order.total),
    payment_method: order.payment_method,
    customer_name: order.customer_name,
    order_type: order.order_type,
    source: orderSource(order),
    banner: ORDER_UPDATED_BANNER,
    items: lines.map((line) => ({
      name: text(line.product_name) ?? text(line.name) ?? "Item",
      quantity: line.quantity ?? 1,
      price: num(line.unit_price) ?? num(line.unitPrice) ?? num(line.price) ?? 0,
      notes: text(line.notes) ?? "",
      ...lineModifiers(line),
    })),
  };
  return printReceipt(ticket, tenantId, { force: true, portOverride: kitchen, templateOverride: "KITCHEN" });
}

export type DaemonPrintPath = "kiosk" | "online" | "staff" | "receipt";

export function resolveDaemonPrintPath(
  source: unknown,
  settings: { autoPrintKitchenOrders?: boolean },
): DaemonPrintPath {
  const s = typeof source === "string" && source !== "" ? source.toLowerCase() : "pos";
  if (s === "kiosk") return "kiosk";
  if (["website", "online", "uber_eats", "deliveroo", "just_eat", "woocommerce"].includes(s)) {
    return settings.autoPrintKitchenOrders === false ? "receipt" : "online";
  }
  if (s === "tables") return "staff";
  return "receipt";
}
