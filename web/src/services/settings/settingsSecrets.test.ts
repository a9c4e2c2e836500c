// @vitest-environment node
import { describe, expect, it } from "vitest";
import type { SecretStore } from "../secrets/secretVault";
import { RESTAURANT_SETTINGS_DEFAULTS, type RestaurantSettings } from "./restaurantSettings";
import { prepareSettingValue, readSecretsBack, settingsWithSecrets } from "./settingsSecrets";

/** A vault in memory; `failing` makes every save throw. */
function memoryVault(entries: Record<string, string> = {}, failing = false) {
  const stored = new Map(Object.entries(entries));
  const vault: SecretStore = {
    async saveAPIKey(name, value) {
      if (failing) throw new Error("Failed to encrypt data");
      stored.set(name, value ?? "");
    },
    async getAPIKey(name) {
      return stored.get(name) ?? null;
    },
    async deleteAPIKey(name) {
      stored.delete(name);
    },
    hasAPIKey: (name) => stored.has(name),
  };
  return { vault, stored };
}

describe("preparing a value for the cloud", () => {
  it.each([
    ["a new secret is vaulted", "stripeSecretKey", "sk_live_new", { stripeSecretKey: "sk_live_new" }],
    ["an empty secret keeps the stored one", "stripeSecretKey", "", { stripeSecretKey: "sk_old" }],
    ["a blank secret keeps the stored one", "teyaClientSecret", "   ", { teyaClientSecret: "sk_old" }],
    ["the placeholder keeps the stored one", "genericApiKey", "[ENCRYPTED]", { genericApiKey: "sk_old" }],
  ])("%s", async (_, field, value, after) => {
    const { vault, stored } = memoryVault({ [field]: "sk_old" });
    expect(await prepareSettingValue(field, value, vault)).toBe("[ENCRYPTED]");
    expect(Object.fromEntries(stored)).toEqual(after);
  });

  it("payment-method keys of the three vaulted members go to the vault under their dotted names", async () => {
    const { vault, stored } = memoryVault();
    const sent = await prepareSettingValue(
      "paymentMethods",
      {
        stripe: { enabled: true, environment: "live", secretKey: "sk_1", publishableKey: "[ENCRYPTED]" },
        paypal: {
          enabled: true,
          environment: "live",
          clientId: "client",
          currency: "GBP",
          publishableKey: "pk_2",
        },
        klarna: { enabled: false, environment: "sandbox", clientToken: "tok", secretKey: "" },
        googlePay: { enabled: true, environment: "test", merchantId: "m-1" },
      },
      vault,
    );
    expect(sent).toEqual({
      stripe: { enabled: true, environment: "live", secretKey: "[ENCRYPTED]", publishableKey: "[ENCRYPTED]" },
      paypal: {
        enabled: true,
        environment: "live",
        clientId: "client",
        currency: "GBP",
        publishableKey: "[ENCRYPTED]",
      },
      klarna: { enabled: false, environment: "sandbox", clientToken: "tok", secretKey: "" },
      googlePay: { enabled: true, environment: "test", merchantId: "m-1" },
    });
    expect(Object.fromEntries(stored)).toEqual({
      "paymentMethods.stripe.secretKey": "sk_1",
      "paymentMethods.paypal.publishableKey": "pk_2",
    });
  });

  it("the SMTP password goes to the vault; other values are sent as they stand", async () => {
    const { vault, stored } = memoryVault();
    const email = { enabled: true, smtpHost: "smtp.example.test", smtpAppPassword: "app-pass" };
    expect(await prepareSettingValue("emailSettings", email, vault)).toEqual({
      ...email,
      smtpAppPassword: "[ENCRYPTED]",
    });
    expect(stored.get("emailSettings.smtpAppPassword")).toBe("app-pass");
    // The placeholder is not a password: it never overwrites the vaulted one.
    await prepareSettingValue("emailSettings", { ...email, smtpAppPassword: "[ENCRYPTED]" }, vault);
    expect(stored.get("emailSettings.smtpAppPassword")).toBe("app-pass");
    expect(await prepareSettingValue("receiptFooter", "Ta!", vault)).toBe("Ta!");
    expect(await prepareSettingValue("stripeSecretKey", 42, vault)).toBe(42);
  });

  it.each([
    ["stripeSecretKey", "sk_x", "Failed to encrypt stripeSecretKey"],
    ["paymentMethods", { klarna: { secretKey: "k" } }, "Failed to encrypt klarna secret key"],
    ["paymentMethods", { paypal: { publishableKey: "p" } }, "Failed to encrypt paypal publishable key"],
    ["emailSettings", { smtpAppPassword: "pw" }, "Failed to encrypt smtpAppPassword"],
  ])("a vault failure on %s fails with its text", async (field, value, text) => {
    const { vault } = memoryVault({}, true);
    await expect(prepareSettingValue(field, value, vault)).rejects.toThrow(text);
  });
});

describe("reading secrets back", () => {
  it.each([
    ["", "sk_vault"],
    [undefined, "sk_vault"],
    ["[ENCRYPTED]", "sk_vault"],
    ["UnChanged", "sk_vault"],
    ["sk_l••••4242", "sk_vault"],
    ["sk_typed", "sk_typed"],
  ])("a field holding %j reads %j", async (value, expected) => {
    const { vault } = memoryVault({ stripeSecretKey: "sk_vault" });
    expect((await readSecretsBack({ stripeSecretKey: value }, vault)).stripeSecretKey).toBe(expected);
  });

  it("fills the payment keys and the SMTP password; a secret the vault lacks leaves the field", async () => {
    const { vault } = memoryVault({
      "paymentMethods.klarna.secretKey": "kl_secret",
      "emailSettings.smtpAppPassword": "pw",
    });
    const record = {
      teyaAccessToken: "[ENCRYPTED]",
      paymentMethods: {
        ...RESTAURANT_SETTINGS_DEFAULTS.paymentMethods,
        klarna: { enabled: true, environment: "live", clientToken: "t", secretKey: "[ENCRYPTED]" },
      },
      emailSettings: { smtpAppPassword: "[ENCRYPTED]" },
    } as Partial<RestaurantSettings>;
    const back = await readSecretsBack(record, vault);
    expect(back.teyaAccessToken).toBe("[ENCRYPTED]");
    expect(back.paymentMethods?.klarna.secretKey).toBe("kl_secret");
    expect(back.emailSettings?.smtpAppPassword).toBe("pw");
    expect(record.paymentMethods?.klarna.secretKey).toBe("[ENCRYPTED]");
  });

  it("gives payment code no placeholder or mask as a key", async () => {
    const { vault } = memoryVault({ teyaClientSecret: "teya-secret" });
    const settings = await settingsWithSecrets(
      {
        ...RESTAURANT_SETTINGS_DEFAULTS,
        teyaClientSecret: "[ENCRYPTED]",
        teyaAccessToken: "[ENCRYPTED]",
        stripeSecretKey: "••••",
        paymentMethods: {
          ...RESTAURANT_SETTINGS_DEFAULTS.paymentMethods,
          stripe: { enabled: true, environment: "live", secretKey: "unchanged", publishableKey: "pk_live" },
        },
      },
      vault,
    );
    expect(settings.teyaClientSecret).toBe("teya-secret");
    expect(settings.teyaAccessToken).toBe("");
    expect(settings.stripeSecretKey).toBe("");
    expect(settings.paymentMethods.stripe).toMatchObject({ secretKey: "", publishableKey: "pk_live" });
    expect(settings).not.toHaveProperty("squareAccessToken");
  });
});
