// UK postcodes through the postcode service: look-ups, the restaurant's
// position, and the outward codes around it for the delivery area.
import { POSTCODES_URL } from "../../lib/buildSettings";
import { calculateDistance, destinationPoint, isUsableCoords, type LatLng } from "./distance";

async function resultOf(path: string): Promise<unknown> {
  const response = await fetch(POSTCODES_URL + path);
  if (!response.ok) return null;
  const body = (await response.json()) as { result?: unknown } | null;
  return body?.result ?? null;
}

function positionOf(result: unknown): LatLng | null {
  if (result === null || typeof result !== "object") return null;
  const { latitude, longitude } = result as Record<string, unknown>;
  return typeof latitude === "number" &&
    typeof longitude === "number" &&
    Number.isFinite(latitude + longitude)
    ? { lat: latitude, lng: longitude }
    : null;
}

export async function lookupUkPostcode(postcode: string | null | undefined): Promise<LatLng | null> {
  const code = String(postcode ?? "")
    .replace(/\s+/g, "")
    .toUpperCase();
  if (code === "") return null;
  try {
    return positionOf(await resultOf("/postcodes/" + encodeURIComponent(code)));
  } catch {
    return null;
  }
}

const UK_POSTCODE = /[A-Z]{1,2}\d[A-Z\d]?\s*\d[A-Z]{2}/i;

/** The first UK postcode in the text, upper case with its blanks collapsed to one. */
export function extractUkPostcode(text: string | null | undefined): string | null {
  const match = UK_POSTCODE.exec(String(text ?? ""));
  return match ? match[0].replace(/\s+/g, " ").toUpperCase() : null;
}

/** The outward code: the postcode less its last three characters (short codes are whole). */
export function outwardCodeOf(postcode: string): string {
  const code = postcode.replace(/\s+/g, "").toUpperCase();
  return code.length <= 4 ? code : code.slice(0, -3);
}

export interface RestaurantCoordsQuery {
  postcode?: string | null;
  address?: string | null;
  coords?: unknown;
  preferFresh?: boolean;
}

/** The postcode's position (else the address's postcode); else the stored one unless a fresh one is wanted. */
export async function resolveRestaurantCoords(query: RestaurantCoordsQuery): Promise<LatLng | null> {
  const postcode = String(query.postcode ?? "").trim() || extractUkPostcode(query.address);
  if (postcode) {
    const found = await lookupUkPostcode(postcode);
    if (found) return found;
  }
  if (query.preferFresh || !isUsableCoords(query.coords)) return null;
  return { lat: query.coords.lat, lng: query.coords.lng };
}

export interface OutcodeSuggestion {
  outcode: string;
  distanceMiles: number;
}

export const OUTCODE_SAMPLE_LIMIT = 18;
const RING_STEP_MILES = 1.2;

/** The sample points: the centre, then rings every 1.2 miles; only the first 18. */
export function outcodeSamplePoints(centre: LatLng, radiusMiles: number): LatLng[] {
  const points: LatLng[] = [centre];
  for (let r = RING_STEP_MILES; r <= radiusMiles + 0.01; r += RING_STEP_MILES) {
    const count = Math.max(6, Math.ceil((2 * Math.PI * r) / RING_STEP_MILES));
    for (let i = 0; i < count; i++) points.push(destinationPoint(centre, r, (360 * i) / count));
  }
  return points.slice(0, OUTCODE_SAMPLE_LIMIT);
}

export function clampOutcodeRadius(radiusMiles: unknown): number {
  const r = typeof radiusMiles === "number" && Number.isFinite(radiusMiles) ? radiusMiles : 3;
  return Math.min(15, Math.max(0.5, r));
}

const round2 = (n: number) => Math.round((n + Number.EPSILON) * 100) / 100;

async function outcodesNear(point: LatLng): Promise<string[]> {
  try {
    const result = await resultOf(
      "/postcodes?lon=" +
        encodeURIComponent(point.lng) +
        "&lat=" +
        encodeURIComponent(point.lat) +
        "&radius=2000&limit=100",
    );
    if (!Array.isArray(result)) return [];
    return result
      .map((entry) => (entry as { postcode?: unknown } | null)?.postcode)
      .filter((code): code is string => typeof code === "string" && code.trim() !== "")
      .map(outwardCodeOf);
  } catch {
    return [];
  }
}

async function outcodeCentre(outcode: string): Promise<LatLng | null> {
  try {
    return positionOf(await resultOf("/outcodes/" + encodeURIComponent(outcode)));
  } catch {
    return null;
  }
}

/** The outward codes whose centroid lies within the radius (plus a quarter mile), nearest first. */
export async function suggestUkOutcodesInRadius(
  centre: LatLng,
  radiusMiles?: number | null,
): Promise<OutcodeSuggestion[]> {
  const radius = clampOutcodeRadius(radiusMiles);
  const codes = new Set<string>();
  for (const list of await Promise.all(outcodeSamplePoints(centre, radius).map(outcodesNear))) {
    for (const code of list) codes.add(code);
  }
  const found = await Promise.all(
    [...codes].map(async (outcode) => {
      const at = await outcodeCentre(outcode);
      return at ? { outcode, distanceMiles: calculateDistance(centre, at) } : null;
    }),
  );
  return found
    .filter((s): s is OutcodeSuggestion => s !== null && s.distanceMiles <= radius + 0.25)
    .map((s) => ({ outcode: s.outcode, distanceMiles: round2(s.distanceMiles) }))
    .sort((a, b) => a.distanceMiles - b.distanceMiles || a.outcode.localeCompare(b.outcode));
}
