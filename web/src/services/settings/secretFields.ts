// The secret fields of the settings record and the vault names they are kept
// under. Outside the vault each one is carried as "[ENCRYPTED]".
import { ENCRYPTED_PLACEHOLDER, type RestaurantSettings } from "./restaurantSettings";

/** Top-level secret fields, vaulted under their own names. */
export const SECURE_SETTINGS_FIELDS = [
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
] as const;
export type SecureSettingsField = (typeof SECURE_SETTINGS_FIELDS)[number];

/** The payment-method members whose `secretKey` and `publishableKey` are vaulted. */
export const SECURE_PAYMENT_PROVIDERS = ["stripe", "paypal", "klarna"] as const;
export type SecurePaymentProvider = (typeof SECURE_PAYMENT_PROVIDERS)[number];

export const PAYMENT_KEY_KINDS = ["secretKey", "publishableKey"] as const;
export type PaymentKeyKind = (typeof PAYMENT_KEY_KINDS)[number];

/** "paymentMethods.<member>.secretKey" or "….publishableKey". */
export function paymentSecretName(member: SecurePaymentProvider, kind: PaymentKeyKind): string {
  return "paymentMethods." + member + "." + kind;
}

export const SMTP_PASSWORD_SECRET = "emailSettings.smtpAppPassword";

/** Every vault name of the record: the ten fields, the six payment keys and the SMTP password. */
export const SETTINGS_SECRET_NAMES: readonly string[] = [
  ...SECURE_SETTINGS_FIELDS,
  ...SECURE_PAYMENT_PROVIDERS.flatMap((member) =>
    PAYMENT_KEY_KINDS.map((kind) => paymentSecretName(member, kind)),
  ),
  SMTP_PASSWORD_SECRET,
];

export function isSecureSettingsField(field: string): field is SecureSettingsField {
  return (SECURE_SETTINGS_FIELDS as readonly string[]).includes(field);
}

export type Json = Record<string, unknown>;

export function isObject(value: unknown): value is Json {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function holdsValue(value: unknown): boolean {
  return value !== undefined && value !== null && value !== "";
}

/**
 * A copy of a (partial) record with every secret value that is present
 * replaced by "[ENCRYPTED]"; blank values hold no secret and stay as they are.
 */
export function maskSettingsSecrets<T extends Partial<RestaurantSettings>>(record: T): T {
  const out: Json = { ...record };
  for (const field of SECURE_SETTINGS_FIELDS) {
    if (holdsValue(out[field])) out[field] = ENCRYPTED_PLACEHOLDER;
  }
  if (isObject(out.paymentMethods)) {
    const methods: Json = { ...out.paymentMethods };
    for (const member of SECURE_PAYMENT_PROVIDERS) {
      const entry = methods[member];
      if (!isObject(entry)) continue;
      const masked: Json = { ...entry };
      for (const kind of PAYMENT_KEY_KINDS)
        if (holdsValue(masked[kind])) masked[kind] = ENCRYPTED_PLACEHOLDER;
      methods[member] = masked;
    }
    out.paymentMethods = methods;
  }
  if (isObject(out.emailSettings) && holdsValue(out.emailSettings.smtpAppPassword)) {
    out.emailSettings = { ...out.emailSettings, smtpAppPassword: ENCRYPTED_PLACEHOLDER };
  }
  return out as T;
}
