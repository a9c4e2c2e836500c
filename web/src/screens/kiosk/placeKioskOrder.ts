// Placing a kiosk order once its checks passed: create it, occupy a dine-in
// table, take the payment, then mark it paid, earn loyalty and print.
import { createdOrderRef } from "../../orders/createdOrderRef";
import {
  confirmationNumber,
  kioskOrderPayload,
  kioskTicket,
  type KioskOrderInput,
  type KioskTable,
} from "./kioskOrder";
import { takeKioskPayment, type KioskPayment, type KioskPaymentServices } from "./kioskPayment";

export interface KioskPlacingServices {
  createOrder(payload: Record<string, unknown>): Promise<unknown>;
  setTableStatus(
    tableId: string,
    status: string,
    extra: { current_order_id: string | null; occupied_since: string | null },
  ): Promise<unknown>;
  /** False on failure; never throws. */
  updateOrderStatus(orderId: string, status: string, extra?: Record<string, unknown>): Promise<boolean>;
  earnLoyalty(input: {
    orderId: string;
    orderTotal: number;
    customerPhone: string;
    customerName: string;
  }): Promise<unknown>;
  printTickets(ticket: Record<string, unknown>): Promise<boolean>;
  payments: KioskPaymentServices;
}

/** Resolves with the confirmation number and the payment; rejects with the error to show. */
export async function placeKioskOrder(
  input: KioskOrderInput & { table: KioskTable | undefined; currency: string },
  services: KioskPlacingServices,
): Promise<{ number: string; id: string; payment: KioskPayment }> {
  const ref = createdOrderRef(await services.createOrder(kioskOrderPayload(input)));
  const table = input.orderType === "dine_in" ? input.table : undefined;
  if (table) {
    await services.setTableStatus(table.id, "Occupied", {
      current_order_id: ref.id,
      occupied_since: input.now.toISOString(),
    });
  }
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
    if (ref.id) await services.updateOrderStatus(ref.id, "cancelled");
    if (table) {
      await services
        .setTableStatus(table.id, "Available", { current_order_id: null, occupied_since: null })
        .catch(() => undefined);
    }
    throw e;
  }
  const number = confirmationNumber(ref, Date.now());
  // Cash is collected at the counter: that order stays unpaid.
  if (input.paymentMethod === "card" && ref.id) {
    await services.updateOrderStatus(ref.id, "pending", {
      payment_completed_at: new Date().toISOString(),
      payment_method: "card",
      payment_received: true,
    });
  }
  await services
    .earnLoyalty({
      orderId: ref.id,
      orderTotal: input.totals.total,
      customerPhone: input.customerPhone,
      customerName: input.customerName,
    })
    .catch(() => null);
  await services.printTickets(kioskTicket({ ...input, id: ref.id, number })).catch(() => false);
  return { number, id: ref.id, payment };
}
