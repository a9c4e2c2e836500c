// One function per kind of order: the kitchen ticket and the customer copy
// together, each answering whether every ticket it meant to print printed.
import { isInsideHost } from "../host/bridge";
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

async function ticketsDone(order: PrintOrder, prints: (() => Promise<boolean>)[]): Promise<boolean> {
  let all = true;
  for (const print of prints) {
    // A failed ticket does not keep the next one from printing.
    if (!(await print())) all = false;
  }
  const id = order.id;
  // Only a complete print marks the order, so a failure is retried.
  if (all && id !== undefined && id !== null && id !== "") markOrderPrinted(String(id));
  return all;
}

export async function printPosOrderTickets(
  order: PrintOrder,
  tenantId?: string | null,
  options: Pick<PrintReceiptOptions, "rotateVisitToken" | "loyaltyReceiptLines"> = {},
): Promise<boolean> {
  const settings = getPrintSettings();
  const source = { ...order, source: order.source ?? "pos" };
  const receipt = receiptPort(settings);
  const kitchen = resolveKitchenPort(settings, receipt);
  const prints: (() => Promise<boolean>)[] = [];
  if (settings.posPrintKitchenTicket) {
    prints.push(() =>
      printReceipt(source, tenantId, { force: true, portOverride: kitchen, templateOverride: "KITCHEN" }),
    );
  }
  prints.push(() =>
    printReceipt(source, tenantId, {
      force: true,
      portOverride: receipt,
      templateOverride: typeof order.template === "string" && order.template ? order.template : "POS",
      rotateVisitToken: options.rotateVisitToken,
      loyaltyReceiptLines: options.loyaltyReceiptLines,
    }),
  );
  return ticketsDone(order, prints);
}

function kitchenAndCopy(
  order: PrintOrder,
  tenantId: string | null | undefined,
  source: string,
  copyTemplate: string,
) {
  const settings = getPrintSettings();
  const withSource = { ...order, source };
  const receipt = receiptPort(settings);
  const kitchen = resolveKitchenPort(settings, receipt);
  const prints = [
    () =>
      printReceipt(withSource, tenantId, { force: true, portOverride: kitchen, templateOverride: "kitchen" }),
  ];
  if (!sameName(kitchen, receipt)) {
    prints.push(() =>
      printReceipt(withSource, tenantId, {
        force: true,
        portOverride: receipt,
        templateOverride: copyTemplate,
      }),
    );
  }
  return ticketsDone(order, prints);
}

export function printStaffOrderTickets(order: PrintOrder, tenantId?: string | null): Promise<boolean> {
  return kitchenAndCopy(
    order,
    tenantId,
    typeof order.source === "string" && order.source ? order.source : "staff",
    "MOBILE",
  );
}

export function printKioskOrderTickets(order: PrintOrder, tenantId?: string | null): Promise<boolean> {
  return kitchenAndCopy(order, tenantId, "kiosk", "KIOSK");
}

export function printOnlineOrderTickets(order: PrintOrder, tenantId?: string | null): Promise<boolean> {
  const settings = getPrintSettings();
  const withSource = { ...order, source: order.source ?? "website" };
  const set =
    settings.receiptPrinterPort && !sameName(settings.receiptPrinterPort, "default")
      ? settings.receiptPrinterPort
      : "";
  const kitchen = resolveKitchenPort(settings, set || "USB001");
  const prints = [
    () =>
      printReceipt(withSource, tenantId, { force: true, portOverride: kitchen, templateOverride: "KITCHEN" }),
  ];
  if (set && !sameName(set, kitchen)) {
    prints.push(() =>
      printReceipt(withSource, tenantId, { force: true, portOverride: set, templateOverride: "ONLINE" }),
    );
  }
  return ticketsDone(order, prints);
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
