// Prints the orders that reach this station from other channels (kiosk,
// mobile, online) through the real-time hub or the LAN server. Renders nothing.
import { useEffect, useMemo, useState } from "react";
import { usePolledQuery } from "../../../clients/cloud/usePolledQuery";
import { isInsideHost } from "../../../clients/host/bridge";
import { LocalWebSocketClient, RECONNECT_INTERVAL_MS } from "../../lan/localWebSocketClient";
import { realtimeGateway } from "../../../clients/hub/realtimeGateway";
import { isObject, type JsonObject } from "../../../lib/jsonValues";
import { mapCloudOrder } from "../../orders/mapCloudOrder";
import { listOrdersByStatus } from "../../orders/listOrdersByStatus";
import { RESTAURANT_SETTINGS_KEY, SETTINGS_CHANGED_EVENT } from "../../settings/settingsMirror";
import { useRestaurantSettings } from "../../settings/useRestaurantSettings";
import { useOptionalTenant } from "../../tenant/tenantContext";
import {
  AutoPrinter,
  bridgeRestaurantPrintSettings,
  lanServerUrl,
  LISTED_STATUSES,
  listedSince,
  orderId,
  ORDERS_POLL_MS,
  PRINTED_SAVE_INTERVAL_MS,
} from "./autoPrinter";

function lanOrder(data: unknown): JsonObject | null {
  if (!isObject(data)) return null;
  const status =
    typeof data.status === "string" && data.status !== "" ? data.status.toLowerCase() : "pending";
  return { ...data, status };
}

function hubOrder(record: unknown): JsonObject | null {
  const order = mapCloudOrder(record) as unknown as JsonObject;
  // The hub's records carry the amount as totalAmount.
  if (order.total === undefined && isObject(record) && typeof record.totalAmount === "number") {
    order.total = order.total_amount = record.totalAmount;
  }
  return orderId(order) ? order : null;
}

export function AutoPrintDaemon() {
  const inHost = isInsideHost();
  const tenantId = useOptionalTenant()?.tenantId || "";
  const [printer] = useState(() => new AutoPrinter());
  useEffect(() => {
    printer.setTenant(tenantId || null);
  }, [printer, tenantId]);
  const [received, setReceived] = useState<JsonObject[]>([]);
  const active = inHost && tenantId !== "";
  // Keeps the mirror that receipts read current; its changes reach the bridge below.
  const { settings } = useRestaurantSettings(active ? tenantId : "");

  // The open orders by status, so that closed ones never push an order still
  // to print (or to get an update ticket) out of the list.
  const { data: listed } = usePolledQuery(
    active ? "auto-print:orders:" + tenantId : "",
    (signal) => listOrdersByStatus(tenantId, LISTED_STATUSES, { since: listedSince(settings), signal }),
    { intervalMs: ORDERS_POLL_MS },
  );

  const receive = (order: JsonObject) =>
    setReceived((list) => [...list.filter((o) => orderId(o) !== orderId(order)), order]);

  // Settings bridge: once, when the restaurant settings first carry printSettings.
  useEffect(() => {
    if (!inHost) return;
    let bridged = false;
    const check = () => {
      if (!bridged) bridged = bridgeRestaurantPrintSettings();
    };
    const onStorage = (e: StorageEvent) => e.key === RESTAURANT_SETTINGS_KEY && check();
    check();
    window.addEventListener(SETTINGS_CHANGED_EVENT, check);
    window.addEventListener("storage", onStorage);
    return () => {
      window.removeEventListener(SETTINGS_CHANGED_EVENT, check);
      window.removeEventListener("storage", onStorage);
    };
  }, [inHost]);

  // The printed set goes back to storage every 5 s.
  useEffect(() => {
    if (!inHost) return;
    const timer = setInterval(() => printer.savePrinted(), PRINTED_SAVE_INTERVAL_MS);
    return () => {
      clearInterval(timer);
      printer.savePrinted();
    };
  }, [inHost, printer]);

  // The real-time hub: new orders print at once; an edited order gets an update ticket.
  useEffect(() => {
    if (!active) return;
    return realtimeGateway.subscribe(tenantId, {
      onOrderCreated: (record) => {
        const order = hubOrder(record);
        if (!order) return;
        receive(order);
        return printer.orderCreated(order);
      },
      onOrderStatusChanged: (record) => {
        if (!isObject(record) || !record.edited) return;
        const id = record.orderId ?? record.id ?? (isObject(record.order) ? record.order.id : undefined);
        if (id === undefined || id === null || id === "") return;
        const fresh = isObject(record.order) ? (hubOrder(record.order) ?? undefined) : undefined;
        if (fresh) receive(fresh);
        return printer.orderEdited(String(id), fresh);
      },
    });
  }, [active, tenantId, printer]);

  // The LAN server: connect at once, and after a failed attempt again 5 s later.
  useEffect(() => {
    if (!active) return;
    const client = new LocalWebSocketClient(lanServerUrl());
    client.onMessage("new_order", (data) => {
      const order = lanOrder(data);
      if (order && orderId(order)) receive(order);
    });
    let timer: ReturnType<typeof setTimeout> | undefined;
    let stopped = false;
    const attempt = () => {
      client.connect().catch(() => {
        if (!stopped) timer = setTimeout(attempt, RECONNECT_INTERVAL_MS);
      });
    };
    attempt();
    return () => {
      stopped = true;
      clearTimeout(timer);
      client.disconnect();
    };
  }, [active, tenantId]);

  const orders = useMemo(() => {
    if (listed === undefined) return undefined;
    const byId = new Map<string, JsonObject>();
    for (const order of listed as unknown as JsonObject[]) byId.set(orderId(order), order);
    for (const order of received) byId.set(orderId(order), order);
    return [...byId.values()];
  }, [listed, received]);

  // The list changes: nothing already there at start prints.
  useEffect(() => {
    if (orders) void printer.listChanged(orders);
  }, [orders, printer]);

  return null;
}
