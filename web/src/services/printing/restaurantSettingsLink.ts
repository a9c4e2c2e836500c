// The print module's contact with the restaurant settings: the mirror read at
// each print, the merge of what the print settings share, and the cloud save
// of that shared part. The record's type does not name `printSettings`, so
// records here are plain objects.
// The settings modules are named one by one: the secrets part of the
// settings stays out of the start-up bundle that the print queue is part of.
import { announceSettingsChanged } from "../settings/loadRestaurantSettings";
import type { RestaurantSettings } from "../settings/restaurantSettings";
import {
  mergeRestaurantSettingsLocal as mergeMirror,
  readRestaurantSettingsLocal,
  restaurantSettingsLocalText,
} from "../settings/settingsMirror";
import { updateRestaurantSettings } from "../settings/useSettingsMutations";

export { RESTAURANT_SETTINGS_KEY, SETTINGS_CHANGED_EVENT } from "../settings/settingsMirror";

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
