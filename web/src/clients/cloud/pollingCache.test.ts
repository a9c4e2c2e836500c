import { act, cleanup, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { BackendError } from "./backendRequest";
import { hasEntry, invalidatePrefix, resetPollingCacheForTests, snapshotOf, watch } from "./pollingCache";
import { useKeepPolled, usePolledQuery } from "./usePolledQuery";

beforeEach(() => {
  vi.useFakeTimers();
  resetPollingCacheForTests();
});
afterEach(() => {
  cleanup();
  resetPollingCacheForTests();
  vi.useRealTimers();
});

function counter() {
  let calls = 0;
  const fetcher = vi.fn(async () => ++calls);
  return fetcher;
}

describe("polling cache", () => {
  it("two watchers with 20 s and 10 s share one poll every 10 s, and the entry lives 10 min after both leave", async () => {
    const fetcher = counter();
    const stopA = watch("orders:t1", fetcher, { intervalMs: 20000 }, () => {});
    const stopB = watch("orders:t1", fetcher, { intervalMs: 10000 }, () => {});
    await vi.advanceTimersByTimeAsync(0);
    expect(fetcher).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(30000);
    expect(fetcher).toHaveBeenCalledTimes(4);
    stopA();
    stopB();
    await vi.advanceTimersByTimeAsync(30000);
    expect(fetcher).toHaveBeenCalledTimes(4);
    await vi.advanceTimersByTimeAsync(600000 - 30000 - 1);
    expect(hasEntry("orders:t1")).toBe(true);
    await vi.advanceTimersByTimeAsync(1);
    expect(hasEntry("orders:t1")).toBe(false);
  });

  it("reuses data younger than 8 s for a new watcher, and refetches older data", async () => {
    const fetcher = counter();
    const stop = watch("menu", fetcher, { intervalMs: 60000 }, () => {});
    await vi.advanceTimersByTimeAsync(0);
    stop();
    await vi.advanceTimersByTimeAsync(7000);
    const again = watch("menu", fetcher, { intervalMs: 60000 }, () => {});
    expect(fetcher).toHaveBeenCalledTimes(1);
    again();
    await vi.advanceTimersByTimeAsync(1000);
    watch("menu", fetcher, { intervalMs: 60000 }, () => {});
    expect(fetcher).toHaveBeenCalledTimes(2);
  });

  it("skips polls while the page is hidden and polls at once when it shows again", async () => {
    const fetcher = counter();
    watch("k", fetcher, { intervalMs: 2000 }, () => {});
    await vi.advanceTimersByTimeAsync(0);
    const visibility = vi.spyOn(document, "visibilityState", "get").mockReturnValue("hidden");
    await vi.advanceTimersByTimeAsync(10000);
    expect(fetcher).toHaveBeenCalledTimes(1);
    visibility.mockReturnValue("visible");
    document.dispatchEvent(new Event("visibilitychange"));
    expect(fetcher).toHaveBeenCalledTimes(2);
    visibility.mockRestore();
  });

  it("keeps the newest fetch only, and a cancellation leaves the error as it was", async () => {
    const results: Array<(value: unknown) => void> = [];
    const failures: Array<(e: unknown) => void> = [];
    const fetcher = vi.fn(
      () =>
        new Promise((resolve, reject) => {
          results.push(resolve);
          failures.push(reject);
        }),
    );
    watch("k", fetcher, { intervalMs: 60000 }, () => {});
    failures[0](new BackendError("Request failed (500)", 500));
    await vi.advanceTimersByTimeAsync(0);
    expect(snapshotOf("k")?.error).toBe("Request failed (500)");
    invalidatePrefix("k");
    invalidatePrefix("k");
    results[1]("old");
    failures[2](new BackendError("Request cancelled."));
    await vi.advanceTimersByTimeAsync(0);
    expect(snapshotOf("k")).toEqual({ data: undefined, loading: false, error: "Request failed (500)" });
    invalidatePrefix("k");
    failures[3]("");
    await vi.advanceTimersByTimeAsync(0);
    expect(snapshotOf("k")?.error).toBe("Request failed");
  });

  it("cancels the fetch in flight when the last watcher leaves", async () => {
    let signal: AbortSignal | undefined;
    const stop = watch(
      "k",
      (s) => {
        signal = s;
        return new Promise(() => {});
      },
      { intervalMs: 1000 },
      () => {},
    );
    stop();
    expect(signal?.aborted).toBe(true);
    expect(snapshotOf("k")?.loading).toBe(false);
  });
});

describe("usePolledQuery", () => {
  it("shares data between hooks and refetches on a refresh event", async () => {
    const fetcher = counter();
    const first = renderHook(() =>
      usePolledQuery("tables:t1", fetcher, { intervalMs: 5000, refreshEvents: ["cvl:menu-changed"] }),
    );
    expect(first.result.current.loading).toBe(true);
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(first.result.current).toMatchObject({ data: 1, loading: false, error: null });
    const second = renderHook(() => usePolledQuery("tables:t1", fetcher, { intervalMs: 5000 }));
    expect(second.result.current.data).toBe(1);
    await act(async () => {
      window.dispatchEvent(new Event("cvl:menu-changed"));
      await vi.advanceTimersByTimeAsync(0);
    });
    expect(second.result.current.data).toBe(2);
  });

  it("useKeepPolled keeps a key polled without rendering its holder; a reader gets every answer at once", async () => {
    const fetcher = counter();
    let holderRenders = 0;
    const holder = renderHook(() => {
      holderRenders++;
      useKeepPolled("tables:t1", fetcher, { intervalMs: 5000 });
    });
    await act(() => vi.advanceTimersByTimeAsync(10000));
    expect(fetcher).toHaveBeenCalledTimes(3);
    expect(holderRenders).toBe(1);
    const reader = renderHook(() => usePolledQuery("tables:t1", fetcher, { intervalMs: 5000 }));
    expect(reader.result.current.data).toBe(3);
    expect(fetcher).toHaveBeenCalledTimes(3);
    await act(() => vi.advanceTimersByTimeAsync(5000));
    expect(reader.result.current.data).toBe(4);
    reader.unmount();
    await act(() => vi.advanceTimersByTimeAsync(5000));
    expect(fetcher).toHaveBeenCalledTimes(5);
    holder.unmount();
    await act(() => vi.advanceTimersByTimeAsync(10000));
    expect(fetcher).toHaveBeenCalledTimes(5);
    expect(holderRenders).toBe(1);
  });

  it("is off for an empty key or enabled false", () => {
    const fetcher = counter();
    const off = renderHook(() => usePolledQuery("k", fetcher, { intervalMs: 1000, enabled: false }));
    const empty = renderHook(() => usePolledQuery("", fetcher, { intervalMs: 1000 }));
    expect(off.result.current.loading).toBe(false);
    expect(empty.result.current.loading).toBe(false);
    expect(fetcher).not.toHaveBeenCalled();
  });
});
