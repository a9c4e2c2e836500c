import { useState } from "react";
import { usePolledQuery } from "../../clients/cloud/usePolledQuery";
import {
  currentRestaurantSettings,
  loadRestaurantSettings,
  settingsCacheKey,
} from "./loadRestaurantSettings";
import type { RestaurantSettings } from "./restaurantSettings";

export const SETTINGS_POLL_MS = 20000;

export interface RestaurantSettingsState {
  settings: RestaurantSettings;
  loading: boolean;
  setSettings: (settings: RestaurantSettings) => void;
}

/**
 * The tenant's record, polled every 20 s through the shared cache. Until the
 * first answer it is the mirror over the defaults; an answer replaces it only
 * when its JSON text differs.
 */
export function useRestaurantSettings(tenantId: string | null | undefined): RestaurantSettingsState {
  const tenant = tenantId ?? "";
  const query = usePolledQuery<RestaurantSettings>(
    tenant === "" ? "" : settingsCacheKey(tenant),
    (signal) => loadRestaurantSettings(tenant, signal),
    { intervalMs: SETTINGS_POLL_MS },
  );
  const [settings, setSettings] = useState<RestaurantSettings>(currentRestaurantSettings);
  // Each new answer is looked at once, during render, as React advises for
  // state that follows a changing input.
  const [seen, setSeen] = useState<RestaurantSettings | undefined>(undefined);
  const data = query.data;
  if (data !== undefined && data !== seen) {
    setSeen(data);
    if (JSON.stringify(settings) !== JSON.stringify(data)) setSettings(data);
  }
  return { settings, loading: query.loading, setSettings };
}
