// The kitchen's print calls in one place: the kitchen ticket of a new order
// and the update ticket of an edited one. The printed lists are the print
// module's, shared with the automatic printing, so an order gets one ticket.
import { isInsideHost } from "../../clients/host/bridge";
import { printReceipt as hostPrintReceipt } from "../../clients/host/commands";
import { readStoredPrintSettings } from "../../services/printing/printSettings";
import { printableReceiptRequest } from "../../services/printing/receiptText";
import { ORDER_UPDATED_BANNER } from "../../services/printing/tickets";

export {
  forgetPrinted,
  isInEitherPrintedList,
  KITCHEN_PRINTED_ORDERS_KEY,
  markOrderPrinted as markPrintedEverywhere,
  readPrintedList,
  writePrintedList,
} from "../../services/printing/printerRouting";

function printSettings(): Record<string, unknown> {
  try {
    return readStoredPrintSettings() ?? {};
  } catch {
    return {};
  }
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
export async function printKitchenTicket(record: Record<string, unknown>): Promise<boolean> {
  if (!isInsideHost()) return false;
  try {
    // The record's names and notes are the customer's: no control byte of
    // theirs may reach the printer as a command.
    await hostPrintReceipt({
      orderData: printableReceiptRequest({ ...record, template: "KITCHEN" }),
      printerPort: kitchenPort(),
    });
    return true;
  } catch {
    return false;
  }
}

/** Prints the "ORDER UPDATED" ticket of an edited order. */
export async function printKitchenUpdateTicket(order: Record<string, unknown>): Promise<boolean> {
  return printKitchenTicket({ ...order, banner: ORDER_UPDATED_BANNER });
}
