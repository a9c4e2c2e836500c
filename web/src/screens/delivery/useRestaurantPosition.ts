// Where the restaurant is: its postcode (fresh), else its geocoded address,
// else the coordinates stored in the settings.
import { useEffect, useState } from "react";
import { geocodeAddress, isUsableCoords, resolveRestaurantCoords, type LatLng } from "../../services/geo";

export interface RestaurantPlace {
  address: string;
  postcode: string;
  stored: unknown;
}

type Loose = Record<string, unknown>;
const text = (v: unknown) => (typeof v === "string" ? v.trim() : "");

export function restaurantPlaceOf(settings: object): RestaurantPlace {
  const s = settings as Loose;
  return {
    address: text(s.restaurantAddress) || text(s.restaurant_address),
    postcode: text(s.restaurantPostcode) || text(s.restaurant_postcode),
    stored: s.restaurant_coordinates ?? s.restaurantCoordinates,
  };
}

export async function locateRestaurant(place: RestaurantPlace): Promise<LatLng | null> {
  let found: LatLng | null = null;
  if (place.address || place.postcode) {
    found = await resolveRestaurantCoords({
      postcode: place.postcode,
      address: place.address,
      coords: place.stored,
      preferFresh: true,
    });
    if (!found)
      found = (await geocodeAddress([place.address, place.postcode].filter(Boolean).join(", "))).coordinates;
  }
  if (!found && isUsableCoords(place.stored)) found = { lat: place.stored.lat, lng: place.stored.lng };
  return found;
}

export function useRestaurantPosition(place: RestaurantPlace): LatLng | null {
  const [position, setPosition] = useState<{ key: string; at: LatLng | null }>({ key: "", at: null });
  const key = JSON.stringify(place);
  useEffect(() => {
    let live = true;
    void locateRestaurant(JSON.parse(key) as RestaurantPlace).then((at) => {
      if (live) setPosition({ key, at });
    });
    return () => {
      live = false;
    };
  }, [key]);
  return position.key === key ? position.at : null;
}
