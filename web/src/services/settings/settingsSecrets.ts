// Secrets on their way to the cloud and back: a new secret goes to the vault
// and travels as "[ENCRYPTED]"; on the way back the vault fills the fields
// that hold only the placeholder or a mask.
import { secretVault, type SecretStore } from "../secrets/secretVault";
import { currentRestaurantSettings } from "./loadRestaurantSettings";
import { ENCRYPTED_PLACEHOLDER, type RestaurantSettings } from "./restaurantSettings";
import {
  isObject,
  isSecureSettingsField,
  type Json,
  PAYMENT_KEY_KINDS,
  paymentSecretName,
  SECURE_PAYMENT_PROVIDERS,
  SECURE_SETTINGS_FIELDS,
  SMTP_PASSWORD_SECRET,
  type PaymentKeyKind,
} from "./secretFields";

/** A value that names a secret without being one. */
export function isSecretMarker(value: unknown): boolean {
  if (value === undefined || value === null || value === "") return true;
  if (typeof value !== "string") return false;
  return value === ENCRYPTED_PLACEHOLDER || value.toLowerCase() === "unchanged" || value.includes("•");
}

/** A text that is a real secret to store (not blank, not the placeholder). */
function isNewSecret(value: unknown): value is string {
  return typeof value === "string" && value.trim() !== "" && value !== ENCRYPTED_PLACEHOLDER;
}

const KIND_WORDS: Record<PaymentKeyKind, string> = {
  secretKey: "secret key",
  publishableKey: "publishable key",
};

async function vaultOrFail(vault: SecretStore, name: string, value: string, failure: string): Promise<void> {
  try {
    await vault.saveAPIKey(name, value);
  } catch {
    throw new Error(failure);
  }
}

/**
 * The form of one field's new value that may go to the cloud. Secrets are
 * stored in the vault first; a failure to store one fails with its text.
 */
export async function prepareSettingValue(
  field: string,
  value: unknown,
  vault: SecretStore = secretVault,
): Promise<unknown> {
  if (isSecureSettingsField(field) && typeof value === "string") {
    // A blank keeps what the vault holds: it never reaches the vault, which would delete it.
    if (isNewSecret(value)) await vaultOrFail(vault, field, value, "Failed to encrypt " + field);
    return ENCRYPTED_PLACEHOLDER;
  }
  if (field === "paymentMethods" && isObject(value)) {
    const methods: Json = { ...value };
    for (const member of SECURE_PAYMENT_PROVIDERS) {
      if (!isObject(methods[member])) continue;
      const entry: Json = { ...methods[member] };
      for (const kind of PAYMENT_KEY_KINDS) {
        const secret = entry[kind];
        if (!isNewSecret(secret)) continue;
        const failure = "Failed to encrypt " + member + " " + KIND_WORDS[kind];
        await vaultOrFail(vault, paymentSecretName(member, kind), secret, failure);
        entry[kind] = ENCRYPTED_PLACEHOLDER;
      }
      methods[member] = entry;
    }
    return methods;
  }
  if (field === "emailSettings" && isObject(value) && isNewSecret(value.smtpAppPassword)) {
    await vaultOrFail(
      vault,
      SMTP_PASSWORD_SECRET,
      value.smtpAppPassword,
      "Failed to encrypt smtpAppPassword",
    );
    return { ...value, smtpAppPassword: ENCRYPTED_PLACEHOLDER };
  }
  return value;
}

/** Fills `holder[field]` from the vault when it holds only a marker; a missing secret leaves it. */
async function fillFromVault(holder: Json, field: string, name: string, vault: SecretStore): Promise<void> {
  if (!isSecretMarker(holder[field])) return;
  const secret = await vault.getAPIKey(name);
  if (secret !== null && secret !== "") holder[field] = secret;
}

/** A copy of the record with its secrets read back from the vault where it has them. */
export async function readSecretsBack<T extends Partial<RestaurantSettings>>(
  record: T,
  vault: SecretStore = secretVault,
): Promise<T> {
  const out: Json = { ...record };
  for (const field of SECURE_SETTINGS_FIELDS) await fillFromVault(out, field, field, vault);
  if (isObject(out.paymentMethods)) {
    const methods: Json = { ...out.paymentMethods };
    for (const member of SECURE_PAYMENT_PROVIDERS) {
      if (!isObject(methods[member])) continue;
      const entry: Json = { ...methods[member] };
      for (const kind of PAYMENT_KEY_KINDS)
        await fillFromVault(entry, kind, paymentSecretName(member, kind), vault);
      methods[member] = entry;
    }
    out.paymentMethods = methods;
  }
  if (isObject(out.emailSettings)) {
    const email: Json = { ...out.emailSettings };
    await fillFromVault(email, "smtpAppPassword", SMTP_PASSWORD_SECRET, vault);
    out.emailSettings = email;
  }
  return out as T;
}

// Clears what is still only a marker after the read-back, so that payment
// code never takes "[ENCRYPTED]" or a mask for a key.
function clearMarkers(out: Json): void {
  for (const field of SECURE_SETTINGS_FIELDS) if (field in out && isSecretMarker(out[field])) out[field] = "";
  if (isObject(out.paymentMethods)) {
    for (const member of SECURE_PAYMENT_PROVIDERS) {
      const entry = out.paymentMethods[member];
      if (!isObject(entry)) continue;
      for (const kind of PAYMENT_KEY_KINDS)
        if (kind in entry && isSecretMarker(entry[kind])) entry[kind] = "";
    }
  }
  if (isObject(out.emailSettings) && isSecretMarker(out.emailSettings.smtpAppPassword)) {
    out.emailSettings.smtpAppPassword = "";
  }
}

/**
 * The record for payment code: secrets read back from the vault, and every
 * secret the vault does not have given as "" (absent). Without a record, the
 * mirror over the defaults.
 */
export async function settingsWithSecrets(
  record: RestaurantSettings = currentRestaurantSettings(),
  vault: SecretStore = secretVault,
): Promise<RestaurantSettings> {
  const out = (await readSecretsBack(record, vault)) as unknown as Json;
  clearMarkers(out);
  return out as unknown as RestaurantSettings;
}
