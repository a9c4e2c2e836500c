import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { KitchenOrder } from "./kitchenRules";

// The three feeds are driven by the test: the cloud list, the LAN handlers
// and the hub handlers.
const feed = vi.hoisted(() => ({
  orders: undefined as KitchenOrder[] | undefined,
  loading: true,
  refresh: () => undefined,
}));
const lan = vi.hoisted(() => ({ handlers: {} as Record<string, (d: unknown) => void> }));
const hub = vi.hoisted(() => ({ handlers: [] as { onOrderStatusChanged?: (r: unknown) => void }[] }));
const cloudStatus = vi.hoisted(() => ({
  answer: true,
  calls: [] as [string, string][],
  /** The updates the cloud took. */
  taken: [] as [string, string][],
  /** While set, answers wait for it. */
  gate: null as Promise<void> | null,
  /** How an update not taken went: failed on the way, or refused by the cloud's answer. */
  refusal: "failed" as "failed" | "refused",
}));

vi.mock("./useKitchenOrders", () => ({ useKitchenOrders: () => ({ ...feed }) }));
vi.mock("../../services/lan/lanListener", () => ({
  lanServerEndpoint: () => "ws://localhost:8765",
  useLanListener: (_t: unknown, _u: unknown, handlers: Record<string, (d: unknown) => void>) => {
    lan.handlers = handlers;
  },
}));
vi.mock("../../clients/hub/realtimeGateway", () => ({
  realtimeGateway: {
    subscribe: (_t: unknown, handlers: { onOrderStatusChanged?: (r: unknown) => void }) => {
      hub.handlers.push(handlers);
      return () => undefined;
    },
  },
}));
vi.mock("../../services/settings", () => ({
  useRestaurantSettings: () => ({ settings: {}, loading: false }),
}));
vi.mock("../../services/orders/updateOrderStatus", () => ({
  sendOrderStatus: async (_t: string, id: string, status: string) => {
    cloudStatus.calls.push([id, status]);
    if (cloudStatus.gate) await cloudStatus.gate;
    if (cloudStatus.answer) cloudStatus.taken.push([id, status]);
    return cloudStatus.answer ? "done" : cloudStatus.refusal;
  },
}));

import { useKitchenBoard } from "./useKitchenBoard";

const invoke = vi.fn(async (name: string, args?: Record<string, unknown>): Promise<unknown> =>
  name && args ? null : null,
);
const calls = (name: string) => invoke.mock.calls.filter(([n]) => n === name);
const notify = vi.fn();
const t = (key: string, values?: Record<string, string | number>) =>
  values ? `${key} ${JSON.stringify(values)}` : key;

const order = (id: string, status: string, extra: Record<string, unknown> = {}): KitchenOrder => ({
  id,
  order_number: id.toUpperCase(),
  status,
  created_at: new Date(Date.now() - 60000).toISOString(),
  items: [{ product_name: "Margherita Pizza", quantity: 1 }],
  ...extra,
});

async function open(initial: KitchenOrder[]) {
  feed.orders = initial;
  feed.loading = false;
  const view = renderHook(() => useKitchenBoard("t1", notify, t));
  await act(async () => {
    await vi.advanceTimersByTimeAsync(0);
  });
  return view;
}

/** A new cloud answer, some time after opening. */
async function cloud(view: { rerender: () => void }, orders: KitchenOrder[], waitMs = 0) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(waitMs);
    feed.orders = orders;
    view.rerender();
    await vi.advanceTimersByTimeAsync(0);
  });
}

beforeEach(() => {
  vi.useFakeTimers();
  window.__CVL_HOST__ = { invoke };
  feed.orders = undefined;
  feed.loading = true;
  hub.handlers = [];
  cloudStatus.answer = true;
  cloudStatus.calls = [];
  cloudStatus.taken = [];
  cloudStatus.gate = null;
  cloudStatus.refusal = "failed";
});

