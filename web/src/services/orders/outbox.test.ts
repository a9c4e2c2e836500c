// The order action and the outbox drain against a fake host outbox and a fake cloud.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeHost, type FakeHostState } from "../../../tests/fakeHostOutbox";
import { setTransportForTests, tokenManager } from "../../clients/cloud/backendRequest";
import type { TransportRequest, TransportResponse } from "../../clients/cloud/transport";
import { createOrder } from "./createOrder";
import { OFFLINE_ORDER_ID_MAP_KEY, readOfflineOrderIdMap, rememberCloudOrderId } from "./offlineOrderIdMap";
import { drainSyncQueueOnce, startSyncQueueDrain, triggerSyncQueueDrain } from "./syncQueueDrain";

interface FakeCloud {
  requests: TransportRequest[];
  byKey: Map<string, Record<string, unknown>>;
  down: boolean;
}

let host: FakeHostState;
let cloud: FakeCloud;
let online = true;

function startCloud(): FakeCloud {
  const c: FakeCloud = { requests: [], byKey: new Map(), down: false };
  setTransportForTests((request) => cloudTransport(c, request));
  return c;
}

async function cloudTransport(c: FakeCloud, request: TransportRequest): Promise<TransportResponse> {
  {
    c.requests.push(request);
    if (c.down) throw new TypeError("Failed to fetch");
    const path = new URL(request.url).pathname;
    if (request.method === "POST" && path.endsWith("/orders")) {
      const key = request.headers["Idempotency-Key"];
      let order = c.byKey.get(key);
      if (!order) {
        order = {
          id: "cloud-" + (c.byKey.size + 1),
          orderNumber: "C" + (c.byKey.size + 1),
          ...(request.body as object),
        };
        c.byKey.set(key, order);
      }
      return { status: 201, statusText: "Created", text: JSON.stringify(order) };
    }
    if (request.method === "POST" && path.endsWith("/reservations"))
      return {
        status: 201,
        statusText: "Created",
        text: JSON.stringify({ id: "r-cloud", ...(request.body as object) }),
      };
    if (request.method === "PATCH") return { status: 200, statusText: "OK", text: "{}" };
    return { status: 404, statusText: "Not Found", text: "" };
  }
}

const posts = () => cloud.requests.filter((r) => r.method === "POST");

beforeEach(() => {
  localStorage.clear();
  tokenManager.setTenantId("tenant-1");
  tokenManager.setToken("token-1");
  online = true;
  vi.spyOn(navigator, "onLine", "get").mockImplementation(() => online);
  host = installFakeHost();
  cloud = startCloud();
});

afterEach(() => {
  vi.restoreAllMocks();
  vi.useRealTimers();
  setTransportForTests(null);
  delete window.__CVL_HOST__;
});

const screenOrder = {
  table_number: "5",
  total_amount: 9,
  payment_method: "card",
  items: [{ product_id: "prd-fries", quantity: 1.5, name: "Fries" }],
};

describe("createOrder inside the host", () => {
  it("stores locally, posts with the local id as key, and clears the outbox item", async () => {
    const answer = await createOrder(screenOrder);
    const [local] = host.orders;
    expect(local).toMatchObject({ table_number: 5, items: [{ quantity: 2 }] });
    expect(posts()).toHaveLength(1);
    expect(posts()[0].headers["Idempotency-Key"]).toBe(local.id);
    expect(posts()[0].body).toMatchObject({
      clientOrderId: local.id,
      tableNumber: "5",
      items: [{ quantity: 1.5 }],
    });
    expect(host.rows).toEqual([]);
    expect(answer).toMatchObject({
      id: "cloud-1",
      order_number: "C1",
      client_order_id: local.id,
      syncPending: false,
    });
  });

  it.each([
    ["offline", () => (online = false), 0],
    ["the cloud fails", () => (cloud.down = true), 1],
  ])("keeps the order queued when %s", async (_, arrange, attempts) => {
    arrange();
    const answer = await createOrder(screenOrder);
    const [local] = host.orders;
    expect(posts()).toHaveLength(attempts);
    expect(answer).toEqual({
      id: local.id,
      order_number: local.order_number,
      client_order_id: local.id,
      syncPending: true,
      total: 9,
      status: "pending",
    });
    expect(host.rows).toHaveLength(1);
  });

  it("falls back to the cloud online when the local store fails, and throws offline", async () => {
    host.failNext.create_order_local_first = 2;
    await expect(createOrder(screenOrder)).resolves.toMatchObject({ id: "cloud-1" });
    online = false;
    await expect(createOrder(screenOrder)).rejects.toBe("fake failure");
  });

  it("answers the id of a temporary order without creating it", async () => {
    expect(await createOrder({ ...screenOrder, id: "temp_42" })).toBe("temp_42");
    expect(host.calls).toEqual([]);
  });
});

