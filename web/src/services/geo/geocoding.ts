// Free-text addresses to positions through the geocoding service, which
// allows one request a second: every search waits 1.1 s first.
import { GEOCODING_URL } from "../../lib/buildSettings";
import { calculateDistance, type LatLng } from "./distance";

export const GEOCODE_WAIT_MS = 1100;
export const RATE_LIMIT_ERROR = "Rate limit or network error";

export interface GeocodeResult {
  coordinates: LatLng | null;
  error?: string;
}

const RATE_LIMIT_SIGNS = ["429", "rate limit", "err_http2_server_refused_stream", "err_failed", "cors"];

/** Whether an error text means the service turned us away for now (any case). */
export function isRateLimitError(message: unknown): boolean {
  const text = String(message ?? "").toLowerCase();
  return text !== "" && RATE_LIMIT_SIGNS.some((sign) => text.includes(sign));
}

const wait = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

function messageOf(e: unknown): string {
  return e instanceof Error ? e.message : typeof e === "string" ? e : "";
}

export async function geocodeAddress(address: string | null | undefined): Promise<GeocodeResult> {
  const query = String(address ?? "").trim();
  if (query === "") return { coordinates: null, error: "Empty address" };
  try {
    await wait(GEOCODE_WAIT_MS);
    const url =
      GEOCODING_URL +
      (GEOCODING_URL.includes("?") ? "&" : "?") +
      "q=" +
      encodeURIComponent(query) +
      "&format=json&limit=1&countrycodes=gb&addressdetails=1";
    const response = await fetch(url, { headers: { "User-Agent": "Corvella-POS/1.0" } });
    // The service's "slow down" answer is its rate limit, however it is delivered.
    if (response.status === 429) return { coordinates: null, error: RATE_LIMIT_ERROR };
    if (!response.ok) return { coordinates: null, error: "Geocoding failed: " + response.statusText };
    const results: unknown = await response.json();
    const first = Array.isArray(results) ? (results[0] as Record<string, unknown> | undefined) : undefined;
    if (!first) return { coordinates: null, error: "Address not found" };
    const lat = Number(first.lat);
    const lng = Number(first.lon ?? first.lng);
    if (!Number.isFinite(lat) || !Number.isFinite(lng))
      return { coordinates: null, error: "Address not found" };
    return { coordinates: { lat, lng } };
  } catch (e) {
    const message = messageOf(e);
    if (isRateLimitError(message)) return { coordinates: null, error: RATE_LIMIT_ERROR };
    return { coordinates: null, error: message || "Geocoding failed" };
  }
}

export interface OrderDistance {
  distance: number | null;
  restaurantCoords: LatLng | null;
  customerCoords: LatLng | null;
  error?: string;
}

const NOTHING: OrderDistance = { distance: null, restaurantCoords: null, customerCoords: null };

/** Miles from the restaurant to the customer; a rate limit answers nothing and no error. */
export async function calculateOrderDistance(
  restaurantAddress: string | null | undefined,
  customerAddress: string | null | undefined,
  customerCoords?: LatLng | null,
): Promise<OrderDistance> {
  try {
    let restaurant: LatLng | null = null;
    let customer: LatLng | null = customerCoords ?? null;
    if (restaurantAddress) {
      const found = await geocodeAddress(restaurantAddress);
      if (!found.coordinates) {
        if (isRateLimitError(found.error)) return { ...NOTHING };
        return { ...NOTHING, error: found.error || "Failed to geocode restaurant address" };
      }
      restaurant = found.coordinates;
    }
    if (!customer && customerAddress) {
      const found = await geocodeAddress(customerAddress);
      if (!found.coordinates) {
        if (isRateLimitError(found.error)) return { ...NOTHING };
        return { ...NOTHING, error: found.error || "Failed to geocode customer address" };
      }
      customer = found.coordinates;
    }
    if (!restaurant || !customer) return { ...NOTHING, error: "Missing coordinates" };
    return {
      distance: calculateDistance(restaurant, customer),
      restaurantCoords: restaurant,
      customerCoords: customer,
    };
  } catch (e) {
    const message = messageOf(e);
    if (isRateLimitError(message)) return { ...NOTHING };
    return { ...NOTHING, error: message || "Distance calculation failed" };
  }
}
