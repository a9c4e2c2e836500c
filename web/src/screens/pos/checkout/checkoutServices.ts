// The checkout's real services: the order service, loyalty, the payment
// flows, the table service, the print pipeline and the cash drawer.
import { menuService } from "../../../services/catalogue/menuService";
import { isInsideHost } from "../../../clients/host/bridge";
import { earnLoyaltyForOrder, loyaltyService } from "../../../services/loyalty/loyaltyService";
import { createOrder } from "../../../services/orders/createOrder";
import type { JsonObject } from "../../../lib/jsonValues";
import { paymentMethodService } from "../../../services/payments/paymentMethodService";
import { printerManager } from "../../../services/payments/printerManager";
import { runTeyaPayment } from "../../../services/payments/teyaPayment";
import { terminalPaymentService } from "../../../services/payments/terminalPaymentService";
import { enqueuePrintJob } from "../../../services/printing/printQueue";
import { getPrintSettings } from "../../../services/printing/printSettings";
import { printPosOrderTickets } from "../../../services/printing/tickets";
import { recordTableUpdate } from "../../../services/sale/pendingTableUpdates";
import { realSaleServices } from "../../../services/sale/saleService";
import { tableService } from "../../../services/tables/tableService";
import type { PosReceipt } from "../checkoutRecords";
import type { CheckoutServices, PrintChoice } from "./checkoutRun";
import { recordOrderUpdate } from "../../../services/sale/pendingOrderUpdates";

/**
 * The automatic print: a queued job printing the kitchen ticket and the
 * receipt, or those two printed directly when the job cannot be queued.
 * Skipped when switched off or outside the host; never throws.
 */
export async function autoPrintPosReceipt(
  receipt: PosReceipt,
  tenantId: string,
  choice: PrintChoice,
): Promise<void> {
  if (!isInsideHost() || !getPrintSettings().autoPrintPOS) return;
  const order = receipt as unknown as Record<string, unknown>;
  await enqueuePrintJob(
    {
      orderId: receipt.id || receipt.order_number,
      orderNumber: receipt.order_number,
      template: "POS",
      dualPrint: true,
      tenantId,
      receipt: { ...order, __visitQr: choice.visitQr, __loyaltyLines: choice.loyaltyLines },
    },
    () =>
      printPosOrderTickets(order, tenantId, {
        rotateVisitToken: choice.visitQr,
        loyaltyReceiptLines: choice.loyaltyLines,
      }),
  ).catch(() => undefined);
}

export function realCheckoutServices(text: CheckoutServices["text"]): CheckoutServices {
  return {
    currentMenu: (tenantId) => menuService.getProducts(tenantId),
    createOrder: (payload, options) => createOrder(payload as unknown as JsonObject, options),
    recordOrderUpdate: (update) => recordOrderUpdate(update),
    keepOrderUpdate: (update) => realSaleServices.keepOrderUpdate(update),
    redeemReward: (tenantId, body) => loyaltyService.redeemReward(tenantId, body),
    runTeya: runTeyaPayment,
    chargeCard: (request) => terminalPaymentService.processCardPayment(request),
    createStripeIntent: (amount, orderId) => paymentMethodService.createStripePaymentIntent(amount, orderId),
    processMethod: (methodId, amount, orderId) =>
      paymentMethodService.processPayment(methodId, amount, orderId),
    async occupyTable(tenantId, tableNumber, orderId) {
      const tables = await tableService.getTables(tenantId);
      const table = tables.find((t) => String(t.table_number) === String(tableNumber));
      if (!table) return;
      // Kept and sent again until the cloud takes it.
      await recordTableUpdate({
        tenantId,
        tableId: table.id,
        status: "Occupied",
        extra: { current_order_id: orderId, occupied_since: new Date().toISOString(), temp_order: false },
      });
    },
    upsertCustomer: (tenantId, customer) => loyaltyService.upsertCustomer(tenantId, customer),
    earnLoyalty: (input) => earnLoyaltyForOrder(input),
    autoPrint: autoPrintPosReceipt,
    openCashDrawer: () => printerManager.openCashDrawer(),
    text,
  };
}
