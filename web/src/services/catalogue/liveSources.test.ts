import { act, cleanup, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { setTransportForTests } from "../../clients/cloud/backendRequest";
import { resetPollingCacheForTests } from "../../clients/cloud/pollingCache";
import type { TransportRequest } from "../../clients/cloud/transport";
import { KEPT_TABLES_KEY, loadTables, useInventory, useOrders, useProducts, useTables } from "./liveSources";
import { PRODUCTS_KEY } from "./menuStorage";

// No hub in these tests: the orders source polls.
vi.mock("../../clients/hub/realtimeGateway", () => ({ realtimeGateway: { subscribe: () => () => {} } }));

type Answer = { status: number; body: unknown } | Promise<{ status: number; body: unknown }>;
let answer: (path: string) => Answer;
let seen: string[];

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date("2026-12-15T12:00:00Z"));
  resetPollingCacheForTests();
  localStorage.clear();
  seen = [];
  setTransportForTests(async (request: TransportRequest) => {
    const path = new URL(request.url).pathname.replace(/^\/api/, "");
    seen.push(path);
    const { status, body } = await answer(path);
    return { status, statusText: status === 200 ? "OK" : "Error", text: JSON.stringify(body) };
  });
});
afterEach(() => {
  cleanup();
  setTransportForTests(null);
  resetPollingCacheForTests();
  vi.useRealTimers();
});

describe("live sources", () => {
  it("shows the cached menu before the first answer, then the answer", async () => {
    localStorage.setItem(
      PRODUCTS_KEY + "t1",
      JSON.stringify({ menuVersion: 1, items: [{ id: "old", name: "Old" }], savedAt: 0 }),
    );
    let release: () => void = () => {};
    const held = new Promise<void>((resolve) => (release = resolve));
    answer = (path) =>
      path === "/menu/version"
        ? { status: 200, body: { menuVersion: 2 } }
        : held.then(() => ({ status: 200, body: [{ id: "new", name: "New" }] }));
    const { result } = renderHook(() => useProducts("t1"));
    expect(result.current.products.map((p) => p.id)).toEqual(["old"]);
    expect(result.current.loading).toBe(false);
    await act(async () => {
      release();
      await vi.advanceTimersByTimeAsync(0);
    });
    expect(result.current.products.map((p) => p.id)).toEqual(["new"]);
  });

  it("is loading without a cache, and reports the error of a failed first read", async () => {
    answer = () => ({ status: 500, body: { error: "Menu is down" } });
    const { result } = renderHook(() => useProducts("t1"));
    expect(result.current.loading).toBe(true);
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(result.current.loading).toBe(false);
    expect(result.current.products).toEqual([]);
    expect(result.current.error).toContain("Menu is down");
  });

  it("keeps a just-paid order the next orders answer lacks", async () => {
    const paid = {
      id: "paid",
      status: "completed",
      paymentReceived: true,
      createdAt: new Date().toISOString(),
    };
    let list: unknown[] = [paid, { id: "a", createdAt: new Date().toISOString() }];
    answer = () => ({ status: 200, body: list });
    const { result } = renderHook(() => useOrders("t1"));
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(result.current.orders.map((o) => o.id)).toEqual(["paid", "a"]);
    list = [{ id: "a", createdAt: new Date().toISOString() }];
    await act(() => vi.advanceTimersByTimeAsync(15_000));
    expect(result.current.orders.map((o) => o.id)).toEqual(["paid", "a"]);
    expect(seen.filter((p) => p === "/orders")).toHaveLength(2);
    await act(() => vi.advanceTimersByTimeAsync(90_000));
    expect(result.current.orders.map((o) => o.id)).toEqual(["a"]);
  });

  it("leaves an empty inventory after a first failure, and keeps the last list after a later one", async () => {
    let up = false;
    answer = () => (up ? { status: 200, body: [{ id: "i1", name: "Cheese" }] } : { status: 503, body: {} });
    const { result } = renderHook(() => useInventory("t1"));
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(result.current.inventoryItems).toEqual([]);
    up = true;
    await act(() => vi.advanceTimersByTimeAsync(30_000));
    expect(result.current.inventoryItems.map((i) => i.id)).toEqual(["i1"]);
    up = false;
    await act(() => vi.advanceTimersByTimeAsync(30_000));
    expect(result.current.inventoryItems.map((i) => i.id)).toEqual(["i1"]);
  });
});

describe("the tables while the cloud is away", () => {
  const signal = () => new AbortController().signal;
  const floor = [{ id: "t1", tableNumber: 1, status: "Occupied" }];

  it.each([
    ["a 503", { status: 503, body: { error: "Service unavailable" } }, floor],
    ["a refused connection", "refuse", floor],
    ["a 404", { status: 404, body: { error: "Not found" } }, "throws"],
    ["a 401", { status: 401, body: { error: "Unauthorized" } }, "throws"],
  ] as const)("after %s answers the last list the cloud gave, or the error", async (_, failure, expected) => {
    answer = () => ({ status: 200, body: floor });
    expect(await loadTables("ten-1", signal())).toEqual(floor);
    answer = () => (failure === "refuse" ? Promise.reject(new Error("connection refused")) : failure);
    const read = loadTables("ten-1", signal());
    if (expected === "throws") await expect(read).rejects.toThrow();
    else expect(await read).toEqual(expected);
  });

  it("keeps nothing to fall back on for another tenant or before a first answer", async () => {
    answer = () => ({ status: 503, body: {} });
    await expect(loadTables("ten-2", signal())).rejects.toThrow();
    localStorage.setItem(KEPT_TABLES_KEY + "ten-2", "not json");
    await expect(loadTables("ten-2", signal())).rejects.toThrow();
  });
});

describe("useTables before the cloud answers", () => {
  it("shows the kept list while the first read is still under way", async () => {
    localStorage.setItem(KEPT_TABLES_KEY + "ten-1", JSON.stringify([{ id: "t1", tableNumber: 1 }]));
    answer = () => new Promise(() => {});
    const { result } = renderHook(() => useTables("ten-1"));
    expect(result.current.tables).toEqual([{ id: "t1", tableNumber: 1 }]);
    expect(result.current.answered).toBe(false);
  });
});
