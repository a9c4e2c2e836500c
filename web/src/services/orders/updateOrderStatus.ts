// The order-status action every front-of-house screen uses: a local order
// that was never sent needs no request, and a failure answers false.
import { useCallback } from "react";
import { useTenant } from "../tenant/tenantContext";
import { ordersService } from "./ordersService";
import type { JsonObject } from "../../lib/jsonValues";

/** True when the update was done (or the order is still local), false on any failure; never throws. */
export async function updateOrderStatus(
  tenantId: string,
  orderId: string,
  status: string,
  extra: JsonObject = {},
): Promise<boolean> {
  if (orderId.startsWith("temp_")) return true;
  try {
    // The status update forwards only the payment, courier and coordinate fields of `extra`.
    await ordersService.updateStatus(tenantId, orderId, status, extra);
    return true;
  } catch {
    return false;
  }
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
