// Completing a sale, for every screen that takes or settles one (the till's
// checkout, the tables settlement, the waiter and the kiosk). The order is
// stored locally first; from then on the sale is made, and the cloud's steps
// (table state, paid state, customer, loyalty) never hold the receipt, the
// kitchen ticket or the drawer: they are waited on for a short time at most
// and go on in the background until the cloud answers.
//
// What goes on in the background, per screen:
// - till: the menu check past 1 s, the order's cloud post past 2 s, the
//   table's state, the paid state, the customer upsert, and loyalty past 2 s
//   (the receipt then prints without its loyalty lines);
// - waiter: the order's cloud post past 2 s and the table's state;
// - kiosk: the order's cloud post past 2 s, the table's state, the paid
//   state (card) or the withdrawal (failed card), and loyalty past 2 s;
// - tables: the paid state of each order (kept here first) and the table's
//   state, and loyalty past 2 s per receipt.
// Table states, paid states, the customer and loyalty are kept in local
// storage and sent again until the cloud takes them, also after a reload.
import { createOrder } from "../orders/createOrder";
import { createdOrderRef } from "../orders/createdOrderRef";
import type { JsonObject } from "../../lib/jsonValues";
import {
  keep as keepOrderUpdate,
  readPendingOrderUpdates,
  recordOrderUpdate,
  startPendingOrderUpdates,
  type PendingOrderUpdate,
} from "./pendingOrderUpdates";
import { cloudStep, cloudWasLate, patienceFor, untilAnswered, withinMs } from "./bounded";
import { keepCloudStep, resumePendingCloudSteps, type CloudStep } from "./pendingCloudSteps";
import { recordTableUpdate, resumePendingTableUpdates, type PendingTableUpdate } from "./pendingTableUpdates";
import { closeSale, saleKeyFor } from "./saleKeys";

/** The menu freshness check before the order: past this the sale uses the menu it has. */
export const MENU_CHECK_MS = 1000;
/** The cloud steps the print waits on (loyalty's receipt lines), and the order's own cloud post. */
export const CLOUD_STEP_MS = 2000;

export type OrderUpdate = Omit<PendingOrderUpdate, "keptAt">;
export type TableUpdate = Omit<PendingTableUpdate, "keptAt">;

export interface SaleServices {
  /** The order service's creation: local first, the cloud post waited on for `cloudWaitMs` at most. */
  createOrder(payload: Record<string, unknown>, options: { cloudWaitMs: number }): Promise<unknown>;
  /** Keeps an order update in the page's pending updates before it is sent; false when it could not be kept. */
  keepOrderUpdate(update: OrderUpdate): boolean | void;
  /** Sends an order update now, or keeps it until the cloud knows the order. */
  recordOrderUpdate(update: OrderUpdate): Promise<"sent" | "kept">;
  /** Keeps a table's new state and sends it; kept states are sent again until the cloud answers. */
  recordTableUpdate(update: TableUpdate): Promise<"sent" | "kept">;
  /**
   * Keeps a customer or loyalty step before its first try; the answered
   * function ends the try (true drops it, false leaves it to the retries).
   */
  keepCloudStep?(step: CloudStep): (answered: boolean) => void;
  log(line: string): void;
}

export const realSaleServices: SaleServices = {
  createOrder: (payload, options) => createOrder(payload as JsonObject, options),
  keepOrderUpdate: (update) => {
    const keptAt = new Date().toISOString();
    keepOrderUpdate({ ...update, keptAt });
    startPendingFlush();
    return readPendingOrderUpdates().some(
      (u) => u.orderId === update.orderId && u.tenantId === update.tenantId && u.keptAt === keptAt,
    );
  },
  recordOrderUpdate: (update) => recordOrderUpdate(update),
  recordTableUpdate: (update) => recordTableUpdate(update),
  keepCloudStep: (step) => keepCloudStep(step),
  log: (line) => console.warn(line),
};

let flushStarted = false;
/** The kept order updates are flushed on a timer on every screen that keeps them, not only the till's. */
function startPendingFlush(): void {
  if (flushStarted || typeof window === "undefined") return;
  flushStarted = true;
  startPendingOrderUpdates();
}

/** The menu as the cloud has it now when it answers within a second with one, else the page's. */
export async function menuForSale<M>(
  load: () => Promise<readonly M[]>,
  have: readonly M[],
): Promise<readonly M[]> {
  let loading: Promise<readonly M[]>;
  try {
    loading = load();
  } catch {
    return have;
  }
  const fresh = await cloudStep(loading, MENU_CHECK_MS);
  return fresh.answered && fresh.value.length > 0 ? fresh.value : have;
}

/**
 * Stores the sale's order under its key: the local id and the cloud's
 * idempotency key, so the same sale sent again is the same order.
 */
export async function storeOrder(
  services: SaleServices,
  payload: Record<string, unknown>,
  key: string,
): Promise<unknown> {
  const wait = patienceFor(CLOUD_STEP_MS);
  const started = Date.now();
  const answer = await services.createOrder({ ...payload, client_order_id: key }, { cloudWaitMs: wait });
  // Stored but still pending after the whole wait: the cloud did not answer in time.
  if (
    wait > 0 &&
    Date.now() - started >= wait &&
    (answer as { syncPending?: unknown } | null)?.syncPending === true
  )
    cloudWasLate();
  return answer;
}

