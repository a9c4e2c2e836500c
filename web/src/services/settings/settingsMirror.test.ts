import { afterEach, describe, expect, it, vi } from "vitest";
import type { RestaurantSettings } from "./restaurantSettings";
import {
  mergeRestaurantSettingsLocal,
  readRestaurantSettingsLocal,
  RESTAURANT_SETTINGS_KEY,
  saveRestaurantSettingsLocal,
} from "./settingsMirror";

afterEach(() => {
  vi.restoreAllMocks();
  localStorage.clear();
});

const TEN_FIELDS = [
  "stripeSecretKey",
  "stripePublishableKey",
  "squareAccessToken",
  "sumupApiKey",
  "zettleClientSecret",
  "zettleApiKey",
  "genericApiKey",
  "terminalWebhookSecret",
  "teyaAccessToken",
  "teyaClientSecret",
];
const each = (value: string) => Object.fromEntries(TEN_FIELDS.map((field) => [field, value]));

const MASKING: [string, object, object][] = [
  [
    "each of the ten fields",
    { ...each("plain"), receiptFooter: "Bye" },
    { ...each("[ENCRYPTED]"), receiptFooter: "Bye" },
  ],
  ["a blank secret, which holds none", { teyaAccessToken: "" }, { teyaAccessToken: "" }],
  [
    "payment keys of stripe, paypal and klarna only",
    {
      paymentMethods: {
        stripe: { secretKey: "sk", publishableKey: "pk" },
        paypal: { publishableKey: "pp", clientId: "c" },
        klarna: { secretKey: "k" },
        googlePay: { merchantId: "g" },
      },
    },
    {
      paymentMethods: {
        stripe: { secretKey: "[ENCRYPTED]", publishableKey: "[ENCRYPTED]" },
        paypal: { publishableKey: "[ENCRYPTED]", clientId: "c" },
        klarna: { secretKey: "[ENCRYPTED]" },
        googlePay: { merchantId: "g" },
      },
    },
  ],
  [
    "the SMTP password",
    { emailSettings: { smtpUser: "u", smtpAppPassword: "pw" } },
    { emailSettings: { smtpUser: "u", smtpAppPassword: "[ENCRYPTED]" } },
  ],
];

describe("the mirror masks every secret before it writes", () => {
  it.each(MASKING)("%s", (_, record, stored) => {
    expect(saveRestaurantSettingsLocal(record as Partial<RestaurantSettings>)).toBe(true);
    expect(JSON.parse(localStorage.getItem(RESTAURANT_SETTINGS_KEY)!)).toEqual(stored);
    localStorage.clear();
    expect(mergeRestaurantSettingsLocal(record as Partial<RestaurantSettings>)).toBe(true);
    expect(JSON.parse(localStorage.getItem(RESTAURANT_SETTINGS_KEY)!)).toEqual(stored);
  });
});

function quotaError(): DOMException {
  return new DOMException("full", "QuotaExceededError");
}

describe("a full storage", () => {
  it.each([
    ["once: the key is removed and the write tried again", 1, true],
    ["twice: the write reports failure", 2, false],
  ])("%s", (_, failures, result) => {
    localStorage.setItem(RESTAURANT_SETTINGS_KEY, JSON.stringify({ restaurantName: "Old" }));
    const setItem = Storage.prototype.setItem;
    let left = failures;
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(function (this: Storage, key, value) {
      if (left-- > 0) throw quotaError();
      setItem.call(this, key, value);
    });
    const remove = vi.spyOn(Storage.prototype, "removeItem");
    expect(quotaError().code).toBe(22);
    expect(saveRestaurantSettingsLocal({ restaurantName: "New" })).toBe(result);
    expect(remove).toHaveBeenCalledWith(RESTAURANT_SETTINGS_KEY);
    expect(readRestaurantSettingsLocal()).toEqual(result ? { restaurantName: "New" } : null);
  });

  it("another storage failure is not retried", () => {
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new DOMException("denied", "SecurityError");
    });
    const remove = vi.spyOn(Storage.prototype, "removeItem");
    expect(saveRestaurantSettingsLocal({ restaurantName: "New" })).toBe(false);
    expect(remove).not.toHaveBeenCalled();
  });
});

it("a merge replaces nested objects whole and starts afresh over an unreadable record", () => {
  saveRestaurantSettingsLocal({ restaurantName: "Kebab", operatingHours: { open: "10:00", close: "22:00" } });
  mergeRestaurantSettingsLocal({ operatingHours: { open: "11:00", close: "" } });
  expect(readRestaurantSettingsLocal()).toEqual({
    restaurantName: "Kebab",
    operatingHours: { open: "11:00", close: "" },
  });
  localStorage.setItem(RESTAURANT_SETTINGS_KEY, "{not json");
  mergeRestaurantSettingsLocal({ vatRate: 5 });
  expect(readRestaurantSettingsLocal()).toEqual({ vatRate: 5 });
});