afterEach(() => {
  vi.useRealTimers();
  delete window.__CVL_HOST__;
  localStorage.clear();
  invoke.mockClear();
  notify.mockClear();
});

describe("LAN feed", () => {
  it("a new_order the cloud already holds adds and rings nothing; one marked Served is ignored", async () => {
    const view = await open([order("a1", "pending")]);
    invoke.mockClear();
    act(() => {
      lan.handlers.new_order({ id: "a1", status: "pending" });
      lan.handlers.new_order({ id: "b2", status: "Served" });
    });
    expect(view.result.current.orders.map((o) => o.id)).toEqual(["a1"]);
    expect(calls("start_kitchen_alarm")).toHaveLength(0);
  });

  it("a pending LAN order rings even within the first 4 s", async () => {
    const view = await open([]);
    await act(async () => {
      lan.handlers.new_order({ id: "lan-1", status: "pending", items: [{ name: "Lasagna" }] });
      await vi.advanceTimersByTimeAsync(0);
    });
    expect(view.result.current.orders.map((o) => o.id)).toEqual(["lan-1"]);
    expect(calls("start_kitchen_alarm").length).toBeGreaterThan(0);
    expect(view.result.current.alarmOrder).toBe("lan-1");
  });
});

describe("merge with local changes", () => {
  it("keeps preparing while the cloud says pending, and drops the local change once it agrees", async () => {
    const view = await open([order("a1", "pending")]);
    await act(() => view.result.current.changeStatus("a1", "preparing"));
    await cloud(view, [order("a1", "pending")], 10000);
    expect(view.result.current.orders[0].status).toBe("preparing");
    expect(JSON.parse(localStorage.getItem("kitchen_local_changes") ?? "[]")).toEqual(["a1"]);
    await cloud(view, [order("a1", "preparing")], 10000);
    expect(view.result.current.orders[0].status).toBe("preparing");
    expect(JSON.parse(localStorage.getItem("kitchen_local_changes") ?? "[]")).toEqual([]);
  });

  it("a status the cloud refuses is reported, kept on screen and sent again on the next refresh", async () => {
    const view = await open([order("a1", "pending")]);
    cloudStatus.answer = false;
    await act(() => view.result.current.changeStatus("a1", "ready"));
    expect(notify).toHaveBeenLastCalledWith("kitchen.toast.failed", "error");
    await cloud(view, [order("a1", "pending")], 10000);
    expect(view.result.current.orders[0].status).toBe("ready");
    cloudStatus.answer = true;
    await cloud(view, [order("a1", "pending")], 10000);
    expect(cloudStatus.calls).toEqual([
      ["a1", "ready"],
      ["a1", "ready"],
      ["a1", "ready"],
    ]);
    // Once the cloud took it, later refreshes send nothing more.
    await cloud(view, [order("a1", "ready")], 10000);
    expect(cloudStatus.calls).toHaveLength(3);
  });
});

describe("a change the cloud's answer refuses", () => {
  it("stays on the board as changed and is not sent again with every list", async () => {
    // A LAN order the cloud does not know: its answer would be the same each time.
    const view = await open([]);
    await act(async () => {
      lan.handlers.new_order(order("lan-7", "pending"));
      await vi.advanceTimersByTimeAsync(0);
    });
    cloudStatus.answer = false;
    cloudStatus.refusal = "refused";
    await act(() => view.result.current.changeStatus("lan-7", "served"));
    for (let i = 0; i < 3; i++) await cloud(view, [], 10000);
    expect(view.result.current.orders.map((o) => o.id)).toEqual([]);
    expect(cloudStatus.calls).toEqual([["lan-7", "served"]]);
    // The till's outbox catches up: the cloud lists the order, and takes the change sent once more.
    cloudStatus.answer = true;
    await cloud(view, [order("lan-7", "pending")], 10000);
    await cloud(view, [order("lan-7", "pending")], 10000);
    expect(view.result.current.orders.map((o) => o.id)).toEqual([]);
    expect(cloudStatus.taken).toEqual([["lan-7", "served"]]);
  });
});

