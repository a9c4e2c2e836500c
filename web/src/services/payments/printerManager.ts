// Receipt printing, the cash drawer and the test page, as the payment flows
// and the hardware screen reach them.
import { isInsideHost } from "../../clients/host/bridge";
import { openCashDrawer as openCashDrawerCommand, printTestPage } from "../../clients/host/commands";
import { printReceipt, type PrintOrder, type PrintReceiptOptions } from "../printing/printReceipt";
import { loadLocalHardwareConfig } from "./localHardwareConfig";
import { resolveReceiptPrinterPort } from "./printerPorts";
import { messageOf } from "./types";

export const TEST_PRINT_NEEDS_HOST = "Test printing needs the desktop station app";

export class PrinterManager {
  /** Hands the order to the print pipeline; true when the host printed. */
  printReceipt(
    order: PrintOrder,
    port?: string | null,
    options: PrintReceiptOptions & { tenantId?: string | null } = {},
  ): Promise<boolean> {
    const { tenantId, ...rest } = options;
    return printReceipt(order, tenantId ?? null, port ? { ...rest, portOverride: port } : rest);
  }

  /** Rejects with the reason; does nothing outside the desktop host. */
  async openCashDrawer(port?: string | null): Promise<void> {
    if (!isInsideHost()) return;
    const resolved = resolveReceiptPrinterPort(port);
    const failure = await openCashDrawerCommand(resolved ? { printerPort: resolved } : {}).then(
      () => null,
      (error: unknown) => messageOf(error) || "Cash drawer open failed",
    );
    if (failure !== null) throw new Error(failure);
  }

  async testPrint(port?: string | null): Promise<void> {
    if (!isInsideHost()) throw new Error(TEST_PRINT_NEEDS_HOST);
    const target = port || loadLocalHardwareConfig().receiptPrinterPort || "USB001";
    const failure = await printTestPage({ printerPort: target }).then(
      () => null,
      (error: unknown) => messageOf(error) || "Test print failed",
    );
    if (failure !== null) throw new Error(failure);
  }
}

export const printerManager = new PrinterManager();
