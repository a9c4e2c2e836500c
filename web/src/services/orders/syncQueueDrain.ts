// Sends the host's due outbox items to the cloud: one run at once, then every
// interval and on each return of the connection. Only one run is active at a
// time; a trigger during a run joins it.
//
// Only the cloud's refusal of an item spends one of its retries. A send that
// does not reach the cloud (or meets a 408, 429 or 5xx) is reported to the
// host as `unreachable`: the item keeps its retries and the run ends, since
// the other items would fail the same way. After a run that reached the
// cloud the host has made the items an outage put off due again, so the run
// lists once more. An item the host has given up is announced once.
import { tokenManager } from "../../clients/cloud/backendRequest";
import { isInsideHost } from "../../clients/host/bridge";
import {
  listPendingSyncItems,
  markSyncItemFailed,
  markSyncItemSynced,
  type SyncItem,
} from "../../clients/host/commands";
import { browserOnline } from "./createOrder";
import { isObject, type JsonObject } from "../../lib/jsonValues";
import { cloudOrderIdFor, rememberCloudOrderId } from "./offlineOrderIdMap";
import { ordersService } from "./ordersService";
import { markSuccessfulSync } from "./syncHealth";
import { spendsARetry } from "./syncFailure";
import { announceGivenUpItems } from "./givenUpItems";
import { reservationService } from "../tables/reservationService";

export const DRAIN_INTERVAL_MS = 60000;
const BATCH = 25;
// Enough listings for a day's queue after an outage, with an end however the host answers.
const MAX_LISTINGS = 20;

export interface DrainResult {
  attempted: number;
  synced: number;
  failed: number;
  skipped: boolean;
  reason?: "offline" | "not authenticated";
}

function parseStaffMember(value: unknown): unknown {
  if (typeof value !== "string") return value;
  try {
    return JSON.parse(value);
  } catch {
    return { name: value };
  }
}

function statusFromPayload(payload: string): string {
  const value: unknown = JSON.parse(payload);
  if (typeof value !== "string") return "pending";
  const status = value.replace(/"/g, "").toLowerCase();
  return status === "" ? "pending" : status;
}

/** The host queues a reservation with its guest nested under `customer`; the service reads flat fields. */
function queuedReservation(payload: string): JsonObject {
  const value: unknown = JSON.parse(payload);
  const reservation = isObject(value) ? value : {};
  const customer = isObject(reservation.customer) ? reservation.customer : {};
  return {
    customer_name: customer.name,
    customer_phone: customer.phone,
    customer_email: customer.email,
    ...reservation,
  };
}

async function sendItem(tenantId: string, item: SyncItem): Promise<void> {
  if (item.entityType === "order" && item.action === "create") {
    const payload = JSON.parse(item.payload) as JsonObject;
    const created = await ordersService.createOrder(tenantId, {
      ...payload,
      staff_member: parseStaffMember(payload.staff_member),
      client_order_id: item.entityId,
    });
    if (created.id !== undefined && created.id !== null && created.id !== "") {
      rememberCloudOrderId(item.entityId, String(created.id));
    }
  } else if (item.entityType === "order" && item.action === "update") {
    const cloudId = cloudOrderIdFor(item.entityId);
    if (cloudId !== undefined)
      await ordersService.updateStatus(tenantId, cloudId, statusFromPayload(item.payload));
  } else if (item.entityType === "reservation" && item.action === "create") {
    await reservationService.createReservation(tenantId, queuedReservation(item.payload));
  }
}

function errorText(e: unknown): string {
  if (e instanceof Error) return e.message;
  if (e && typeof e === "object" && "message" in e && typeof e.message === "string") return e.message;
  return String(e);
}

/** One pass over the due items; never throws. */
export async function drainSyncQueueOnce(): Promise<DrainResult> {
  const result: DrainResult = { attempted: 0, synced: 0, failed: 0, skipped: false };
  if (!isInsideHost()) return { ...result, skipped: true };
  if (!browserOnline()) return { ...result, skipped: true, reason: "offline" };
  const tenantId = tokenManager.getTenantId();
  if (!tenantId || !tokenManager.getToken()) return { ...result, skipped: true, reason: "not authenticated" };
  try {
    const attempted = new Set<string>();
    for (let listing = 0; listing < MAX_LISTINGS; listing++) {
      const listed = await listPendingSyncItems({ limit: BATCH });
      const items = (listed ?? []).filter((item) => !attempted.has(item.id));
      if (items.length === 0) break;
      let reached = false;
      let unreachable = false;
      for (const item of items) {
        attempted.add(item.id);
        result.attempted++;
        try {
          await sendItem(tenantId, item);
          await markSyncItemSynced({ id: item.id });
          result.synced++;
          reached = true;
          markSuccessfulSync();
        } catch (e) {
          result.failed++;
          const spends = spendsARetry(e);
          try {
            await markSyncItemFailed({
              id: item.id,
              error: errorText(e),
              ...(spends ? {} : { unreachable: true }),
            });
          } catch {
            // The item stays due; the next run tries again.
          }
          if (spends) reached = true;
          else unreachable = true;
          if (unreachable || !browserOnline()) break;
        }
      }
      if (unreachable || !reached || !browserOnline()) break;
    }
  } catch {
    // A failed listing ends this run; the next one tries again.
  }
  await announceGivenUpItems();
  return result;
}

let running: Promise<DrainResult> | null = null;

/** Runs the drain, or joins the run in progress. */
export function triggerSyncQueueDrain(): Promise<DrainResult> {
  if (!running) {
    running = drainSyncQueueOnce().finally(() => {
      running = null;
    });
  }
  return running;
}

/** Starts the drain; answers its stop function. Outside the host it does nothing. */
export function startSyncQueueDrain(intervalMs: number = DRAIN_INTERVAL_MS): () => void {
  if (!isInsideHost()) return () => {};
  const run = () => void triggerSyncQueueDrain();
  run();
  const timer = setInterval(run, intervalMs);
  window.addEventListener("online", run);
  return () => {
    clearInterval(timer);
    window.removeEventListener("online", run);
  };
}

let stopCurrent: (() => void) | null = null;

/** The station shell's start: once per page (the main window only); a second call does nothing. */
export function startOutboxDrain(intervalMs: number = DRAIN_INTERVAL_MS): void {
  if (stopCurrent) return;
  stopCurrent = startSyncQueueDrain(intervalMs);
}

export function stopOutboxDrain(): void {
  stopCurrent?.();
  stopCurrent = null;
}
