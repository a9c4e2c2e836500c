// The print module's contact with the restaurant settings: the mirror read at
// each print, the merge of what the print settings share, and the cloud save
// of that shared part. The record's type does not name `printSettings`, so
// records here are plain objects.
import {
  announceSettingsChanged,
  mergeRestaurantSettingsLocal as mergeMirror,
  readRestaurantSettingsLocal,
  restaurantSettingsLocalText,
  updateRestaurantSettings,
  type RestaurantSettings,
} from "../settings";

export { RESTAURANT_SETTINGS_KEY, SETTINGS_CHANGED_EVENT } from "../settings";

type Stored = Record<string, unknown>;

/** The mirrored restaurant settings; an empty object when missing or unreadable. */
export function readRestaurantSettings(): Stored {
  return (readRestaurantSettingsLocal() ?? {}) as Stored;
}

/** Merges into the mirror and, when that changed it, tells the screens that follow it. */
export function mergeRestaurantSettingsLocal(partial: Stored): boolean {
  const before = restaurantSettingsLocalText();
  const stored = mergeMirror(partial as Partial<RestaurantSettings>);
  if (stored && restaurantSettingsLocalText() !== before) announceSettingsChanged();
  return stored;
}

/** Saves a partial record to the restaurant's cloud settings (and the mirror, whatever the outcome). */
export async function saveRestaurantSettings(tenantId: string, partial: Stored): Promise<void> {
  await updateRestaurantSettings(tenantId, partial as Partial<RestaurantSettings>);
}
