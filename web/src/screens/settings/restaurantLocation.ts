// Finding the restaurant's position from its postcode and address, and the
// postcode areas around it.
import { useEffect, useRef } from "react";
import {
  geocodeAddress,
  resolveRestaurantCoords,
  suggestUkOutcodesInRadius,
  type LatLng,
  type OutcodeSuggestion,
} from "../../services/geo";
import { settingsApi, type CompleteRestaurantSettings } from "../../services/settings";
import type { Notify } from "../../services/notify/useNotifications";
import { locationQuery, withoutUkSuffix } from "./settingsRules";

export const LOCATION_WAIT_MS = 1000;

/** The position of the address and postcode: the postcode service, then three geocoding attempts. */
export async function findRestaurantLocation(address: string, postcode: string): Promise<LatLng | null> {
  const fromPostcode = await resolveRestaurantCoords({ postcode, address, preferFresh: true });
  if (fromPostcode) return fromPostcode;
  if (address.trim() === "") return null;
  const query = locationQuery(address, postcode);
  const attempts = [query];
  if (postcode.trim() !== "") attempts.push(postcode.trim() + ", UK");
  attempts.push(withoutUkSuffix(query));
  for (const attempt of attempts) {
    const found = await geocodeAddress(attempt);
    if (found.coordinates) return found.coordinates;
  }
  return null;
}

/** The record fields that hold a position; both are always written together. */
export function coordinateFields(at: LatLng): Partial<CompleteRestaurantSettings> {
  const coords = { lat: at.lat, lng: at.lng };
  return { restaurant_coordinates: coords, restaurantCoordinates: coords };
}

// Addresses this page has already placed, so reopening the screen does not look them up again.
const seenAddresses = new Set<string>();

export interface LocationTexts {
  calculating: string;
  updated: string;
  notFound: string;
  failed: string;
}

/**
 * Places the restaurant 1000 ms after its address or postcode last changed,
 * with notices; an address first seen when the screen opens is placed at once
 * and quietly.
 */
export function useRestaurantLocation(
  record: CompleteRestaurantSettings | null,
  saveFields: (partial: Record<string, unknown>) => Promise<boolean>,
  notify: Notify,
  texts: LocationTexts,
): void {
  const address = record?.restaurantAddress ?? "";
  const postcode = record?.restaurantPostcode ?? "";
  const ready = record !== null;
  const first = useRef(true);
  const latest = useRef({ saveFields, notify, texts });
  useEffect(() => {
    latest.current = { saveFields, notify, texts };
  });

  useEffect(() => {
    if (!ready) return;
    const key = address + "\n" + postcode;
    const opening = first.current;
    first.current = false;
    if (address.trim() === "" && postcode.trim() === "") return;
    const run = async (withNotices: boolean) => {
      const { saveFields: save, notify: say, texts: words } = latest.current;
      seenAddresses.add(key);
      if (withNotices) say(words.calculating, "info");
      try {
        const at = await findRestaurantLocation(address, postcode);
        if (at) {
          await save(coordinateFields(at));
          if (withNotices) say(words.updated, "success");
        } else if (withNotices) say(words.notFound, "warning");
      } catch {
        if (withNotices) say(words.failed, "error");
      }
    };
    if (opening) {
      if (!seenAddresses.has(key)) void run(false);
      return;
    }
    const timer = setTimeout(() => void run(true), LOCATION_WAIT_MS);
    return () => clearTimeout(timer);
  }, [ready, address, postcode]);
}

/** The postcode areas within the radius: the cloud's list, else the local search. Throws the screen's texts. */
export async function findPostcodeAreas(
  record: CompleteRestaurantSettings,
  tenantId: string | null,
  saveFields: (partial: Record<string, unknown>) => Promise<boolean>,
  texts: { noPostcode: string; noneFound: string },
): Promise<OutcodeSuggestion[]> {
  const at = await resolveRestaurantCoords({
    postcode: record.restaurantPostcode,
    address: record.restaurantAddress,
    coords: record.restaurantCoordinates ?? record.restaurant_coordinates,
    preferFresh: true,
  });
  if (!at) throw new Error(texts.noPostcode);
  const radius = record.deliveryCheckArea?.radius || 3;
  let suggestions: OutcodeSuggestion[] = [];
  if (tenantId) {
    await saveFields(coordinateFields(at)).catch(() => false);
    try {
      suggestions = (await settingsApi.suggestedDeliveryOutcodes(tenantId, radius, at)).outcodes;
    } catch {
      suggestions = [];
    }
  }
  if (suggestions.length === 0) suggestions = await suggestUkOutcodesInRadius(at, radius);
  if (suggestions.length === 0) throw new Error(texts.noneFound);
  return suggestions;
}
