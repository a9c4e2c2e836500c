// The board's four sources (cloud list, hub orders, hub status overrides and
// LAN orders), folded into the board on each change and once a minute.
import { useEffect, useMemo, useRef, useState } from "react";
import { useOrders } from "../../services/catalogue/liveSources";
import { lanServerEndpoint, useLanListener } from "../../services/lan/lanListener";
import { realtimeGateway } from "../../clients/hub/realtimeGateway";
import type { RestaurantSettings } from "../../services/settings";
import {
  boardColumns,
  buildBoard,
  isFinished,
  toBoardOrder,
  toBoardPhase,
  trackFirstSeenReady,
  type BoardOrder,
  type BoardPhase,
} from "./boardRules";

type Rec = Record<string, unknown>;

export function useBoardOrders(tenantId: string | null | undefined, settings: RestaurantSettings) {
  const { orders, refreshOrders } = useOrders(tenantId);
  const [hubOrders, setHubOrders] = useState<BoardOrder[]>([]);
  const [lanOrders, setLanOrders] = useState<BoardOrder[]>([]);
  const [overrides, setOverrides] = useState<Map<string, BoardPhase>>(() => new Map());
  const [signalled, setSignalled] = useState<Map<string, number>>(() => new Map());
  const [minute, setMinute] = useState(() => Date.now());

  const cloud = useMemo(() => orders.map((o) => toBoardOrder(o)), [orders]);
  const cloudRef = useRef(cloud);
  useEffect(() => {
    cloudRef.current = cloud;
  }, [cloud]);

  useEffect(() => {
    const id = setInterval(() => setMinute(Date.now()), 60000);
    return () => clearInterval(id);
  }, []);

  useEffect(() => {
    if (!tenantId) return undefined;
    return realtimeGateway.subscribe(tenantId, {
      onOrderCreated: (record) => {
        const order = toBoardOrder(record);
        setHubOrders((list) => (list.some((o) => o.id === order.id) ? list : [order, ...list]));
      },
      onOrderStatusChanged: (record) => {
        const r = (record ?? {}) as Rec;
        const id = String(r.id ?? r.orderId ?? "");
        if (!id) return;
        const phase = toBoardPhase(r.status);
        setOverrides((m) => new Map(m).set(id, phase));
        if (phase === "completed") {
          setHubOrders((list) => list.filter((o) => o.id !== id));
          setLanOrders((list) => list.filter((o) => o.id !== id));
        } else {
          const at = new Date().toISOString();
          setHubOrders((list) =>
            list.map((o) => (o.id === id ? { ...o, status: phase, updated_at: at } : o)),
          );
          if (phase === "ready") setSignalled((m) => new Map(m).set(id, Date.now()));
        }
        refreshOrders();
      },
    });
  }, [tenantId, refreshOrders]);

  useLanListener(tenantId, lanServerEndpoint(settings), {
    new_order: (data) => {
      const order = toBoardOrder(data);
      if (cloudRef.current.some((o) => o.id === order.id)) return;
      setLanOrders((list) => (list.some((o) => o.id === order.id) ? list : [order, ...list]));
    },
    order_status_update: (data) => {
      const d = (data ?? {}) as Rec;
      const id = String(d.order_id ?? "");
      const phase = toBoardPhase(d.status);
      if (phase === "ready") setSignalled((m) => new Map(m).set(id, Date.now()));
      setLanOrders((list) =>
        phase === "completed"
          ? list.filter((o) => o.id !== id)
          : list.map((o) => (o.id === id ? { ...o, status: phase } : o)),
      );
    },
  });

  const board = useMemo(() => {
    // Orders the cloud reports finished leave the hub and LAN lists too.
    const done = new Set(orders.filter((o) => isFinished(o.status)).map((o) => String(o.id)));
    const open = (list: BoardOrder[]) => (done.size === 0 ? list : list.filter((o) => !done.has(o.id)));
    return buildBoard(
      { cloud, hub: open(hubOrders), lan: open(lanOrders), overrides },
      {
        dailyReset: settings.dailyReset,
        timezone: settings.timezone || "Europe/London",
        now: new Date(minute),
      },
    );
  }, [orders, cloud, hubOrders, lanOrders, overrides, minute, settings.dailyReset, settings.timezone]);

  // The first build that sees an order ready starts its 20 minutes; the
  // record lives as long as the screen and is only written while building.
  const [firstSeen] = useState(() => new Map<string, number>());
  return useMemo(() => {
    trackFirstSeenReady(board, firstSeen, minute);
    return boardColumns(board, { signalled, firstSeen }, new Date(minute));
  }, [board, signalled, firstSeen, minute]);
}
