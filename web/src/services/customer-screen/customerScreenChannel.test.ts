import { afterEach, describe, expect, it, vi } from "vitest";
import {
  CUSTOMER_SCREEN_KEY,
  emptyCustomerScreen,
  publishCustomerScreen,
  readCustomerScreen,
  subscribeCustomerScreen,
  type CustomerScreenState,
} from "./customerScreenChannel";
import { activateCustomerDisplayMode } from "./displayWindows";

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  localStorage.clear();
  delete window.__CVL_HOST__;
});

const basket = (total: number): CustomerScreenState => ({ ...emptyCustomerScreen(), tenantId: "t1", total });

describe("publishCustomerScreen", () => {
  it("coalesces five changes within 100 ms into one write of the last, 180 ms after it", () => {
    vi.useFakeTimers();
    const setItem = vi.spyOn(Storage.prototype, "setItem");
    for (let i = 1; i <= 5; i += 1) {
      publishCustomerScreen(basket(i));
      vi.advanceTimersByTime(20);
    }
    // 20 ms have passed since the last publish.
    vi.advanceTimersByTime(150);
    expect(setItem).not.toHaveBeenCalled();
    vi.advanceTimersByTime(10);
    expect(setItem).toHaveBeenCalledTimes(1);
    expect(readCustomerScreen().total).toBe(5);
    vi.advanceTimersByTime(1000);
    expect(setItem).toHaveBeenCalledTimes(1);
  });

  it("an immediate publish writes at once and drops the pending basket", () => {
    vi.useFakeTimers();
    publishCustomerScreen(basket(1));
    publishCustomerScreen(basket(9), { immediate: true });
    expect(readCustomerScreen().total).toBe(9);
    vi.advanceTimersByTime(500);
    expect(readCustomerScreen().total).toBe(9);
  });
});

describe("readCustomerScreen", () => {
  it.each([
    ["31 minutes old", () => JSON.stringify({ ...basket(7), updatedAt: Date.now() - 31 * 60000 }), 0],
    ["29 minutes old", () => JSON.stringify({ ...basket(7), updatedAt: Date.now() - 29 * 60000 }), 7],
    ["not an object", () => "[1,2]", 0],
    ["not JSON", () => "{", 0],
  ])("%s", (_name, text, total) => {
    localStorage.setItem(CUSTOMER_SCREEN_KEY, text());
    expect(readCustomerScreen().total).toBe(total);
  });
});

describe("subscribeCustomerScreen", () => {
  it("follows another window's writes and reads a removal as the empty state", () => {
    const seen: number[] = [];
    const stop = subscribeCustomerScreen((s) => seen.push(s.total));
    const fresh = JSON.stringify({ ...basket(3), updatedAt: Date.now() });
    window.dispatchEvent(new StorageEvent("storage", { key: CUSTOMER_SCREEN_KEY, newValue: fresh }));
    window.dispatchEvent(new StorageEvent("storage", { key: "other", newValue: fresh }));
    window.dispatchEvent(new StorageEvent("storage", { key: CUSTOMER_SCREEN_KEY, newValue: null }));
    stop();
    window.dispatchEvent(new StorageEvent("storage", { key: CUSTOMER_SCREEN_KEY, newValue: fresh }));
    expect(seen).toEqual([3, 0]);
  });
});

describe("activateCustomerDisplayMode", () => {
  it.each([
    ["second monitor", true, false],
    ["single monitor", false, true],
  ])("%s", async (_name, moved, fullscreen) => {
    const invoke = vi.fn(async (name: string): Promise<unknown> =>
      name === "move_window_to_secondary_monitor" ? moved : null,
    );
    window.__CVL_HOST__ = { invoke };
    await activateCustomerDisplayMode();
    expect(invoke.mock.calls.some(([n]) => n === "enter_fullscreen")).toBe(fullscreen);
  });
});
