import { renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { applyStationMode } from "../boot/stationState";
import { stopOutboxDrain } from "../services/orders/syncQueueDrain";
import {
  scheduleStationShortcuts,
  setPrintQueueDrain,
  SHORTCUTS_KEY,
  startQueueDrains,
} from "./startupDuties";
import { useFullscreenAndKeys } from "./useShellKeys";

type Answers = Record<string, () => Promise<unknown>>;

function fakeHost(answers: Answers = {}) {
  const calls: string[] = [];
  window.__CVL_HOST__ = {
    invoke: (name: string) => {
      calls.push(name);
      return (answers[name] ?? (() => Promise.resolve(null)))();
    },
  };
  return calls;
}

beforeEach(() => {
  vi.useFakeTimers();
  localStorage.clear();
});
afterEach(() => {
  stopOutboxDrain();
  setPrintQueueDrain(null);
  delete window.__CVL_HOST__;
  applyStationMode("admin");
  vi.useRealTimers();
});

describe("queue drains", () => {
  it.each<[string, "admin" | "customer", number]>([
    ["run in the main window", "admin", 3],
    ["never run in a customer window", "customer", 0],
  ])("%s", async (_, mode, printRuns) => {
    const calls = fakeHost({ list_pending_sync_items: () => Promise.resolve([]) });
    localStorage.setItem("tenant_id", "t1");
    localStorage.setItem("cvl.station." + mode + ".auth_token", "tok");
    applyStationMode(mode);
    const printDrain = vi.fn();
    setPrintQueueDrain(printDrain);
    const stop = startQueueDrains();
    await vi.advanceTimersByTimeAsync(45000);
    // A fleet RETRY_PRINT asks for a pass now; stopped drains no longer listen.
    window.dispatchEvent(new Event("cvl:retry-print-queue"));
    stop();
    window.dispatchEvent(new Event("cvl:retry-print-queue"));
    expect(printDrain).toHaveBeenCalledTimes(printRuns);
    expect(calls.includes("list_pending_sync_items")).toBe(mode === "admin");
  });
});

describe("station shortcuts", () => {
  it("are ensured 10 s after start, remembered on success and retried after a failure", async () => {
    const calls = fakeHost({ ensure_station_shortcuts: () => Promise.reject("no desktop") });
    scheduleStationShortcuts();
    await vi.advanceTimersByTimeAsync(9999);
    expect(calls).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(calls).toEqual(["ensure_station_shortcuts"]);
    expect(localStorage.getItem(SHORTCUTS_KEY)).toBeNull();

    fakeHost();
    scheduleStationShortcuts();
    await vi.advanceTimersByTimeAsync(10000);
    expect(localStorage.getItem(SHORTCUTS_KEY)).toBe("1");
    const later = fakeHost();
    scheduleStationShortcuts();
    await vi.advanceTimersByTimeAsync(10000);
    expect(later).toEqual([]);
  });
});

describe("keys", () => {
  const press = (key: string) =>
    document.body.dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true }));

  it.each<[boolean, string[]]>([
    [false, ["exit_fullscreen", "exit_fullscreen", "close_window"]],
    [true, ["exit_fullscreen", "exit_fullscreen"]],
  ])(
    "Esc signed in %s leaves full screen, and closes the window only when signed out",
    async (signedIn, expected) => {
      const calls = fakeHost();
      const { unmount } = renderHook(() => useFullscreenAndKeys(signedIn));
      await vi.advanceTimersByTimeAsync(0);
      const seen = vi.fn();
      document.body.addEventListener("keydown", seen);
      press("Escape");
      await vi.advanceTimersByTimeAsync(199);
      expect(calls.includes("close_window")).toBe(false);
      await vi.advanceTimersByTimeAsync(1);
      expect(calls).toEqual(expected);
      expect(seen).not.toHaveBeenCalled();
      document.body.removeEventListener("keydown", seen);
      unmount();
    },
  );

  it("F11 toggles full screen through the window commands", async () => {
    const calls = fakeHost();
    const { result, unmount } = renderHook(() => useFullscreenAndKeys(true));
    await vi.advanceTimersByTimeAsync(0);
    press("F11");
    await vi.advanceTimersByTimeAsync(0);
    expect(result.current.isFullscreen).toBe(true);
    press("F11");
    await vi.advanceTimersByTimeAsync(0);
    expect(result.current.isFullscreen).toBe(false);
    expect(calls).toEqual(["exit_fullscreen", "enter_fullscreen", "exit_fullscreen"]);
    unmount();
  });
});