describe("a cancel while the cloud refuses status changes", () => {
  it("keeps the order off the board, sends it again until taken, and never brings it back as new", async () => {
    const view = await open([order("a1", "pending"), order("a2", "preparing")]);
    await cloud(view, [order("a1", "pending"), order("a2", "preparing")], 5000);
    invoke.mockClear();
    cloudStatus.answer = false;
    await act(() => view.result.current.cancelOrder("a1"));
    expect(notify).toHaveBeenLastCalledWith("kitchen.toast.cancelled", "success");
    for (let i = 0; i < 3; i++) {
      await cloud(view, [order("a1", "pending"), order("a2", "preparing")], 10000);
      expect(view.result.current.orders.map((o) => o.id)).toEqual(["a2"]);
    }
    // A screen opened again meanwhile holds it too.
    const again = renderHook(() => useKitchenBoard("t1", notify, t));
    await cloud(again, [order("a1", "pending"), order("a2", "preparing")], 10000);
    expect(again.result.current.orders.map((o) => o.id)).toEqual(["a2"]);
    again.unmount();
    cloudStatus.answer = true;
    await cloud(view, [order("a1", "pending"), order("a2", "preparing")], 10000);
    await cloud(view, [order("a2", "preparing")], 10000);
    await cloud(view, [order("a2", "preparing")], 10000);
    expect(view.result.current.orders.map((o) => o.id)).toEqual(["a2"]);
    // Tried at the tap and at each list, and taken once.
    expect(cloudStatus.calls.filter(([id]) => id === "a1").length).toBeGreaterThan(3);
    expect(cloudStatus.taken).toEqual([["a1", "cancelled"]]);
    expect(calls("start_kitchen_alarm")).toHaveLength(0);
    expect(notify).not.toHaveBeenCalledWith("kitchen.toast.newOrder", "info");
    expect(JSON.parse(localStorage.getItem("kitchen_local_changes") ?? "[]")).toEqual([]);
  });
});

describe("a change while the order's resend is on its way", () => {
  it("goes after it and is not reported as refused", async () => {
    const view = await open([order("a1", "pending")]);
    cloudStatus.answer = false;
    await act(() => view.result.current.changeStatus("a1", "preparing"));
    let release = () => undefined as void;
    cloudStatus.gate = new Promise<void>((resolve) => (release = resolve));
    cloudStatus.answer = true;
    await cloud(view, [order("a1", "pending")], 10000);
    notify.mockClear();
    let tapped: Promise<void> = Promise.resolve();
    act(() => {
      tapped = view.result.current.changeStatus("a1", "ready");
    });
    await act(async () => {
      cloudStatus.gate = null;
      release();
      await tapped;
    });
    expect(cloudStatus.taken).toEqual([
      ["a1", "preparing"],
      ["a1", "ready"],
    ]);
    expect(notify).toHaveBeenLastCalledWith("kitchen.toast.ready", "success");
    expect(notify).not.toHaveBeenCalledWith("kitchen.toast.failed", "error");
  });
});

describe("a cancelled LAN order heard again", () => {
  it("stays off the board and does not ring", async () => {
    const view = await open([]);
    await act(async () => {
      lan.handlers.new_order({ id: "lan-9", status: "pending" });
      await vi.advanceTimersByTimeAsync(0);
    });
    cloudStatus.answer = false;
    await act(() => view.result.current.cancelOrder("lan-9"));
    invoke.mockClear();
    await act(async () => {
      lan.handlers.new_order({ id: "lan-9", status: "pending" });
      await vi.advanceTimersByTimeAsync(0);
    });
    await cloud(view, [], 10000);
    expect(view.result.current.orders).toEqual([]);
    expect(calls("start_kitchen_alarm")).toHaveLength(0);
  });
});

