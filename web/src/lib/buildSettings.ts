// Settings fixed when the page is built (see vite.config.ts); read once.

interface RawBuildSettings {
  APP_VERSION?: string;
  BACKEND_URL?: string;
  DEFAULT_TENANT_ID?: string;
  ENABLE_CUSTOMER_AI_ASSISTANT?: string;
  GEOCODING_URL?: string;
  MAP_TILE_URL?: string;
  GUESTS_OPEN?: string;
  HOSTED_SITE_DOMAIN?: string;
  MONITORING_WS_URL?: string;
  POSTCODES_URL?: string;
  QR_IMAGE_URL?: string;
  SERVICE_WEB_ORIGIN?: string;
  SUPPORT_EMAIL?: string;
}

declare const __CVL_BUILD_SETTINGS__: RawBuildSettings | undefined;

const raw: RawBuildSettings = typeof __CVL_BUILD_SETTINGS__ === "object" ? __CVL_BUILD_SETTINGS__ : {};

/** "true", "1", "yes" are true and "false", "0", "no" false (trimmed, any case); else the default. */
export function parseFlag(value: unknown, fallback: boolean): boolean {
  if (typeof value === "boolean") return value;
  if (typeof value !== "string") return fallback;
  const text = value.trim().toLowerCase();
  if (text === "true" || text === "1" || text === "yes") return true;
  if (text === "false" || text === "0" || text === "no") return false;
  return fallback;
}

function text(value: string | undefined, fallback: string): string {
  return value !== undefined && value.trim() !== "" ? value.trim() : fallback;
}

/** The program's version this page was built with. */
export const APP_VERSION = text(raw.APP_VERSION, "0.0.0");

/** The local cloud stand-in, which the shell's HTTP scope admits, unless the build names the service. */
export const BACKEND_URL = text(raw.BACKEND_URL, "http://127.0.0.1:5000/api");

/** The stand-in's demo restaurant unless the build names another. */
export const DEFAULT_TENANT_ID = text(raw.DEFAULT_TENANT_ID, "3f6c1a52-8f1e-4c3b-9a57-2d1e6b0c9a10");

export const ENABLE_CUSTOMER_AI_ASSISTANT = parseFlag(raw.ENABLE_CUSTOMER_AI_ASSISTANT, true);

// The map and postcode services of the online orders and settings screens. A
// deployment names its own; unset they are the cloud stand-in's loopback copies.
// Tiles show in the host only from an https host: its policy admits no other images.

/** The free-text address search; the query goes after "?". */
export const GEOCODING_URL = text(raw.GEOCODING_URL, "http://localhost:5000/geo/search");

/** The UK postcode service's base; "/postcodes/…" and "/outcodes/…" go after it. */
export const POSTCODES_URL = text(raw.POSTCODES_URL, "http://localhost:5000/geo").replace(/\/+$/, "");

/** The tile address with {z}, {x} and {y}. */
export const MAP_TILE_URL = text(raw.MAP_TILE_URL, "http://localhost:5000/geo/tiles/{z}/{x}/{y}.png");

/** The guests screen's section opens (its "Soon" card removed) only when a build says so. */
export const GUESTS_OPEN = parseFlag(raw.GUESTS_OPEN, false);

/** The service's domain under which a restaurant's hosted website lives ("<restaurant>.<domain>"). */
export const HOSTED_SITE_DOMAIN = text(raw.HOSTED_SITE_DOMAIN, "corvella.site").replace(/^\.+|\/+$/g, "");

/** Unset: monitoring is off. */
export const MONITORING_WS_URL: string | undefined = raw.MONITORING_WS_URL?.trim() || undefined;

/**
 * The outside QR image service of the table QR codes ("/v1/create-qr-code/"
 * goes after it). Unset it is the cloud stand-in's loopback copy.
 */
export const QR_IMAGE_URL = text(raw.QR_IMAGE_URL, "http://localhost:5000/qr").replace(/\/+$/, "");

/** The service's own web host, against which a relative API base is resolved. */
export const SERVICE_WEB_ORIGIN = text(raw.SERVICE_WEB_ORIGIN, "http://127.0.0.1:5000");

/** Where "Or email us directly" writes to; a deployment names its own inbox. */
export const SUPPORT_EMAIL = text(raw.SUPPORT_EMAIL, "support@corvella.app");