describe("the outbox drain", () => {
  it("posts each due item once, maps its cloud id, and clears it", async () => {
    online = false;
    await createOrder(screenOrder);
    await createOrder({ ...screenOrder, staff_member: "Ana" });
    online = true;
    // Two triggers during one run join it.
    const [first, second] = await Promise.all([triggerSyncQueueDrain(), triggerSyncQueueDrain()]);
    expect(first).toBe(second);
    expect(first).toEqual({ attempted: 2, synced: 2, failed: 0, skipped: false });
    expect(posts()).toHaveLength(2);
    expect(posts()[1].body).toMatchObject({ staffMember: { name: "Ana" }, clientOrderId: host.orders[1].id });
    expect(host.rows).toEqual([]);
    expect(readOfflineOrderIdMap()).toEqual({
      [host.orders[0].id as string]: "cloud-1",
      [host.orders[1].id as string]: "cloud-2",
    });
    expect(await drainSyncQueueOnce()).toEqual({ attempted: 0, synced: 0, failed: 0, skipped: false });
  });

  it("keeps an item it cannot deliver with its retries, and stops the run", async () => {
    online = false;
    await createOrder(screenOrder);
    await createOrder(screenOrder);
    online = true;
    cloud.down = true;
    const result = await drainSyncQueueOnce();
    expect(result).toMatchObject({ attempted: 1, synced: 0, failed: 1 });
    expect(host.rows.map((r) => r.retries)).toEqual([0, 0]);
    expect(host.rows[0].lastError).toMatch(
      /^Cloud unreachable, kept for retry: Network error — could not reach /,
    );
    expect(host.calls.find((c) => c.name === "mark_sync_item_failed")?.args).toMatchObject({
      unreachable: true,
    });

    for (const row of host.rows) row.dueAt = 0;
    const post = cloud.requests.length;
    setTransportForTests(async () => {
      online = false;
      throw new TypeError("Failed to fetch");
    });
    expect(await drainSyncQueueOnce()).toMatchObject({ attempted: 1, failed: 1 });
    expect(cloud.requests.length).toBe(post);
  });

  // A router restart at lunch: ten minutes of refused connections, a minute
  // of 503s, then the cloud is back. Every order gets there once, soon.
  it("delivers every order of a long outage exactly once within two minutes of the return", async () => {
    vi.useFakeTimers();
    online = false;
    for (let i = 0; i < 4; i++) await createOrder({ ...screenOrder, table_number: String(i + 1) });
    online = true;
    let mode: "refuse" | "503" | "up" = "refuse";
    const cloudUp = startCloud();
    const served: TransportRequest[] = [];
    setTransportForTests(async (request) => {
      served.push(request);
      if (mode === "refuse") throw new TypeError("Failed to fetch");
      if (mode === "503") return { status: 503, statusText: "Service Unavailable", text: "" };
      return cloudTransport(cloudUp, request);
    });
    const stop = startSyncQueueDrain();
    await vi.advanceTimersByTimeAsync(10 * 60_000);
    mode = "503";
    await vi.advanceTimersByTimeAsync(60_000);
    expect(host.rows).toHaveLength(4);
    expect(host.rows.every((r) => r.retries === 0)).toBe(true);
    // No retry waits longer than a drain period.
    expect(Math.max(...host.rows.map((r) => r.dueAt)) - Date.now()).toBeLessThanOrEqual(60_000);
    mode = "up";
    await vi.advanceTimersByTimeAsync(2 * 60_000);
    stop();
    expect(host.rows).toEqual([]);
    const created = cloudUp.requests
      .filter((r) => r.method === "POST")
      .map((r) => r.headers["Idempotency-Key"]);
    expect([...created].sort()).toEqual(host.orders.map((o) => o.id).sort());
  });

  it("gives up an item the cloud refuses on every try, once, and announces it", async () => {
    online = false;
    await createOrder({ ...screenOrder, table_number: "7" });
    await createOrder(screenOrder);
    online = true;
    const refused = host.orders[0].id as string;
    const ok = startCloud();
    setTransportForTests(async (request) => {
      if (request.headers["Idempotency-Key"] === refused)
        return { status: 422, statusText: "Unprocessable Entity", text: '{"error":"Unknown product"}' };
      return cloudTransport(ok, request);
    });
    const notices: unknown[] = [];
    const listen = (e: Event) => notices.push((e as CustomEvent).detail);
    window.addEventListener("cvl:sync-item-given-up", listen);
    for (let run = 0; run < 5; run++) {
      for (const row of host.rows) row.dueAt = 0;
      await drainSyncQueueOnce();
    }
    window.removeEventListener("cvl:sync-item-given-up", listen);
    expect(host.rows).toHaveLength(1);
    expect(host.rows[0]).toMatchObject({ entityId: refused, retries: 3, lastError: "Unknown product" });
    expect(notices).toEqual([
      { entityType: "order", label: host.orders[0].order_number, answer: "Unknown product" },
    ]);
    expect(ok.requests.filter((r) => r.method === "POST")).toHaveLength(1);
  });

  it("sends queued status changes only for orders the cloud knows, clearing both", async () => {
    rememberCloudOrderId("local-1", "cloud-9");
    const row = {
      retries: 0,
      maxRetries: 3,
      lastError: null,
      dueAt: 0,
      entityType: "order",
      action: "update",
    };
    host.rows.push(
      { ...row, id: "q1", entityId: "local-1", payload: JSON.stringify('"Ready"') },
      { ...row, id: "q2", entityId: "local-2", payload: JSON.stringify("Served") },
      { ...row, id: "q3", entityId: "x", entityType: "product", payload: "{}" },
    );
    expect(await drainSyncQueueOnce()).toMatchObject({ attempted: 3, synced: 3 });
    expect(cloud.requests.map((r) => [r.method, new URL(r.url).pathname, r.body])).toEqual([
      ["PATCH", "/api/orders/cloud-9/status", { status: "ready" }],
    ]);
    expect(host.rows).toEqual([]);
  });

  it("creates a queued reservation through the reservation service, guest details included", async () => {
    host.rows.push({
      id: "q1",
      entityId: "res-1",
      entityType: "reservation",
      action: "create",
      retries: 0,
      maxRetries: 3,
      lastError: null,
      dueAt: 0,
      payload: JSON.stringify({
        id: "res-1",
        table_number: 3,
        party_size: 4,
        reservation_date: "2026-12-16",
        reservation_time: "19:00:00",
        customer: { name: "Ava Thompson", phone: "07700 900123", email: null },
        status: "Confirmed",
        notes: null,
      }),
    });
    expect(await drainSyncQueueOnce()).toMatchObject({ attempted: 1, synced: 1 });
    const [post] = posts();
    expect(new URL(post.url).pathname + new URL(post.url).search).toBe("/api/reservations?tenantId=tenant-1");
    expect(post.body).toMatchObject({
      customerName: "Ava Thompson",
      customerPhone: "07700 900123",
      tableNumber: 3,
      partySize: 4,
      reservationDate: "2026-12-16",
      reservationTime: "19:00:00",
      status: "Confirmed",
    });
    expect(host.rows).toEqual([]);
  });

  it.each([
    ["offline", () => (online = false), "offline"],
    ["signed out", () => tokenManager.setToken(null), "not authenticated"],
    ["without a tenant", () => tokenManager.setTenantId(null), "not authenticated"],
  ])("skips a run %s", async (_, arrange, reason) => {
    arrange();
    expect(await drainSyncQueueOnce()).toEqual({ attempted: 0, synced: 0, failed: 0, skipped: true, reason });
    expect(host.calls).toEqual([]);
  });

  it("runs at once, on every interval and on each online event, until stopped", async () => {
    vi.useFakeTimers();
    const stop = startSyncQueueDrain(1000);
    const lists = () =>
      host.calls.filter((c) => c.name === "list_pending_sync_items" && c.args.failed === undefined).length;
    await vi.advanceTimersByTimeAsync(0);
    expect(lists()).toBe(1);
    await vi.advanceTimersByTimeAsync(1000);
    expect(lists()).toBe(2);
    window.dispatchEvent(new Event("online"));
    await vi.advanceTimersByTimeAsync(0);
    expect(lists()).toBe(3);
    stop();
    await vi.advanceTimersByTimeAsync(5000);
    window.dispatchEvent(new Event("online"));
    expect(lists()).toBe(3);
  });

  it("does nothing outside the host", async () => {
    delete window.__CVL_HOST__;
    startSyncQueueDrain(1000)();
    expect(await drainSyncQueueOnce()).toMatchObject({ skipped: true });
  });
});

describe("the offline order-id map", () => {
  it("keeps the 500 most recent ids and survives an unreadable value", () => {
    localStorage.setItem(OFFLINE_ORDER_ID_MAP_KEY, "{not json");
    expect(readOfflineOrderIdMap()).toEqual({});
    for (let i = 0; i <= 500; i++) rememberCloudOrderId("local-" + i, "cloud-" + i);
    const map = readOfflineOrderIdMap();
    expect(Object.keys(map)).toHaveLength(500);
    expect(map["local-0"]).toBeUndefined();
    expect(map["local-500"]).toBe("cloud-500");
  });
});
