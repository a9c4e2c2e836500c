// The order-creation action of every ordering screen. Inside the host the
// order is stored locally first and queued; the cloud post carries the local
// id as idempotency key, so a later drain of the same item cannot double it.
import { tokenManager } from "../../clients/cloud/backendRequest";
import { isInsideHost } from "../../clients/host/bridge";
import {
  createOrderLocalFirst,
  markSyncEntitySynced,
  type CreatedLocalOrder,
} from "../../clients/host/commands";
import { buildHostOrder } from "./hostOrder";
import type { JsonObject } from "../../lib/jsonValues";
import type { AppOrder } from "./mapCloudOrder";
import { rememberCloudOrderId } from "./offlineOrderIdMap";
import { ordersService } from "./ordersService";
import { markSuccessfulSync } from "./syncHealth";

export interface PendingOrder {
  id: string;
  order_number: string;
  client_order_id: string;
  syncPending: true;
  total: unknown;
  status: "pending";
}

export type CreatedOrder = (AppOrder & { client_order_id?: string; syncPending?: false }) | PendingOrder;

export function browserOnline(): boolean {
  return typeof navigator === "undefined" || navigator.onLine !== false;
}

export interface CreateOrderOptions {
  /**
   * How long the cloud post after the local store is waited for; past it the
   * order is answered as pending and the post goes on by itself (unset: until it answers).
   */
  cloudWaitMs?: number;
}

const NOT_YET = Symbol("not yet");

/** Answers the created order; an order whose id begins with "temp_" is not created and its id is answered. */
export async function createOrder(
  order: JsonObject,
  options: CreateOrderOptions = {},
): Promise<CreatedOrder | string> {
  if (typeof order.id === "string" && order.id.startsWith("temp_")) return order.id;
  const tenantId = tokenManager.getTenantId() ?? "";
  if (!isInsideHost()) return ordersService.createOrder(tenantId, order);

  let local: CreatedLocalOrder;
  try {
    local = await createOrderLocalFirst({ order: buildHostOrder(order) });
  } catch (e) {
    if (browserOnline()) return ordersService.createOrder(tenantId, order);
    throw e;
  }
  const localId = local.order_id;
  const toSend: JsonObject = {
    ...order,
    id: localId,
    client_order_id: localId,
    clientOrderId: localId,
    order_number: local.order_number,
  };
  if (browserOnline()) {
    try {
      const posting = ordersService.createOrder(tenantId, toSend).then(async (cloud) => {
        // Updates kept under the local id (a payment marked meanwhile) find the cloud's order.
        if (cloud.id !== undefined && cloud.id !== null) rememberCloudOrderId(localId, String(cloud.id));
        try {
          await markSyncEntitySynced({ entityId: localId, entityType: "order" });
          markSuccessfulSync();
        } catch {
          // The item stays queued; the drain posts it again under the same key.
        }
        return cloud;
      });
      const wait = options.cloudWaitMs;
      const cloud =
        wait === undefined
          ? await posting
          : await Promise.race([
              posting,
              new Promise<typeof NOT_YET>((done) => setTimeout(() => done(NOT_YET), wait)),
            ]);
      if (cloud === NOT_YET) {
        // Stored and queued: a late answer still marks it sent, a failure leaves it to the drain.
        posting.catch(() => undefined);
        throw new Error("the cloud did not answer in time");
      }
      const cloudNumber = cloud.order_number ?? (cloud as JsonObject).orderNumber;
      return {
        ...cloud,
        id: cloud.id ?? localId,
        order_number: cloudNumber ?? local.order_number,
        client_order_id: localId,
        syncPending: false,
      };
    } catch {
      // Kept locally and queued: the drain sends it later.
    }
  }
  return {
    id: localId,
    order_number: local.order_number,
    client_order_id: localId,
    syncPending: true,
    total: order.total_amount ?? order.total,
    status: "pending",
  };
}
