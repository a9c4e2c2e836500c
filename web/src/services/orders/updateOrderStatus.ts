// The order-status action every front-of-house screen uses: a local order
// that was never sent needs no request, and a failure answers false.
import { useCallback } from "react";
import { useTenant } from "../tenant/tenantContext";
import { ordersService } from "./ordersService";
import { BackendError, isRefusalStatus } from "../../clients/cloud/backendRequest";
import type { JsonObject } from "../../lib/jsonValues";

/**
 * How a status update went: done (or the order is still local), refused by
 * the cloud's answer (sending it again gets the same answer), or failed on the
 * way (worth another try). Never throws.
 */
export type StatusSendOutcome = "done" | "refused" | "failed";

export async function sendOrderStatus(
  tenantId: string,
  orderId: string,
  status: string,
  extra: JsonObject = {},
): Promise<StatusSendOutcome> {
  if (orderId.startsWith("temp_")) return "done";
  try {
    // The status update forwards only the payment, courier and coordinate fields of `extra`.
    await ordersService.updateStatus(tenantId, orderId, status, extra);
    return "done";
  } catch (e) {
    return e instanceof BackendError && e.status !== undefined && isRefusalStatus(e.status)
      ? "refused"
      : "failed";
  }
}

/** True when the update was done (or the order is still local), false on any failure; never throws. */
export async function updateOrderStatus(
  tenantId: string,
  orderId: string,
  status: string,
  extra: JsonObject = {},
): Promise<boolean> {
  return (await sendOrderStatus(tenantId, orderId, status, extra)) === "done";
}

/** The action for the screens, with the current tenant: (orderId, status, extra). */
export function useUpdateOrderStatus(): (
  orderId: string,
  status: string,
  extra?: JsonObject,
) => Promise<boolean> {
  const { tenantId } = useTenant();
  return useCallback(
    (orderId: string, status: string, extra: JsonObject = {}) =>
      updateOrderStatus(tenantId, orderId, status, extra),
    [tenantId],
  );
}
