// The kitchen's screen state: merges the cloud feed, the LAN orders and the
// kitchen's own unconfirmed changes, detects new work (alarm, notification,
// automatic ticket) and carries status changes to the LAN and the cloud.
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import { isInsideHost } from "../../clients/host/bridge";
import { lanServerEndpoint, useLanListener } from "../../services/lan/lanListener";
import { OrderBroadcastService } from "../../services/lan/orderBroadcastService";
import { realtimeGateway } from "../../clients/hub/realtimeGateway";
import { sendOrderStatus } from "../../services/orders/updateOrderStatus";
import { useRestaurantSettings } from "../../services/settings";
import { startAlarm, stopAlarm } from "./kitchenAlarm";
import {
  autoPrintKitchenOrdersOn,
  forgetPrinted,
  isInEitherPrintedList,
  KITCHEN_PRINTED_ORDERS_KEY,
  markPrintedEverywhere,
  printKitchenTicket,
  printKitchenUpdateTicket,
  readPrintedList,
  writePrintedList,
} from "./kitchenPrinting";
import {
  detectNewOrders,
  isGone,
  kitchenTicketRecord,
  localChange,
  localChangeRecords,
  mergeKitchenOrders,
  normaliseLanOrder,
  OPENING_QUIET_MS,
  orderKey,
  pruneLocalChanges,
  readLocalChangeRecords,
  STATUS_SUCCESS_KEYS,
  statusOf,
  type KitchenOrder,
  type LocalChange,
} from "./kitchenRules";
import { useKitchenOrders } from "./useKitchenOrders";

export const LOCAL_CHANGES_KEY = "kitchen_local_changes";
/** The changes themselves, so that a change not yet sent survives a restart of the screen. */
export const LOCAL_CHANGE_RECORDS_KEY = "kitchen_local_change_records";
export const EDITED_MARK_MS = 45000;
export const UPDATE_TICKET_WINDOW_MS = 8000;
export const UPDATE_TICKET_DELAY_MS = 400;
export const PRINTED_SAVE_MS = 5000;

export type KitchenNotify = (message: string, kind?: "info" | "success" | "warning" | "error") => void;
type T = (key: string, values?: Record<string, string | number>) => string;

type LocalChanges = Map<string, LocalChange>;

function readLocalChanges(): LocalChanges {
  try {
    return readLocalChangeRecords(JSON.parse(localStorage.getItem(LOCAL_CHANGE_RECORDS_KEY) ?? "[]"));
  } catch {
    return new Map();
  }
}

function saveLocalChanges(changes: LocalChanges): void {
  try {
    localStorage.setItem(LOCAL_CHANGES_KEY, JSON.stringify([...changes.keys()]));
    localStorage.setItem(LOCAL_CHANGE_RECORDS_KEY, JSON.stringify(localChangeRecords(changes)));
  } catch {
    // The changes in memory still keep this screen right.
  }
}

export interface KitchenBoard {
  orders: KitchenOrder[];
  loading: boolean;
  alarmOrder: string | null;
  editedIds: ReadonlySet<string>;
  changeStatus: (id: string, status: string) => Promise<void>;
  cancelOrder: (id: string) => Promise<void>;
  stopAlarmNow: () => void;
}

