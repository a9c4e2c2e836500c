// Settling a table: every unpaid active order is marked served and paid,
// with its receipt, and the drawer opens once for cash. A payment is taken
// once it is kept on this station (the page's pending updates, sent until
// the cloud answers); only one that could be neither kept nor sent is named
// to the cashier, and its order stays owed.
import { textOf } from "../../lib/jsonValues";
import { openCashDrawer } from "../../clients/host/commands";
import {
  earnLoyaltyForOrder,
  loyaltyReceiptLines,
  type EarnResult,
} from "../../services/loyalty/loyaltyService";
import type { AppOrder } from "../../services/orders/mapCloudOrder";
import { printReceipt } from "../../services/printing/printReceipt";
import { withinMs } from "../../services/sale/bounded";
import { loyaltyStep } from "../../services/sale/pendingCloudSteps";
import {
  CLOUD_STEP_MS,
  finishSale,
  realSaleServices,
  type SaleServices,
} from "../../services/sale/saleService";
import { opensDrawer, orderTotal, settlementReceipt, shareLegs, type Settlement } from "./tablesRules";

export interface SettleResult {
  /** Order numbers (else ids) whose payment was not recorded. */
  failed: string[];
}

export interface SettleServices {
  sale: SaleServices;
  earnLoyalty: typeof earnLoyaltyForOrder;
  printReceipt(receipt: Record<string, unknown>, tenantId: string, loyaltyLines: string[]): Promise<unknown>;
  openCashDrawer(): Promise<unknown>;
}

export const realSettleServices: SettleServices = {
  sale: realSaleServices,
  earnLoyalty: earnLoyaltyForOrder,
  printReceipt: (receipt, tenantId, loyaltyLines) =>
    printReceipt(receipt, tenantId, { force: true, loyaltyReceiptLines: loyaltyLines }),
  openCashDrawer: () => openCashDrawer(),
};

export async function settleOrders(
  tenantId: string,
  orders: readonly AppOrder[],
  settlement: Settlement,
  options: {
    services?: SettleServices;
    now?: () => Date;
    /** Called as soon as an order's payment is recorded (kept or sent), before its receipt. */
    onRecorded?: (orderId: string) => void;
  } = {},
): Promise<SettleResult> {
  const services = options.services ?? realSettleServices;
  const now = options.now ?? (() => new Date());
  const { sale } = services;
  const shares = settlement.legs ? shareLegs(orders.map(orderTotal), settlement.legs) : null;
  const failed: string[] = [];
  let cashTaken = false;
  for (const [index, order] of orders.entries()) {
    const ownLegs = shares ? shares[index] : null;
    const id = textOf(order.id);
    const update = {
      tenantId,
      orderId: id,
      local: (order as { syncPending?: unknown }).syncPending === true,
      status: "served",
      extra: {
        payment_received: true,
        payment_method: settlement.method,
        payment_legs: ownLegs ?? undefined,
        payment_completed_at: now().toISOString(),
      },
    };
    let recorded = sale.keepOrderUpdate(update) !== false;
    const sending = sale.recordOrderUpdate(update).catch(() => "kept" as const);
    if (!recorded) {
      // Not kept here: only the cloud's own answer, within the short bound, records it.
      const answer = await withinMs(sending, CLOUD_STEP_MS);
      recorded = answer.answered && answer.value === "sent";
    }
    if (!recorded) {
      failed.push(textOf(order.order_number) || id);
      continue;
    }
    options.onRecorded?.(id);
    // A receipt or loyalty failure does not undo the payment.
    await finishSale<EarnResult | null>(sale, {
      loyalty: () =>
        services.earnLoyalty({
          tenantId,
          orderId: id,
          orderTotal: orderTotal(order),
          customerPhone: textOf(order.customer_phone),
          customerName: textOf(order.customer_name),
        }),
      print: (earned) =>
        services.printReceipt(
          settlementReceipt(order, settlement, ownLegs, now()),
          tenantId,
          loyaltyReceiptLines(earned),
        ),
      keep: {
        loyalty: loyaltyStep({
          tenantId,
          orderId: id,
          orderTotal: orderTotal(order),
          customerPhone: textOf(order.customer_phone),
          customerName: textOf(order.customer_name),
        }),
      },
    });
    if (opensDrawer(settlement, ownLegs)) cashTaken = true;
  }
  // One opening for the whole bill, and none for a payment that was not recorded.
  if (cashTaken) {
    try {
      await services.openCashDrawer();
    } catch {
      // The drawer can be opened by hand.
    }
  }
  return { failed };
}
