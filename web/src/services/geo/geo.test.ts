// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  calculateDistance,
  calculateEstimatedDeliveryTime,
  calculateOrderDistance,
  clampOutcodeRadius,
  extractUkPostcode,
  formatEstimatedDeliveryTime,
  geocodeAddress,
  outcodeSamplePoints,
  outwardCodeOf,
  resolveRestaurantCoords,
  suggestUkOutcodesInRadius,
} from ".";

const BRISTOL = { lat: 51.4496, lng: -2.5944 };

function answer(status: number, body: unknown, statusText = "") {
  return new Response(JSON.stringify(body), { status, statusText });
}

describe("delivery estimates", () => {
  it.each([
    [3, "car", 20],
    [3, "bike", 30],
    [3, undefined, 30],
    [3, "scooter", 20],
    [0, "car", 0],
    [-1, "bike", 0],
  ])("%s mi by %s is %s min", (miles, vehicle, minutes) => {
    expect(calculateEstimatedDeliveryTime(miles, vehicle)).toBe(minutes);
  });

  it.each([
    [0, "Calculating..."],
    [20, "20 min"],
    [59.4, "59 min"],
    [60, "1 hour"],
    [65, "1 hour 5 min"],
    [125, "2 hours 5 min"],
    [180, "3 hours"],
  ])("%s minutes read %s", (minutes, text) => {
    expect(formatEstimatedDeliveryTime(minutes)).toBe(text);
  });

  it("measures great-circle miles", () => {
    // Bristol Temple Meads to Clifton suspension bridge, about 2.1 miles.
    expect(calculateDistance({ lat: 51.4491, lng: -2.5813 }, { lat: 51.4549, lng: -2.6276 })).toBeCloseTo(
      2.03,
      1,
    );
    expect(calculateDistance(BRISTOL, BRISTOL)).toBe(0);
  });
});

describe("UK postcodes in text", () => {
  it.each([
    ["Flat 2, 10 Downing St, London sw1a 1aa", "SW1A 1AA", "SW1A"],
    ["4 Quay Road, Bristol BS1   5AB", "BS1 5AB", "BS1"],
    ["M11AE", "M11AE", "M1"],
    ["no postcode here", null, null],
  ])("%s", (text, postcode, outward) => {
    expect(extractUkPostcode(text)).toBe(postcode);
    if (postcode) expect(outwardCodeOf(postcode)).toBe(outward);
  });
});

