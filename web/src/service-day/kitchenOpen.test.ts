import { afterEach, describe, expect, it, vi } from "vitest";
import * as settings from "../settings";
import { KITCHEN_STATUS_KEY, readKitchenOpen, saveKitchenOpen, subscribeKitchenOpen } from "./kitchenOpen";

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

  it("a refused save puts the flag back and reports the failure", async () => {
    vi.spyOn(settings.settingsApi, "updateSettings").mockRejectedValue(new Error("offline"));
    await expect(saveKitchenOpen("t1", false)).rejects.toThrow("offline");
    expect(readKitchenOpen()).toBe(true);
    expect(localStorage.getItem(KITCHEN_STATUS_KEY)).toBe("true");
  });
});
