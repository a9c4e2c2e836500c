// Placing a kiosk order once its checks passed: store it, occupy a dine-in
// table, take the payment, then mark it paid, earn loyalty and print. Once
// stored the order is placed: the cloud's steps go on in the background.
import { createdOrderRef } from "../../services/orders/createdOrderRef";
import { loyaltyStep } from "../../services/sale/pendingCloudSteps";
import { closeSale, saleKeyFor } from "../../services/sale/saleKeys";
import { finishSale, saleFingerprint, storeOrder, type SaleServices } from "../../services/sale/saleService";
import {
  confirmationNumber,
  kioskOrderPayload,
  kioskTicket,
  type KioskOrderInput,
  type KioskTable,
} from "./kioskOrder";
import { takeKioskPayment, type KioskPayment, type KioskPaymentServices } from "./kioskPayment";

const SALE_SCREEN = "kiosk";

export interface KioskPlacingServices {
  sale: SaleServices;
  tenantId: string;
  earnLoyalty(input: {
    orderId: string;
    orderTotal: number;
    customerPhone: string;
    customerName: string;
  }): Promise<unknown>;
  printTickets(ticket: Record<string, unknown>): Promise<boolean>;
  payments: KioskPaymentServices;
}

/** Resolves with the confirmation number and the payment; rejects when the order was not placed. */
export async function placeKioskOrder(
  input: KioskOrderInput & { table: KioskTable | undefined; currency: string },
  services: KioskPlacingServices,
): Promise<{ number: string; id: string; payment: KioskPayment }> {
  const { sale, tenantId } = services;
  const payload = kioskOrderPayload(input);
  const created = await storeOrder(sale, payload, saleKeyFor(SALE_SCREEN, saleFingerprint(payload)));
  const ref = createdOrderRef(created);
  const local = (created as { syncPending?: unknown } | null)?.syncPending === true;
  const table = input.orderType === "dine_in" ? input.table : undefined;
  const tableState = (status: string, extra: Record<string, string | null>) =>
    void sale.recordTableUpdate({ tenantId, tableId: table?.id ?? "", status, extra }).catch(() => undefined);
  if (table) tableState("Occupied", { current_order_id: ref.id, occupied_since: input.now.toISOString() });
  let payment: KioskPayment;
  try {
    payment = await takeKioskPayment({
      method: input.paymentMethod,
      amount: input.totals.total,
      currency: input.currency,
      order: { ...ref, orderType: input.orderType },
      services: services.payments,
    });
  } catch (e) {
    // An unpaid card order is withdrawn before the guest sees the error, so
    // the kitchen does not cook it and a second try leaves no orphan.
    closeSale(SALE_SCREEN);
    if (ref.id) {
      const cancel = { tenantId, orderId: ref.id, local, status: "cancelled", extra: {} };
      sale.keepOrderUpdate(cancel);
      void sale.recordOrderUpdate(cancel).catch(() => undefined);
    }
    if (table) tableState("Available", { current_order_id: null, occupied_since: null });
    throw e;
  }
  closeSale(SALE_SCREEN);
  const number = confirmationNumber(ref, Date.now());
  await finishSale(sale, {
    // Cash is collected at the counter: that order stays unpaid.
    markPaid:
      input.paymentMethod === "card" && ref.id
        ? {
            tenantId,
            orderId: ref.id,
            local,
            status: "pending",
            extra: {
              payment_completed_at: new Date().toISOString(),
              payment_method: "card",
              payment_received: true,
            },
          }
        : undefined,
    loyalty: () =>
      services.earnLoyalty({
        orderId: ref.id,
        orderTotal: input.totals.total,
        customerPhone: input.customerPhone,
        customerName: input.customerName,
      }),
    print: () => services.printTickets(kioskTicket({ ...input, id: ref.id, number })),
    keep: {
      loyalty: loyaltyStep({
        tenantId,
        orderId: ref.id,
        orderTotal: input.totals.total,
        customerPhone: input.customerPhone,
        customerName: input.customerName,
      }),
    },
  });
  return { number, id: ref.id, payment };
}
