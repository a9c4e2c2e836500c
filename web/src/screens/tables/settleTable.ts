// Settling a table: every unpaid active order is marked served and paid,
// with its receipt, and the drawer opens once for cash. An order whose payment the
// cloud did not take keeps the table occupied and is named to the cashier.
import { textOf } from "../../catalogue/cloudValues";
import { openCashDrawer } from "../../host/commands";
import { earnLoyaltyForOrder, loyaltyReceiptLines } from "../../loyalty/loyaltyService";
import type { AppOrder } from "../../orders/mapCloudOrder";
import { updateOrderStatus } from "../../orders/updateOrderStatus";
import { printReceipt } from "../../printing/printReceipt";
import { opensDrawer, orderTotal, settlementReceipt, shareLegs, type Settlement } from "./tablesRules";

export interface SettleResult {
  /** Order numbers (else ids) whose payment was not recorded. */
  failed: string[];
}

export async function settleOrders(
  tenantId: string,
  orders: readonly AppOrder[],
  settlement: Settlement,
  now: () => Date = () => new Date(),
): Promise<SettleResult> {
  const shares = settlement.legs ? shareLegs(orders.map(orderTotal), settlement.legs) : null;
  const failed: string[] = [];
  let cashTaken = false;
  for (const [index, order] of orders.entries()) {
    const ownLegs = shares ? shares[index] : null;
    const id = textOf(order.id);
    const recorded = await updateOrderStatus(tenantId, id, "served", {
      payment_received: true,
      payment_method: settlement.method,
      payment_legs: ownLegs ?? undefined,
      payment_completed_at: now().toISOString(),
    });
    if (!recorded) {
      failed.push(textOf(order.order_number) || id);
      continue;
    }
    try {
      const earned = await earnLoyaltyForOrder({
        tenantId,
        orderId: id,
        orderTotal: orderTotal(order),
        customerPhone: textOf(order.customer_phone),
        customerName: textOf(order.customer_name),
      });
      await printReceipt(settlementReceipt(order, settlement, ownLegs, now()), tenantId, {
        force: true,
        loyaltyReceiptLines: loyaltyReceiptLines(earned),
      });
    } catch {
      // A receipt or loyalty failure does not undo the payment.
    }
    if (opensDrawer(settlement, ownLegs)) cashTaken = true;
  }
  // One opening for the whole bill, and none for a payment that was not recorded.
  if (cashTaken) {
    try {
      await openCashDrawer();
    } catch {
      // The drawer can be opened by hand.
    }
  }
  return { failed };
}