describe("services", () => {
  const fetchMock = vi.fn<typeof fetch>();
  beforeEach(() => {
    vi.useFakeTimers();
    fetchMock.mockReset();
    vi.stubGlobal("fetch", fetchMock);
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  async function settled<T>(promise: Promise<T>): Promise<T> {
    await vi.runAllTimersAsync();
    return promise;
  }

  it.each<[string, () => Promise<Response>, unknown]>([
    [
      "a hit",
      async () => answer(200, [{ lat: "51.45", lon: "-2.59" }]),
      { coordinates: { lat: 51.45, lng: -2.59 } },
    ],
    ["no result", async () => answer(200, []), { coordinates: null, error: "Address not found" }],
    [
      "a failed answer",
      async () => answer(500, { error: "x" }, "Internal Server Error"),
      { coordinates: null, error: "Geocoding failed: Internal Server Error" },
    ],
    [
      "a 429 answer",
      async () => answer(429, {}, "Too Many Requests"),
      { coordinates: null, error: "Rate limit or network error" },
    ],
    [
      "a refused stream",
      async () => {
        throw new TypeError("net::ERR_HTTP2_SERVER_REFUSED_STREAM");
      },
      { coordinates: null, error: "Rate limit or network error" },
    ],
    [
      "another thrown error",
      async () => {
        throw new Error("socket hang up");
      },
      { coordinates: null, error: "socket hang up" },
    ],
  ])("geocodes %s", async (_name, reply, expected) => {
    fetchMock.mockImplementation(reply);
    expect(await settled(geocodeAddress("4 Quay Road, Bristol & Co"))).toEqual(expected);
    const url = String(fetchMock.mock.calls[0][0]);
    expect(url).toContain(
      "?q=4%20Quay%20Road%2C%20Bristol%20%26%20Co&format=json&limit=1&countrycodes=gb&addressdetails=1",
    );
  });

  it("waits 1.1 s before each search and never asks for an empty address", async () => {
    expect(await geocodeAddress("  ")).toEqual({ coordinates: null, error: "Empty address" });
    fetchMock.mockImplementation(async () => answer(200, []));
    const pending = geocodeAddress("BS1 4QA");
    await vi.advanceTimersByTimeAsync(1099);
    expect(fetchMock).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    await pending;
    expect(fetchMock).toHaveBeenCalledTimes(1);
  });

  it("measures an order, and answers nothing without error under a rate limit", async () => {
    fetchMock.mockImplementation(async () => answer(200, [{ lat: 51.4496, lon: -2.5944 }]));
    const measured = await settled(
      calculateOrderDistance("12 Harbour Street", "", { lat: 51.4545, lng: -2.5879 }),
    );
    expect(measured.distance).toBeCloseTo(0.44, 1);
    expect(fetchMock).toHaveBeenCalledTimes(1);

    fetchMock.mockImplementation(async () => answer(429, {}));
    expect(await settled(calculateOrderDistance("12 Harbour Street", "4 Quay Road"))).toEqual({
      distance: null,
      restaurantCoords: null,
      customerCoords: null,
    });
    expect(await calculateOrderDistance("", "", BRISTOL)).toMatchObject({ error: "Missing coordinates" });
  });

  it("resolves the restaurant from its postcode, else from stored coordinates unless fresh ones are wanted", async () => {
    fetchMock.mockImplementation(async (url) =>
      String(url).endsWith("/postcodes/BS14QA")
        ? answer(200, { result: { latitude: 51.4496, longitude: -2.5944 } })
        : answer(404, { error: "Postcode not found" }),
    );
    expect(await resolveRestaurantCoords({ address: "12 Harbour Street, Bristol bs1 4qa" })).toEqual(BRISTOL);
    const stored = { lat: 51.5, lng: -2.6 };
    expect(await resolveRestaurantCoords({ postcode: "ZZ9 9ZZ", coords: stored })).toEqual(stored);
    expect(
      await resolveRestaurantCoords({ postcode: "ZZ9 9ZZ", coords: stored, preferFresh: true }),
    ).toBeNull();
    expect(await resolveRestaurantCoords({ coords: { lat: 0, lng: 0 } })).toBeNull();
  });

  it.each([
    [undefined, 3],
    [0.1, 0.5],
    [40, 15],
    [7, 7],
  ])("clamps the radius %s to %s miles", (given, radius) => {
    expect(clampOutcodeRadius(given)).toBe(radius);
  });

  it("samples at most 18 points and answers the outward codes within the radius, nearest first", async () => {
    expect(outcodeSamplePoints(BRISTOL, 3)).toHaveLength(18);
    expect(outcodeSamplePoints(BRISTOL, 0.5)).toEqual([BRISTOL]);
    const centroids: Record<string, [number, number]> = {
      BS1: [51.4545, -2.5879],
      BS2: [51.4608, -2.5778],
      BS8: [51.4577, -2.6137],
      BS3: [51.4383, -2.6022],
      BS20: [51.4798, -2.7541], // about 7 miles out
    };
    fetchMock.mockImplementation(async (url) => {
      const path = new URL(String(url)).pathname;
      if (path.endsWith("/postcodes")) {
        return answer(200, {
          result: [
            { postcode: "BS1 4QA" },
            { postcode: "bs2 0aa" },
            { postcode: "BS8 1TH" },
            { postcode: "BS3 1AA" },
            { postcode: "BS20 7AA" },
          ],
        });
      }
      const code = path.split("/").pop() ?? "";
      const at = centroids[code];
      return at ? answer(200, { result: { latitude: at[0], longitude: at[1] } }) : answer(404, {});
    });
    const found = await suggestUkOutcodesInRadius(BRISTOL, 3);
    expect(found.map((s) => s.outcode)).toEqual(["BS1", "BS3", "BS8", "BS2"]);
    expect(found[0].distanceMiles).toBe(
      Math.round(calculateDistance(BRISTOL, { lat: 51.4545, lng: -2.5879 }) * 100) / 100,
    );
    const reverse = fetchMock.mock.calls.map((c) => String(c[0])).filter((u) => u.includes("/postcodes?"));
    expect(reverse).toHaveLength(18);
    expect(reverse[0]).toContain("radius=2000&limit=100");
  });
});
