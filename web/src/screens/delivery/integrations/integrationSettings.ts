// The delivery platforms a restaurant connects, their fields and when each is
// ready, the Deliveroo site id a new tenant starts with, and the webhook
// addresses each platform is given.
import { isObject, textOf, type JsonObject } from "../../../lib/jsonValues";

export type PlatformKey = "uberEats" | "deliveroo" | "justEat" | "wooCommerce";

/** Labelled by "integrations.fields.<platform>.<key>", hinted by "<key>Hint" when it has one. */
export interface PlatformField {
  key: string;
  /** Entered masked. */
  secret: boolean;
  hasHint: boolean;
}

export interface Platform {
  key: PlatformKey;
  /** The name in the cloud's test and simulate paths. */
  testName: string;
  /** The name in the tenant's webhook path. */
  pathName: string;
  priority: number;
  fields: readonly PlatformField[];
  /** The fields that must be set, beside `enabled`, for the platform to count as ready. */
  required: readonly string[];
  steps: number;
}

const field = (key: string, secret = false, hasHint = true): PlatformField => ({ key, secret, hasHint });

export const PLATFORMS: readonly Platform[] = [
  {
    key: "uberEats",
    testName: "uber_eats",
    pathName: "uber-eats",
    priority: 1,
    fields: [field("storeId"), field("apiKey"), field("apiSecret", true), field("webhookSecret", true)],
    required: ["apiKey", "apiSecret"],
    steps: 5,
  },
  {
    key: "deliveroo",
    testName: "deliveroo",
    pathName: "deliveroo",
    priority: 2,
    fields: [
      field("siteLocationId"),
      field("apiKey"),
      field("apiSecret", true, false),
      field("webhookSecret", true),
    ],
    required: ["siteLocationId"],
    steps: 5,
  },
  {
    key: "justEat",
    testName: "just_eat",
    pathName: "just-eat",
    priority: 3,
    fields: [field("restaurantId"), field("apiKey"), field("apiSecret", true), field("webhookSecret", true)],
    required: ["restaurantId", "apiKey"],
    steps: 5,
  },
  {
    key: "wooCommerce",
    testName: "woocommerce",
    pathName: "woocommerce",
    priority: 4,
    fields: [field("storeUrl"), field("apiKey"), field("apiSecret", true)],
    required: ["storeUrl", "apiKey", "apiSecret"],
    steps: 1,
  },
];

export type PlatformSettings = JsonObject & { enabled?: boolean };
export type IntegrationSettings = Partial<Record<PlatformKey, PlatformSettings>> & JsonObject;

export function platformSettings(settings: IntegrationSettings, key: PlatformKey): PlatformSettings {
  const value = settings[key];
  return isObject(value) ? (value as PlatformSettings) : {};
}

function isSet(value: unknown): boolean {
  return textOf(value).trim() !== "";
}

export function isPlatformReady(platform: Platform, settings: PlatformSettings): boolean {
  return settings.enabled === true && platform.required.every((k) => isSet(settings[k]));
}

/** A five-digit site id from the tenant id: a 31-multiplier hash kept to 32 bits, 10000 + h mod 90000. */
export function defaultDeliverooSiteId(tenantId: string): string {
  let h = 0;
  for (let i = 0; i < tenantId.length; i++) h = (Math.imul(31, h) + tenantId.charCodeAt(i)) >>> 0;
  return String(10000 + (h % 90000));
}

/** The loaded settings, with a Deliveroo site id derived from the tenant when none is stored. */
export function withDefaultSiteId(settings: unknown, tenantId: string): IntegrationSettings {
  const loaded: IntegrationSettings = isObject(settings) ? { ...(settings as IntegrationSettings) } : {};
  const deliveroo = platformSettings(loaded, "deliveroo");
  if (!isSet(deliveroo.siteLocationId)) {
    loaded.deliveroo = { ...deliveroo, siteLocationId: defaultDeliverooSiteId(tenantId) };
  }
  return loaded;
}

// Webhook addresses. The public base and the development host are the
// service's deployment; a base the cloud answers from a developer's machine
// would be useless to a platform, so the public one stands in for it.
export const PUBLIC_WEBHOOK_BASE = "https://api.corvella.app/api/webhooks";
export const DEVELOPMENT_HOST = "dev-api.corvella.app";
const LOCAL_HOSTS = ["localhost", "127.0.0.1"];

function hostOf(base: string): string {
  try {
    return new URL(base).hostname.toLowerCase();
  } catch {
    return base.toLowerCase();
  }
}

export function webhookBase(answered: unknown): string {
  const base = textOf(answered).trim().replace(/\/+$/, "");
  if (base === "") return PUBLIC_WEBHOOK_BASE;
  const host = hostOf(base);
  if (LOCAL_HOSTS.includes(host) || host === DEVELOPMENT_HOST) return PUBLIC_WEBHOOK_BASE;
  return base;
}

/** Uber Eats and Deliveroo have one address for every restaurant; the others carry the tenant. */
export function webhookUrl(base: unknown, platform: PlatformKey, tenantId: string): string {
  const root = webhookBase(base);
  if (platform === "uberEats") return root + "/uber-eats";
  if (platform === "deliveroo") return root + "/deliveroo";
  const path = PLATFORMS.find((p) => p.key === platform)?.pathName ?? platform;
  return root + "/" + path + "/" + encodeURIComponent(tenantId);
}

export function deliverooMenuWebhookUrl(base: unknown): string {
  return webhookBase(base) + "/deliveroo-menu";
}

export const JET_CONNECT_KINDS = ["receive", "cancel", "driver-status", "failed-backup"] as const;
export type JetConnectKind = (typeof JET_CONNECT_KINDS)[number];

export function jetConnectWebhookUrl(base: unknown, tenantId: string, kind: JetConnectKind): string {
  return webhookUrl(base, "justEat", tenantId) + "/" + kind;
}

/** A client id the cloud answered masked is no client id to send. */
export function isMaskedSecret(value: unknown): boolean {
  return textOf(value).startsWith("****");
}