export function useKitchenBoard(
  tenantId: string | null | undefined,
  notify: KitchenNotify,
  t: T,
): KitchenBoard {
  const { settings } = useRestaurantSettings(tenantId);
  const feed = useKitchenOrders(tenantId, settings);
  const [displayed, setDisplayed] = useState<KitchenOrder[]>([]);
  const [lanOrders, setLanOrders] = useState<KitchenOrder[]>([]);
  const [localChanges, setLocalChanges] = useState<LocalChanges>(readLocalChanges);
  const [alarmOrder, setAlarmOrder] = useState<string | null>(null);
  const [editedIds, setEditedIds] = useState<Set<string>>(() => new Set());

  const displayedRef = useRef(displayed);
  const cloudRef = useRef(feed.orders);
  const lanRef = useRef(lanOrders);
  const changesRef = useRef(localChanges);
  const notifyRef = useRef(notify);
  const tRef = useRef(t);
  // Handlers and effects read the latest values through these refs; layout
  // effects run before the effects below in the same commit.
  useLayoutEffect(() => {
    displayedRef.current = displayed;
  }, [displayed]);
  useLayoutEffect(() => {
    cloudRef.current = feed.orders;
  }, [feed.orders]);
  useLayoutEffect(() => {
    lanRef.current = lanOrders;
  }, [lanOrders]);
  useLayoutEffect(() => {
    changesRef.current = localChanges;
  }, [localChanges]);
  useLayoutEffect(() => {
    notifyRef.current = notify;
    tRef.current = t;
  });
  const alarmRef = useRef<string | null>(null);
  const known = useRef<Set<string>>(new Set());
  const printed = useRef<Set<string>>(new Set(readPrintedList(KITCHEN_PRINTED_ORDERS_KEY)));
  const updateTickets = useRef<Set<string>>(new Set());
  const openedAt = useRef(0);
  const firstPassDone = useRef(false);
  const broadcaster = useRef<OrderBroadcastService | null>(null);
  // The status update on its way to the cloud, per order id.
  const sending = useRef<Map<string, Promise<boolean>>>(new Map());

  const ring = useCallback((id: string) => {
    alarmRef.current = id;
    setAlarmOrder(id);
    void startAlarm();
  }, []);
  const silence = useCallback(() => {
    alarmRef.current = null;
    setAlarmOrder(null);
    void stopAlarm();
  }, []);

  const updateLocalChanges = useCallback((change: (s: LocalChanges) => void) => {
    setLocalChanges((prev) => {
      const next = new Map(prev);
      change(next);
      const kept = pruneLocalChanges(next);
      saveLocalChanges(kept);
      return kept;
    });
  }, []);

  /**
   * Sends a held change; answers whether the cloud took it. One send per
   * order at a time: a resend skips an order whose update is on its way, a
   * new change goes after it, so the last change is the one sent last. Only
   * the change still held is marked sent.
   */
  const sendChange = useCallback(
    (id: string, change: LocalChange, after: "skip" | "queue"): Promise<boolean> => {
      const tenant = tenantId;
      if (!tenant) return Promise.resolve(false);
      const inFlight = sending.current.get(id);
      if (inFlight && after === "skip") return Promise.resolve(false);
      const run = (inFlight ?? Promise.resolve(false))
        .catch(() => false)
        .then(async () => {
          const outcome = await sendOrderStatus(tenant, id, change.status, change.extra);
          // A change the cloud refused (an order it does not know, a LAN-only
          // one say) is held on the board but not sent again: each new list
          // would only fetch the same answer, for every such order of the day.
          if (outcome !== "failed") {
            const markSent = (s: LocalChanges) => {
              const held = s.get(id);
              if (held && held.at === change.at && held.status === change.status)
                s.set(id, { ...held, sent: true });
            };
            updateLocalChanges(markSent);
            // The resend reads the ref: marked now, not at the next commit, so a
            // list committed before it cannot send the change once more.
            const now = new Map(changesRef.current);
            markSent(now);
            changesRef.current = now;
          }
          return outcome === "done";
        });
      const tracked: Promise<boolean> = run.finally(() => {
        if (sending.current.get(id) === tracked) sending.current.delete(id);
      });
      sending.current.set(id, tracked);
      return tracked;
    },
    [tenantId, updateLocalChanges],
  );

  // Start: the alarm is quiet, the LAN server runs, the printed set is saved.
  useEffect(() => {
    if (!tenantId) return undefined;
    openedAt.current = Date.now();
    void stopAlarm();
    const service = OrderBroadcastService.getInstance("kitchen");
    service.initialize().then(
      () => (broadcaster.current = service),
      () => undefined,
    );
    const printedIds = printed.current;
    const saver = setInterval(
      () => writePrintedList(printedIds, KITCHEN_PRINTED_ORDERS_KEY),
      PRINTED_SAVE_MS,
    );
    return () => {
      clearInterval(saver);
      writePrintedList(printedIds, KITCHEN_PRINTED_ORDERS_KEY);
      void stopAlarm();
    };
  }, [tenantId]);

  // The hub's edited orders: marked, announced, rung, and one update ticket.
  useEffect(() => {
    if (!tenantId) return undefined;
    const timers = new Set<ReturnType<typeof setTimeout>>();
    const later = (fn: () => void, ms: number) => {
      const id = setTimeout(() => {
        timers.delete(id);
        fn();
      }, ms);
      timers.add(id);
    };
    const unsubscribe = realtimeGateway.subscribe(tenantId, {
      onOrderStatusChanged: (record) => {
        const r = (record ?? {}) as Record<string, unknown>;
        if (r.edited !== true || r.id === undefined || r.id === null) return;
        const id = String(r.id);
        setEditedIds((prev) => new Set(prev).add(id));
        later(
          () =>
            setEditedIds((prev) => {
              const next = new Set(prev);
              next.delete(id);
              return next;
            }),
          EDITED_MARK_MS,
        );
        notifyRef.current(tRef.current("kitchen.toast.orderEdited"), "warning");
        ring(id);
        if (updateTickets.current.has(id)) return;
        updateTickets.current.add(id);
        later(() => updateTickets.current.delete(id), UPDATE_TICKET_WINDOW_MS);
        later(() => {
          const order = cloudRef.current?.find((o) => String(o.id) === id);
          if (order) void printKitchenUpdateTicket(order).catch(() => {});
        }, UPDATE_TICKET_DELAY_MS);
      },
    });
    return () => {
      unsubscribe();
      for (const id of timers) clearTimeout(id);
    };
  }, [tenantId, ring]);

  // The LAN feed.
  useLanListener(tenantId, lanServerEndpoint(settings), {
    new_order: (data) => {
      const order = normaliseLanOrder(data);
      const id = String(order.id);
      if (isGone(order)) return;
      // An order this screen closed, heard again (a LAN replay), stays closed.
      const held = changesRef.current.get(id);
      if (held && isGone(held)) return;
      if (lanRef.current.some((o) => String(o.id) === id)) return;
      if (cloudRef.current?.some((o) => String(o.id) === id)) return;
      lanRef.current = [order, ...lanRef.current];
      setLanOrders(lanRef.current);
      if (statusOf(order) === "pending") {
        notifyRef.current(
          tRef.current("kitchen.toast.lanOrder", { id: String(order.order_number ?? id) }),
          "info",
        );
        ring(id);
      }
    },
    order_status_update: (data) => {
      const d = (data ?? {}) as { order_id?: unknown; status?: unknown };
      setDisplayed((prev) => prev.map((o) => (o.id === d.order_id ? { ...o, status: d.status } : o)));
    },
  });

  // Merge.
  useEffect(() => {
    const result = mergeKitchenOrders({
      cloud: feed.orders,
      loading: feed.loading,
      lan: lanOrders,
      localChanges,
      displayed: displayedRef.current,
    });
    if (result.confirmed.length > 0 || result.seen.length > 0) {
      updateLocalChanges((s) => {
        for (const id of result.confirmed) s.delete(id);
        for (const id of result.seen) {
          const change = s.get(id);
          // Listed now with another status: the cloud knows the order at last
          // (a LAN order's outbox caught up), so a change it refused before
          // not knowing it goes once more.
          if (change) s.set(id, { ...change, seen: true, sent: false });
        }
      });
    }
    if (result.displayed) {
      // The detection pass of this same commit reads the merged list.
      displayedRef.current = result.displayed;
      setDisplayed(result.displayed);
    }
  }, [feed.orders, feed.loading, lanOrders, localChanges, updateLocalChanges]);

  // A status or cancel the cloud refused is sent again with each new cloud list.
  useEffect(() => {
    if (!tenantId || !feed.orders) return;
    for (const [id, change] of changesRef.current) {
      if (!change.sent && !id.startsWith("temp_")) void sendChange(id, change, "skip").catch(() => undefined);
    }
  }, [tenantId, feed.orders, sendChange]);

  // New-order detection.
  const idsText = useMemo(() => displayed.map(orderKey).join("\n"), [displayed]);
  useEffect(() => {
    if (!feed.orders) return;
    const quiet = !firstPassDone.current || Date.now() - openedAt.current < OPENING_QUIET_MS;
    firstPassDone.current = true;
    const list = displayedRef.current;
    const result = detectNewOrders({ displayed: list, known: known.current, quiet });
    known.current = result.known;
    for (const id of result.markPrinted) printed.current.add(id);
    if (result.alarm === "stop") silence();
    else if (result.alarm !== "keep") ring(result.alarm.start);
    if (result.newPending.length > 0) {
      if (typeof Notification !== "undefined") {
        if (Notification.permission === "granted") {
          for (const o of result.newPending) {
            const items = Array.isArray(o.items) ? o.items.length : 0;
            try {
              new Notification(tRef.current("kitchen.notification.title"), {
                body: tRef.current("kitchen.notification.body", {
                  n: String(o.order_number ?? o.id),
                  count: items,
                }),
                icon: "/icon.png",
                tag: "order-" + String(o.id),
              });
            } catch {
              // Notifications refused by the platform: the toast below still shows.
            }
          }
        } else if (Notification.permission === "default") {
          void Notification.requestPermission().catch(() => undefined);
        }
      }
      notifyRef.current(
        tRef.current(result.newPending.length > 1 ? "kitchen.toast.newOrders" : "kitchen.toast.newOrder"),
        "info",
      );
    }
    if (isInsideHost() && autoPrintKitchenOrdersOn()) {
      for (const order of result.toPrint) {
        const id = orderKey(order);
        if (printed.current.has(id)) continue;
        printed.current.add(id);
        if (isInEitherPrintedList(id)) continue;
        markPrintedEverywhere(id);
        writePrintedList(printed.current, KITCHEN_PRINTED_ORDERS_KEY);
        void printKitchenTicket(kitchenTicketRecord(order)).then((ok) => {
          if (ok) return;
          printed.current.delete(id);
          forgetPrinted(id);
        });
      }
    }
    // The ids are what this effect follows; the list itself is read from the ref.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [idsText, feed.orders !== undefined]);

  /** Holds this screen's new status of an order until the cloud list shows it. */
  const hold = useCallback(
    (id: string, changed: KitchenOrder, extra: Record<string, unknown>): LocalChange => {
      const inCloud = cloudRef.current?.some((o) => String(o.id) === id) ?? false;
      const change = localChange(changed, extra, inCloud);
      updateLocalChanges((s) => s.set(id, change));
      return change;
    },
    [updateLocalChanges],
  );

  const changeStatus = useCallback(
    async (id: string, status: string) => {
      const current = displayedRef.current.find((o) => String(o.id) === id);
      if (!current) {
        notifyRef.current(tRef.current("kitchen.toast.notFound"), "error");
        return;
      }
      try {
        if (["preparing", "ready", "served", "cancelled"].includes(status)) {
          const otherPending = displayedRef.current.some(
            (o) => String(o.id) !== id && statusOf(o) === "pending",
          );
          if (otherPending) {
            if (alarmRef.current === id) {
              alarmRef.current = null;
              setAlarmOrder(null);
            }
          } else {
            silence();
          }
        }
        void broadcaster.current?.broadcastOrderStatusUpdate(id, status).catch(() => undefined);
        const now = new Date().toISOString();
        const changed: KitchenOrder = { ...current, status, updated_at: now };
        if (status === "preparing") changed.preparation_started_at = now;
        displayedRef.current = displayedRef.current.map((o) => (String(o.id) === id ? changed : o));
        setDisplayed(displayedRef.current);
        const gone = status === "served" || status === "cancelled";
        lanRef.current = gone
          ? lanRef.current.filter((o) => String(o.id) !== id)
          : lanRef.current.map((o) => (String(o.id) === id ? changed : o));
        setLanOrders(lanRef.current);
        const extra: Record<string, unknown> = {};
        if (changed.preparation_started_at) extra.preparation_started_at = changed.preparation_started_at;
        if (changed.assigned_chef) extra.assigned_chef = changed.assigned_chef;
        const change = hold(id, changed, extra);
        if (!id.startsWith("temp_") && tenantId) {
          // Kept on screen and sent again until the cloud takes it.
          if (!(await sendChange(id, change, "queue"))) {
            notifyRef.current(tRef.current("kitchen.toast.failed"), "error");
            return;
          }
        }
        notifyRef.current(tRef.current(STATUS_SUCCESS_KEYS[status] ?? "kitchen.toast.updated"), "success");
      } catch {
        notifyRef.current(tRef.current("kitchen.toast.failed"), "error");
      }
    },
    [tenantId, silence, hold, sendChange],
  );

  const cancelOrder = useCallback(
    async (id: string) => {
      const current = displayedRef.current.find((o) => String(o.id) === id);
      if (!current) {
        notifyRef.current(tRef.current("kitchen.toast.notFound"), "error");
        return;
      }
      try {
        void broadcaster.current?.broadcastOrderStatusUpdate(id, "cancelled").catch(() => undefined);
        const changed = { ...current, status: "cancelled", updated_at: new Date().toISOString() };
        displayedRef.current = displayedRef.current.map((o) => (String(o.id) === id ? changed : o));
        setDisplayed(displayedRef.current);
        lanRef.current = lanRef.current.filter((o) => String(o.id) !== id);
        setLanOrders(lanRef.current);
        // Held off the board and sent again, as a status change is, until the cloud agrees.
        const change = hold(id, changed, {});
        if (!id.startsWith("temp_") && tenantId) await sendChange(id, change, "queue");
        notifyRef.current(tRef.current("kitchen.toast.cancelled"), "success");
      } catch {
        notifyRef.current(tRef.current("kitchen.toast.cancelFailed"), "error");
      }
    },
    [tenantId, hold, sendChange],
  );

  const visible = useMemo(() => displayed.filter((o) => !isGone(o)), [displayed]);
  return {
    orders: visible,
    loading: feed.loading,
    alarmOrder,
    editedIds,
    changeStatus,
    cancelOrder,
    stopAlarmNow: silence,
  };
}
