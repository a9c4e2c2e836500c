import { act, renderHook, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { refetch, resetPollingCacheForTests } from "../../clients/cloud/pollingCache";
import { loadRestaurantSettings, settingsCacheKey } from "./loadRestaurantSettings";
import { RESTAURANT_SETTINGS_DEFAULTS, type RestaurantSettings } from "./restaurantSettings";
import { settingsApi } from "./settingsApi";
import {
  readRestaurantSettingsLocal,
  RESTAURANT_SETTINGS_KEY,
  saveRestaurantSettingsLocal,
} from "./settingsMirror";
import { useRestaurantSettings } from "./useRestaurantSettings";
import { updateRestaurantSettings } from "./useSettingsMutations";

const TENANT = "tenant-1";
let changes = 0;
const countChange = () => changes++;

beforeEach(() => {
  changes = 0;
  window.addEventListener("cvl:settings-changed", countChange);
});

afterEach(() => {
  window.removeEventListener("cvl:settings-changed", countChange);
  vi.restoreAllMocks();
  resetPollingCacheForTests();
  localStorage.clear();
});

function cloudAnswers(...answers: (Partial<RestaurantSettings> | Error)[]) {
  const get = vi.spyOn(settingsApi, "getSettings");
  for (const answer of answers) {
    if (answer instanceof Error) get.mockRejectedValueOnce(answer);
    else get.mockResolvedValueOnce(answer);
  }
  return get;
}

describe("loading the record", () => {
  it("merges defaults, then the mirror, then the cloud, and mirrors the result masked", async () => {
    saveRestaurantSettingsLocal({ restaurantName: "Mirror", vatRate: 5, receiptHeader: "Mirror header" });
    cloudAnswers({ restaurantName: "Cloud", stripeSecretKey: "sk_leaked" });
    const settings = await loadRestaurantSettings(TENANT);
    expect(settings).toMatchObject({
      restaurantName: "Cloud",
      vatRate: 5,
      receiptHeader: "Mirror header",
      receiptFooter: "Thank you for your order!",
    });
    expect(readRestaurantSettingsLocal()).toMatchObject({
      restaurantName: "Cloud",
      stripeSecretKey: "[ENCRYPTED]",
    });
    expect(changes).toBe(1);
  });

  it("two polls with the same answer announce one change", async () => {
    cloudAnswers({ restaurantName: "Same" }, { restaurantName: "Same" }, { restaurantName: "Other" });
    await loadRestaurantSettings(TENANT);
    await loadRestaurantSettings(TENANT);
    expect(changes).toBe(1);
    await loadRestaurantSettings(TENANT);
    expect(changes).toBe(2);
  });

  it.each([
    ["no mirror", null],
    ["a mirror", { restaurantName: "Offline", kitchenOpen: false }],
  ])("a failed GET with %s answers the defaults over it and writes nothing", async (_, mirror) => {
    if (mirror) saveRestaurantSettingsLocal(mirror);
    const before = localStorage.getItem(RESTAURANT_SETTINGS_KEY);
    cloudAnswers(new Error("Network error — could not reach the cloud."));
    const settings = await loadRestaurantSettings(TENANT);
    expect(settings).toEqual({ ...RESTAURANT_SETTINGS_DEFAULTS, ...mirror });
    expect(settings).toMatchObject({
      terminalEnabled: true,
      terminalType: "stripe_s700",
      terminalId: "tmr_demo_001",
    });
    expect(localStorage.getItem(RESTAURANT_SETTINGS_KEY)).toBe(before);
    expect(changes).toBe(0);
  });

  it.each([
    ["the top-level flag", { stripeSecretConfigured: true }],
    [
      "the payment-method flag",
      {
        paymentMethods: {
          ...RESTAURANT_SETTINGS_DEFAULTS.paymentMethods,
          stripe: { enabled: true, environment: "live" as const, secretConfigured: true },
        },
      },
    ],
  ])("%s of the cloud makes both Stripe flags true", async (_, cloud) => {
    cloudAnswers(cloud);
    const settings = await loadRestaurantSettings(TENANT);
    expect(settings.stripeSecretConfigured).toBe(true);
    expect(settings.paymentMethods.stripe.secretConfigured).toBe(true);
  });

  it("neither flag set leaves both as the cloud gave them", async () => {
    cloudAnswers({ stripeSecretConfigured: false });
    const settings = await loadRestaurantSettings(TENANT);
    expect(settings.stripeSecretConfigured).toBe(false);
    expect(settings.paymentMethods.stripe.secretConfigured).toBeUndefined();
  });
});

describe("the loader hook", () => {
  it("polls under settings:<tenant> and keeps its value while the answers' text is the same", async () => {
    saveRestaurantSettingsLocal({ restaurantName: "Mirror" });
    const get = cloudAnswers(
      { restaurantName: "Cloud" },
      { restaurantName: "Cloud" },
      { restaurantName: "New" },
    );
    const { result } = renderHook(() => useRestaurantSettings(TENANT));
    expect(result.current.settings.restaurantName).toBe("Mirror");
    await waitFor(() => expect(result.current.settings.restaurantName).toBe("Cloud"));
    const first = result.current.settings;
    act(() => refetch(settingsCacheKey(TENANT)));
    await waitFor(() => expect(get).toHaveBeenCalledTimes(2));
    await act(async () => {});
    expect(result.current.settings).toBe(first);
    act(() => refetch(settingsCacheKey(TENANT)));
    await waitFor(() => expect(result.current.settings.restaurantName).toBe("New"));
    expect(get).toHaveBeenCalledWith(TENANT, expect.any(AbortSignal));
  });
});

describe("the mutations", () => {
  it("merge what was sent and the cloud's answer into the mirror, masked, and announce it", async () => {
    saveRestaurantSettingsLocal({ restaurantName: "Before", vatRate: 20 });
    const put = vi
      .spyOn(settingsApi, "updateSettings")
      .mockResolvedValue({ restaurantName: "Stored", stripeSecretConfigured: true });
    await expect(updateRestaurantSettings(TENANT, { vatRate: 5, stripeSecretKey: "sk_real" })).resolves.toBe(
      true,
    );
    expect(put).toHaveBeenCalledWith(TENANT, { vatRate: 5, stripeSecretKey: "sk_real" });
    expect(readRestaurantSettingsLocal()).toEqual({
      restaurantName: "Stored",
      vatRate: 5,
      stripeSecretKey: "[ENCRYPTED]",
      stripeSecretConfigured: true,
    });
    expect(changes).toBe(1);
  });

  it("a failed PUT still mirrors what was sent, announces it, and fails with the error", async () => {
    vi.spyOn(settingsApi, "updateSettings").mockRejectedValue(new Error("Request failed (500)"));
    await expect(
      updateRestaurantSettings(TENANT, { kitchenOpen: false, teyaAccessToken: "tok" }),
    ).rejects.toThrow("Request failed (500)");
    expect(readRestaurantSettingsLocal()).toEqual({ kitchenOpen: false, teyaAccessToken: "[ENCRYPTED]" });
    expect(changes).toBe(1);
  });
});
