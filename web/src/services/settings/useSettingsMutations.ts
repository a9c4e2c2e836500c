import { useMemo } from "react";
import { refetch } from "../../clients/cloud/pollingCache";
import { announceSettingsChanged, settingsCacheKey } from "./loadRestaurantSettings";
import type { RestaurantSettings } from "./restaurantSettings";
import { settingsApi } from "./settingsApi";
import { mergeRestaurantSettingsLocal } from "./settingsMirror";

/**
 * Sends a partial record. The mirror takes what was sent (and the cloud's
 * answer) even when the PUT fails, so the station keeps working offline; the
 * next good load replaces it with the cloud's record.
 */
export async function updateRestaurantSettings(
  tenantId: string,
  partial: Partial<RestaurantSettings>,
): Promise<true> {
  let answer: Partial<RestaurantSettings> | null;
  try {
    answer = await settingsApi.updateSettings(tenantId, partial);
  } catch (e) {
    mergeRestaurantSettingsLocal(partial);
    announceSettingsChanged();
    throw e;
  }
  mergeRestaurantSettingsLocal({ ...partial, ...answer });
  announceSettingsChanged();
  refetch(settingsCacheKey(tenantId));
  return true;
}

export interface SettingsMutations {
  updateSettings: (partial: Partial<RestaurantSettings>) => Promise<true>;
  createSettings: (partial: Partial<RestaurantSettings>) => Promise<true>;
}

export function useSettingsMutations(tenantId: string): SettingsMutations {
  return useMemo(() => {
    const update = (partial: Partial<RestaurantSettings>) => updateRestaurantSettings(tenantId, partial);
    return { updateSettings: update, createSettings: update };
  }, [tenantId]);
}
