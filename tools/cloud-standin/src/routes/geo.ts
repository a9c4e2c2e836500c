// Loopback copies of the outside map services the online orders and the
// settings screen use: the address search, the UK postcode service and a
// tile server. They answer from the fixture's postcodes; a test makes the
// search answer 429 through the fault switch ({"path": "/geo/search", "status": 429}).
import { rgbPng } from "../png.js";
import type { Json, StandinState } from "../state.js";
import { ok, type Reply, type Route } from "./route.js";

const GEO = "/geo";
const POSTCODE = /[A-Z]{1,2}\d[A-Z\d]?\s*\d[A-Z]{2}/i;

const squash = (code: string) => code.replace(/\s+/g, "").toUpperCase();
const outwardOf = (code: string) => (squash(code).length <= 4 ? squash(code) : squash(code).slice(0, -3));

function milesBetween(a: [number, number], b: [number, number]): number {
  const rad = (d: number) => (d * Math.PI) / 180;
  const h =
    Math.sin(rad(b[0] - a[0]) / 2) ** 2 +
    Math.cos(rad(a[0])) * Math.cos(rad(b[0])) * Math.sin(rad(b[1] - a[1]) / 2) ** 2;
  return 2 * 3959 * Math.asin(Math.sqrt(h));
}

function known(state: StandinState, code: string): [string, [number, number]] | undefined {
  return Object.entries(state.geoPostcodes).find(([postcode]) => squash(postcode) === squash(code));
}

const notFound = (error: string): Reply => ({ status: 404, body: { status: 404, error } });

// One 256-pixel tile for every address: a pale ground with a faint grid.
let tile: Buffer | null = null;
function tilePng(): Buffer {
  tile ??= rgbPng(256, 256, (x, y) => (x % 64 === 0 || y % 64 === 0 ? [214, 219, 223] : [242, 239, 233]));
  return tile;
}

export const geoRoutes: Route[] = [
  // The address search: an address with a known postcode, or one the orders carry.
  {
    method: "GET",
    access: "public",
    path: GEO + "/search",
    handle: ({ state, url }) => {
      const query = url.searchParams.get("q") ?? "";
      const code = POSTCODE.exec(query)?.[0];
      const hit = code ? known(state, code) : undefined;
      if (!hit) return ok([]);
      const [postcode, [lat, lng]] = hit;
      return ok([{ lat: String(lat), lon: String(lng), display_name: query, address: { postcode } }]);
    },
  },
  {
    method: "GET",
    access: "public",
    path: /^\/geo\/postcodes\/([^/]+)$/,
    handle: ({ state, params }) => {
      const hit = known(state, params[0]);
      if (!hit) return notFound("Postcode not found");
      const [postcode, [latitude, longitude]] = hit;
      return ok({ status: 200, result: { postcode, latitude, longitude, outcode: outwardOf(postcode) } });
    },
  },
  // Reverse: the known postcodes within `radius` metres of lat/lon, nearest first.
  {
    method: "GET",
    access: "public",
    path: GEO + "/postcodes",
    handle: ({ state, url }) => {
      const at: [number, number] = [Number(url.searchParams.get("lat")), Number(url.searchParams.get("lon"))];
      if (!Number.isFinite(at[0]) || !Number.isFinite(at[1]))
        return { status: 400, body: { status: 400, error: "Invalid longitude/latitude submitted" } };
      const radiusMetres = Math.min(Number(url.searchParams.get("radius") ?? "100") || 100, 2000);
      const limit = Math.min(Number(url.searchParams.get("limit") ?? "10") || 10, 100);
      const near = Object.entries(state.geoPostcodes)
        .map(([postcode, position]) => ({ postcode, distance: milesBetween(at, position) * 1609.34 }))
        .filter((p) => p.distance <= radiusMetres)
        .sort((a, b) => a.distance - b.distance)
        .slice(0, limit);
      return ok({ status: 200, result: near.length > 0 ? (near as unknown as Json) : null });
    },
  },
  // An outward code's centroid: the middle of its known postcodes.
  {
    method: "GET",
    access: "public",
    path: /^\/geo\/outcodes\/([^/]+)$/,
    handle: ({ state, params }) => {
      const outcode = squash(params[0]);
      const members = Object.entries(state.geoPostcodes).filter(([postcode]) => outwardOf(postcode) === outcode);
      if (members.length === 0) return notFound("Outcode not found");
      const mean = (i: 0 | 1) => members.reduce((sum, [, p]) => sum + p[i], 0) / members.length;
      return ok({ status: 200, result: { outcode, latitude: mean(0), longitude: mean(1) } });
    },
  },
  {
    method: "GET",
    access: "public",
    path: /^\/geo\/tiles\/\d+\/\d+\/\d+\.png$/,
    handle: () => ({ status: 200, raw: { type: "image/png", bytes: tilePng() } }),
  },
];
