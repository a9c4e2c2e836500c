// The kitchen's print calls in one place: the kitchen ticket of a new order,
// the update ticket of an edited one, and the two printed lists that the
// kitchen and the automatic printing share, so an order gets one ticket.
import { isInsideHost } from "../../host/bridge";
import { printReceipt as hostPrintReceipt } from "../../host/commands";

export const PRINT_SETTINGS_KEY = "print_settings";
export const PRINTED_ORDERS_KEY = "printed_order_ids";
export const KITCHEN_PRINTED_ORDERS_KEY = "kitchen_printed_order_ids";
export const PRINTED_LIST_LIMIT = 500;

type Rec = Record<string, unknown>;

function readJson(key: string): unknown {
  try {
    const text = localStorage.getItem(key);
    return text === null ? undefined : JSON.parse(text);
  } catch {
    return undefined;
  }
}

export function readPrintedList(key: string): string[] {
  const value = readJson(key);
  return Array.isArray(value) ? value.map(String) : [];
}

export function writePrintedList(ids: Iterable<string>, key: string): void {
  try {
    localStorage.setItem(key, JSON.stringify([...ids].slice(-PRINTED_LIST_LIMIT)));
  } catch {
    // The in-memory set still guards this page.
  }
}

export function isInEitherPrintedList(id: string): boolean {
  return (
    readPrintedList(PRINTED_ORDERS_KEY).includes(id) ||
    readPrintedList(KITCHEN_PRINTED_ORDERS_KEY).includes(id)
  );
}

/** Enters the id in both lists. */
export function markPrintedEverywhere(id: string): void {
  for (const key of [PRINTED_ORDERS_KEY, KITCHEN_PRINTED_ORDERS_KEY]) {
    writePrintedList([...readPrintedList(key).filter((v) => v !== id), id], key);
  }
}

export function forgetPrinted(id: string): void {
  for (const key of [PRINTED_ORDERS_KEY, KITCHEN_PRINTED_ORDERS_KEY]) {
    writePrintedList(
      readPrintedList(key).filter((v) => v !== id),
      key,
    );
  }
}

function printSettings(): Rec {
  const value = readJson(PRINT_SETTINGS_KEY);
  return typeof value === "object" && value !== null ? (value as Rec) : {};
}

export function autoPrintKitchenOrdersOn(): boolean {
  return printSettings().autoPrintKitchenOrders !== false;
}

/** The kitchen printer's port, or undefined for the station's usual routing. */
export function kitchenPort(): string | undefined {
  const port = String(printSettings().kitchenPrinterPort ?? "").trim();
  return port === "" || port.toLowerCase() === "default" ? undefined : port;
}

/** Prints a kitchen ticket; false when it did not print. */
export async function printKitchenTicket(record: Rec): Promise<boolean> {
  if (!isInsideHost()) return false;
  try {
    await hostPrintReceipt({ orderData: { ...record, template: "KITCHEN" }, printerPort: kitchenPort() });
    return true;
  } catch {
    return false;
  }
}

/** Prints the "ORDER UPDATED" ticket of an edited order. */
export async function printKitchenUpdateTicket(order: Rec): Promise<boolean> {
  return printKitchenTicket({ ...order, banner: "*** ORDER UPDATED ***" });
}
