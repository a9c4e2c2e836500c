import { afterEach, describe, expect, it, vi } from "vitest";
import * as settings from "../settings";
import { BackendError } from "../../clients/cloud/backendRequest";
import {
  KITCHEN_OPEN_UNSAVED_KEY,
  KITCHEN_STATUS_KEY,
  readKitchenOpen,
  saveKitchenOpen,
  subscribeKitchenOpen,
} from "./kitchenOpen";

afterEach(() => {
  vi.restoreAllMocks();
  vi.useRealTimers();
  localStorage.clear();
});

describe("readKitchenOpen", () => {
  it.each([
    ["nothing stored", null, null, true],
    ["kitchen_status false, no settings value", null, "false", false],
    ["settings value wins over kitchen_status", { kitchenOpen: true }, "false", true],
    ["settings false", { kitchenOpen: false }, null, false],
    ["settings without the flag fall back to kitchen_status", { restaurantName: "X" }, "false", false],
    ["unreadable kitchen_status", null, "{nope", true],
  ])("%s", (_name, record, status, expected) => {
    if (record) localStorage.setItem(settings.RESTAURANT_SETTINGS_KEY, JSON.stringify(record));
    if (status !== null) localStorage.setItem(KITCHEN_STATUS_KEY, status);
    expect(readKitchenOpen()).toBe(expected);
  });
});

describe("watcher", () => {
  it("tells subscribers of a change made by another window and on the 15 s poll", () => {
    vi.useFakeTimers();
    const seen = vi.fn();
    const stop = subscribeKitchenOpen(seen);
    localStorage.setItem(KITCHEN_STATUS_KEY, "false");
    window.dispatchEvent(new StorageEvent("storage", { key: KITCHEN_STATUS_KEY }));
    expect(seen).toHaveBeenCalledTimes(1);
    localStorage.setItem(KITCHEN_STATUS_KEY, "true");
    vi.advanceTimersByTime(15000);
    expect(seen).toHaveBeenCalledTimes(2);
    // Nothing changed: no call.
    vi.advanceTimersByTime(15000);
    expect(seen).toHaveBeenCalledTimes(2);
    stop();
  });
});

describe("saveKitchenOpen", () => {
  it("writes both local forms and sends the flag to the cloud", async () => {
    const update = vi.spyOn(settings.settingsApi, "updateSettings").mockResolvedValue({ kitchenOpen: false });
    await saveKitchenOpen("t1", false);
    expect(update).toHaveBeenCalledWith("t1", { kitchenOpen: false });
    expect(localStorage.getItem(KITCHEN_STATUS_KEY)).toBe("false");
    expect(settings.readRestaurantSettingsLocal()?.kitchenOpen).toBe(false);
  });

  it("a save the cloud answers with a refusal puts the flag back and reports the failure", async () => {
    vi.spyOn(settings.settingsApi, "updateSettings").mockRejectedValue(new BackendError("Forbidden", 403));
    await expect(saveKitchenOpen("t1", false)).rejects.toThrow("Forbidden");
    expect(readKitchenOpen()).toBe(true);
    expect(localStorage.getItem(KITCHEN_STATUS_KEY)).toBe("true");
    expect(localStorage.getItem(KITCHEN_OPEN_UNSAVED_KEY)).toBeNull();
  });

  it.each([
    ["refuses connections", new BackendError("Network error — could not reach the cloud")],
    ["answers 503", new BackendError("Service Unavailable", 503)],
    ["does not answer in time", new BackendError("Request timed out", 408)],
  ])("while the cloud %s the flag holds and is saved once the cloud answers", async (_, error) => {
    vi.useFakeTimers();
    const update = vi
      .spyOn(settings.settingsApi, "updateSettings")
      .mockRejectedValueOnce(error)
      .mockRejectedValueOnce(error)
      .mockResolvedValue({ kitchenOpen: false });
    await saveKitchenOpen("t1", false);
    expect(readKitchenOpen()).toBe(false);
    expect(localStorage.getItem(KITCHEN_OPEN_UNSAVED_KEY)).not.toBeNull();
    await vi.advanceTimersByTimeAsync(10000);
    expect(update).toHaveBeenCalledTimes(3);
    expect(readKitchenOpen()).toBe(false);
    expect(localStorage.getItem(KITCHEN_OPEN_UNSAVED_KEY)).toBeNull();
  });

  it("a later switch replaces the one still waiting for the cloud", async () => {
    vi.useFakeTimers();
    const update = vi
      .spyOn(settings.settingsApi, "updateSettings")
      .mockRejectedValue(new BackendError("offline"));
    await saveKitchenOpen("t1", false);
    await saveKitchenOpen("t1", true);
    update.mockResolvedValue({ kitchenOpen: true });
    await vi.advanceTimersByTimeAsync(10000);
    expect(update.mock.calls.slice(2).map(([, body]) => body)).toEqual([{ kitchenOpen: true }]);
    expect(readKitchenOpen()).toBe(true);
  });
});
