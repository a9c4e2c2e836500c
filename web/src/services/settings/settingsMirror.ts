// The local mirror of the settings record under `restaurant_settings`, so
// that every screen can read it at once and offline. Secrets never land here
// in plain form: every write masks them, whoever calls it.
import type { RestaurantSettings } from "./restaurantSettings";
import { maskSettingsSecrets } from "./secretFields";

export const RESTAURANT_SETTINGS_KEY = "restaurant_settings";
/** Dispatched on the window whenever the mirror changes through the loader or a mutation. */
export const SETTINGS_CHANGED_EVENT = "cvl:settings-changed";

/** DOMException code of a full storage. */
const QUOTA_EXCEEDED_CODE = 22;

function isQuotaExceeded(e: unknown): boolean {
  return typeof e === "object" && e !== null && (e as { code?: unknown }).code === QUOTA_EXCEEDED_CODE;
}

function parseRecord(text: string | null): Partial<RestaurantSettings> | null {
  if (text === null) return null;
  try {
    const value: unknown = JSON.parse(text);
    return typeof value === "object" && value !== null && !Array.isArray(value)
      ? (value as Partial<RestaurantSettings>)
      : null;
  } catch {
    return null;
  }
}

/** The stored record, or null when there is none or it cannot be read. */
export function readRestaurantSettingsLocal(): Partial<RestaurantSettings> | null {
  try {
    return parseRecord(localStorage.getItem(RESTAURANT_SETTINGS_KEY));
  } catch {
    return null;
  }
}

/** The stored text, for change detection. */
export function restaurantSettingsLocalText(): string | null {
  try {
    return localStorage.getItem(RESTAURANT_SETTINGS_KEY);
  } catch {
    return null;
  }
}

/** Writes the record (secrets masked); a full storage loses the old entry and is tried once more. */
export function saveRestaurantSettingsLocal(record: Partial<RestaurantSettings>): boolean {
  const text = JSON.stringify(maskSettingsSecrets(record));
  try {
    localStorage.setItem(RESTAURANT_SETTINGS_KEY, text);
    return true;
  } catch (e) {
    if (!isQuotaExceeded(e)) return false;
  }
  try {
    localStorage.removeItem(RESTAURANT_SETTINGS_KEY);
    localStorage.setItem(RESTAURANT_SETTINGS_KEY, text);
    return true;
  } catch {
    return false;
  }
}

/** Merges a partial record into the stored one (an unreadable one is removed first) and saves. */
export function mergeRestaurantSettingsLocal(partial: Partial<RestaurantSettings>): boolean {
  let stored: Partial<RestaurantSettings> | null;
  try {
    const text = localStorage.getItem(RESTAURANT_SETTINGS_KEY);
    stored = parseRecord(text);
    if (text !== null && stored === null) localStorage.removeItem(RESTAURANT_SETTINGS_KEY);
  } catch {
    stored = null;
  }
  return saveRestaurantSettingsLocal({ ...stored, ...partial });
}
