// Distances and delivery estimates: plain arithmetic, no services.

export interface LatLng {
  lat: number;
  lng: number;
}

const EARTH_RADIUS_MILES = 3959;
const toRadians = (degrees: number) => (degrees * Math.PI) / 180;

/** Great-circle (haversine) distance in miles. */
export function calculateDistance(a: LatLng, b: LatLng): number {
  const dLat = toRadians(b.lat - a.lat);
  const dLng = toRadians(b.lng - a.lng);
  const h =
    Math.sin(dLat / 2) ** 2 +
    Math.cos(toRadians(a.lat)) * Math.cos(toRadians(b.lat)) * Math.sin(dLng / 2) ** 2;
  return 2 * EARTH_RADIUS_MILES * Math.asin(Math.min(1, Math.sqrt(h)));
}

const SPEED_MPH: Record<string, number> = { bike: 12, scooter: 22, car: 28 };

/** Minutes, rounded up to a multiple of 5: 20 % on top of the ride plus 8 minutes at the door. */
export function calculateEstimatedDeliveryTime(miles: number, vehicle?: string | null): number {
  if (!(miles > 0)) return 0;
  const speed = SPEED_MPH[String(vehicle ?? "").toLowerCase()] ?? SPEED_MPH.bike;
  const minutes = 1.2 * ((miles / speed) * 60 + 8);
  // Float noise (25.000000001) must not push a whole multiple to the next one.
  return Math.ceil(Math.round(minutes * 1e6) / 1e6 / 5) * 5;
}

export function formatEstimatedDeliveryTime(minutes: number): string {
  if (!(minutes > 0)) return "Calculating...";
  if (minutes < 60) return Math.round(minutes) + " min";
  const hours = Math.floor(minutes / 60);
  const rest = Math.round(minutes % 60);
  return hours + (hours === 1 ? " hour" : " hours") + (rest !== 0 ? " " + rest + " min" : "");
}

/** Whether the value is a usable position: two finite numbers, not both 0. */
export function isUsableCoords(value: unknown): value is LatLng {
  if (value === null || typeof value !== "object") return false;
  const { lat, lng } = value as Record<string, unknown>;
  return (
    typeof lat === "number" &&
    typeof lng === "number" &&
    Number.isFinite(lat) &&
    Number.isFinite(lng) &&
    !(lat === 0 && lng === 0)
  );
}

const EARTH_RADIUS_SAMPLE_MILES = 3958.8;

/** The point `miles` away from `from` on the bearing (degrees from north). */
export function destinationPoint(from: LatLng, miles: number, bearingDegrees: number): LatLng {
  const d = miles / EARTH_RADIUS_SAMPLE_MILES;
  const bearing = toRadians(bearingDegrees);
  const lat1 = toRadians(from.lat);
  const lng1 = toRadians(from.lng);
  const lat2 = Math.asin(Math.sin(lat1) * Math.cos(d) + Math.cos(lat1) * Math.sin(d) * Math.cos(bearing));
  const lng2 =
    lng1 +
    Math.atan2(
      Math.sin(bearing) * Math.sin(d) * Math.cos(lat1),
      Math.cos(d) - Math.sin(lat1) * Math.sin(lat2),
    );
  return { lat: (lat2 * 180) / Math.PI, lng: (lng2 * 180) / Math.PI };
}
