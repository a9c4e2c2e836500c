// One poll of the settings record: defaults, then the mirror, then the
// cloud's answer, written back to the mirror with its secrets masked.
import {
  DEFAULT_PAYMENT_METHODS,
  RESTAURANT_SETTINGS_DEFAULTS,
  type RestaurantSettings,
} from "./restaurantSettings";
import { settingsApi } from "./settingsApi";
import {
  readRestaurantSettingsLocal,
  restaurantSettingsLocalText,
  saveRestaurantSettingsLocal,
  SETTINGS_CHANGED_EVENT,
} from "./settingsMirror";

/** The polling-cache key of a tenant's record. */
export function settingsCacheKey(tenantId: string): string {
  return "settings:" + tenantId;
}

/** The loader's defaults under the mirror: what a screen can read at once and offline. */
export function currentRestaurantSettings(): RestaurantSettings {
  return { ...RESTAURANT_SETTINGS_DEFAULTS, ...readRestaurantSettingsLocal() };
}

// Either of the cloud's two Stripe flags being true makes both true.
function withStripeFlags(merged: RestaurantSettings, cloud: Partial<RestaurantSettings>): RestaurantSettings {
  if (cloud.stripeSecretConfigured !== true && cloud.paymentMethods?.stripe?.secretConfigured !== true)
    return merged;
  const methods = merged.paymentMethods ?? DEFAULT_PAYMENT_METHODS;
  return {
    ...merged,
    stripeSecretConfigured: true,
    paymentMethods: {
      ...methods,
      stripe: { ...(methods.stripe ?? DEFAULT_PAYMENT_METHODS.stripe), secretConfigured: true },
    },
  };
}

export function announceSettingsChanged(): void {
  window.dispatchEvent(new Event(SETTINGS_CHANGED_EVENT));
}

/** A failed GET answers the defaults and the mirror and writes nothing. */
export async function loadRestaurantSettings(
  tenantId: string,
  signal?: AbortSignal,
): Promise<RestaurantSettings> {
  let cloud: Partial<RestaurantSettings>;
  try {
    const answer = await settingsApi.getSettings(tenantId, signal);
    cloud = typeof answer === "object" && answer !== null && !Array.isArray(answer) ? answer : {};
  } catch {
    return currentRestaurantSettings();
  }
  const merged = withStripeFlags({ ...currentRestaurantSettings(), ...cloud }, cloud);
  const before = restaurantSettingsLocalText();
  saveRestaurantSettingsLocal(merged);
  if (restaurantSettingsLocalText() !== before) announceSettingsChanged();
  return merged;
}