describe("new-order detection", () => {
  it("orders present at opening or within 4 s are not printed and do not ring; a later one does both", async () => {
    const view = await open([order("a1", "pending")]);
    await cloud(view, [order("a1", "pending"), order("a2", "pending")], 2000);
    expect(calls("print_receipt")).toHaveLength(0);
    expect(calls("start_kitchen_alarm")).toHaveLength(0);
    await cloud(view, [order("a1", "pending"), order("a2", "pending"), order("a3", "pending")], 5000);
    expect(calls("start_kitchen_alarm")).toHaveLength(1);
    expect(calls("print_receipt")).toHaveLength(1);
    const sent = calls("print_receipt")[0][1] as { orderData: Record<string, unknown> };
    expect(sent.orderData).toMatchObject({
      id: "a3",
      order_number: "A3",
      template: "KITCHEN",
      payment_method: "Cash",
    });
    // A kitchen print enters both printed lists, so the automatic printing skips it too.
    expect(JSON.parse(localStorage.getItem("printed_order_ids") ?? "[]")).toContain("a3");
    expect(JSON.parse(localStorage.getItem("kitchen_printed_order_ids") ?? "[]")).toContain("a3");
    expect(notify).toHaveBeenCalledWith("kitchen.toast.newOrder", "info");
  });

  it.each([
    [
      "autoPrintKitchenOrders false",
      () => localStorage.setItem("print_settings", '{"autoPrintKitchenOrders":false}'),
    ],
    ["id in printed_order_ids", () => localStorage.setItem("printed_order_ids", '["a3"]')],
    ["id in kitchen_printed_order_ids", () => localStorage.setItem("kitchen_printed_order_ids", '["a3"]')],
  ])("prints nothing with %s", async (_name, arrange) => {
    arrange();
    const view = await open([order("a1", "ready")]);
    await cloud(view, [order("a1", "ready"), order("a3", "pending")], 5000);
    expect(calls("print_receipt")).toHaveLength(0);
    expect(calls("start_kitchen_alarm")).toHaveLength(1);
  });

  it("the kitchen port is used unless empty or default", async () => {
    localStorage.setItem("print_settings", '{"kitchenPrinterPort":"192.168.1.50:9100"}');
    const view = await open([]);
    await cloud(view, [order("a3", "pending")], 5000);
    expect(calls("print_receipt")[0][1]).toMatchObject({ printerPort: "192.168.1.50:9100" });
  });
});

describe("alarm on status change", () => {
  it.each([
    ["the only pending order", [order("n1", "pending")], true],
    ["with a second pending order", [order("n1", "pending"), order("n2", "pending")], false],
  ])("moving %s to preparing", async (_name, arriving, stops) => {
    const view = await open([]);
    await cloud(view, arriving, 5000);
    invoke.mockClear();
    await act(() => view.result.current.changeStatus("n1", "preparing"));
    expect(calls("stop_kitchen_alarm").length > 0).toBe(stops);
  });
});

describe("edited orders", () => {
  it("marks the order, warns, rings and prints one update ticket within 8 s", async () => {
    const view = await open([order("a1", "preparing")]);
    invoke.mockClear();
    await act(async () => {
      for (const h of hub.handlers) h.onOrderStatusChanged?.({ id: "a1", edited: true });
      for (const h of hub.handlers) h.onOrderStatusChanged?.({ id: "a1", edited: true });
      await vi.advanceTimersByTimeAsync(500);
    });
    expect(view.result.current.editedIds.has("a1")).toBe(true);
    expect(notify).toHaveBeenCalledWith("kitchen.toast.orderEdited", "warning");
    expect(calls("print_receipt")).toHaveLength(1);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(45000);
    });
    expect(view.result.current.editedIds.has("a1")).toBe(false);
  });
});
