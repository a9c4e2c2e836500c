// The print module's only contact with the restaurant settings: the local
// mirror `restaurant_settings` it reads at each print, the merge of what the
// print settings share, and the cloud save of that shared part.
import { backendRequest } from "../cloud/backendRequest";

export const RESTAURANT_SETTINGS_KEY = "restaurant_settings";
export const SETTINGS_CHANGED_EVENT = "cvl:settings-changed";

type Stored = Record<string, unknown>;

/** The mirrored restaurant settings; an empty object when missing or unreadable. */
export function readRestaurantSettings(): Stored {
  try {
    const text = localStorage.getItem(RESTAURANT_SETTINGS_KEY);
    const value = text === null ? null : (JSON.parse(text) as unknown);
    return typeof value === "object" && value !== null && !Array.isArray(value) ? (value as Stored) : {};
  } catch {
    return {};
  }
}

/** Merges a partial record into the mirror and tells the screens that follow it. */
export function mergeRestaurantSettingsLocal(partial: Stored): boolean {
  const before = localStorage.getItem(RESTAURANT_SETTINGS_KEY);
  const next = JSON.stringify({ ...readRestaurantSettings(), ...partial });
  try {
    localStorage.setItem(RESTAURANT_SETTINGS_KEY, next);
  } catch {
    return false;
  }
  if (before !== next) window.dispatchEvent(new Event(SETTINGS_CHANGED_EVENT));
  return true;
}

/** Saves a partial record to the restaurant's cloud settings, and into the mirror whatever the outcome. */
export async function saveRestaurantSettings(tenantId: string, partial: Stored): Promise<void> {
  try {
    await backendRequest("/settings", { method: "PUT", body: partial, tenantId });
  } finally {
    mergeRestaurantSettingsLocal(partial);
  }
}