/** What follows the stored order, each step optional, run in this order. */
export interface SaleFollowUps<L> {
  /** A known table's new state, kept and sent; or a step that finds the table first, tried until it answers. */
  tableState?: TableUpdate | (() => Promise<unknown>);
  markPaid?: OrderUpdate;
  customer?: () => Promise<unknown>;
  /** Its answer goes onto the receipt when it comes within the short bound; null is no answer. */
  loyalty?: () => Promise<L>;
  /**
   * The customer and loyalty steps as data: kept before their first try and
   * tried again until the cloud answers, also after a reload or a restart.
   */
  keep?: { customer?: CloudStep | null; loyalty?: CloudStep | null };
  /** The receipt or kitchen ticket; never waits for the cloud. */
  print?: (loyalty: L | null) => Promise<unknown>;
  drawer?: () => Promise<void>;
}

export interface FinishedSale<L> {
  /** The loyalty answer the receipt got (null when late, failed or not asked). */
  loyalty: L | null;
  /** The print's answer; undefined when it failed or there was none. */
  printed: unknown;
  drawer: "opened" | "failed" | "none";
  /** Settles once the paid state's first try is over: "kept" while the cloud has not taken it. */
  paid: Promise<"sent" | "kept" | "none">;
}

export async function finishSale<L>(
  services: SaleServices,
  steps: SaleFollowUps<L>,
): Promise<FinishedSale<L>> {
  const background = (name: string, step: Promise<unknown>) =>
    void step.catch((e: unknown) => services.log("[WARN] sale: " + name + " failed: " + String(e)));

  const table = steps.tableState;
  if (typeof table === "function") background("table state", untilAnswered(table, table()));
  else if (table) background("table state", services.recordTableUpdate(table));

  let paid: Promise<"sent" | "kept" | "none"> = Promise.resolve("none");
  if (steps.markPaid) {
    const update = steps.markPaid;
    // Kept before it is sent: a reload or a hanging cloud never loses a payment taken.
    services.keepOrderUpdate(update);
    paid = withinMs(services.recordOrderUpdate(update), CLOUD_STEP_MS).then((sent) =>
      sent.answered ? sent.value : "kept",
    );
  }

  // A kept step's first try is the screen's own; failing, it is left to the kept retries.
  const kept = (step: CloudStep | null | undefined) =>
    step && services.keepCloudStep ? services.keepCloudStep(step) : null;
  if (steps.customer) {
    const customer = steps.customer;
    const answered = kept(steps.keep?.customer);
    const first = customer();
    if (answered)
      first.then(
        () => answered(true),
        () => answered(false),
      );
    else background("customer", untilAnswered(customer, first));
  }

  let loyalty: L | null = null;
  if (steps.loyalty) {
    const earn = steps.loyalty;
    const answered = kept(steps.keep?.loyalty);
    const first = earn();
    if (answered)
      // An award that answers nothing (null) was not booked: it stays kept.
      first.then(
        (value) => answered(value !== null && value !== undefined),
        () => answered(false),
      );
    const answer = await cloudStep(first, CLOUD_STEP_MS);
    if (answer.answered) loyalty = answer.value;
    else if (!answered) background("loyalty", untilAnswered(earn, first));
  }

  let printed: unknown = undefined;
  if (steps.print) {
    try {
      printed = await steps.print(loyalty);
    } catch (e) {
      services.log("[WARN] sale: print failed: " + String(e));
    }
  }

  let drawer: FinishedSale<L>["drawer"] = "none";
  if (steps.drawer) {
    try {
      await steps.drawer();
      drawer = "opened";
    } catch {
      drawer = "failed";
    }
  }
  return { loyalty, printed, drawer, paid };
}

/** What makes two presses the same sale: the lines, the table, the type and the total, not the time. */
export function saleFingerprint(payload: Record<string, unknown>): string {
  const { items, table_number, order_type, total_amount, customer_name, customer_phone } = payload;
  return JSON.stringify([
    items,
    table_number,
    order_type,
    total_amount,
    customer_name ?? "",
    customer_phone ?? "",
  ]);
}

export interface PlacedSale<L> {
  ref: { id: string; number: string };
  finished: FinishedSale<L>;
}

/**
 * A sale without a payment step between the order and its follow-ups (the
 * waiter's, the kiosk's): stores the order under the screen's open sale key,
 * closes the sale, then runs the follow-ups. It throws only when the order
 * could not be stored; the key then stays, so the retry is the same order.
 */
export async function placeSale<L>(
  services: SaleServices,
  sale: {
    screen: string;
    payload: Record<string, unknown>;
    followUps: (ref: { id: string; number: string }) => SaleFollowUps<L>;
  },
): Promise<PlacedSale<L>> {
  const key = saleKeyFor(sale.screen, saleFingerprint(sale.payload));
  const ref = createdOrderRef(await storeOrder(services, sale.payload, key));
  if (!ref.id) throw new Error("Order was created but no ID was returned");
  closeSale(sale.screen);
  return { ref, finished: await finishSale(services, sale.followUps(ref)) };
}

/**
 * The orders as they will be once the kept updates reach the cloud: a table
 * paid in an outage never shows its bill as owed again when the list reloads.
 */
export function withPendingOrderUpdates<T extends { id: unknown }>(
  tenantId: string,
  orders: readonly T[],
): T[] {
  const pending = readPendingOrderUpdates().filter((u) => u.tenantId === tenantId);
  if (pending.length === 0) return [...orders];
  return orders.map((order) => {
    const kept = pending.find((u) => u.orderId === String(order.id));
    return kept ? { ...order, ...kept.extra, status: kept.status } : order;
  });
}

/** Picks up what a page closed in an outage left kept: called when a screen that sells opens. */
export function resumeSaleFollowUps(): void {
  resumePendingTableUpdates();
  resumePendingCloudSteps();
  if (readPendingOrderUpdates().length > 0) startPendingFlush();
}
