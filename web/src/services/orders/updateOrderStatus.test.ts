// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { setTransportForTests } from "../../clients/cloud/backendRequest";
import type { TransportRequest } from "../../clients/cloud/transport";
import { updateOrderStatus } from "./updateOrderStatus";

let requests: TransportRequest[];
let status: number;

beforeEach(() => {
  requests = [];
  status = 200;
  setTransportForTests(async (request) => {
    requests.push(request);
    return { status, statusText: status === 200 ? "OK" : "Bad Gateway", text: "{}" };
  });
});
afterEach(() => setTransportForTests(null));

describe("updateOrderStatus", () => {
  it.each([
    ["a local order sends nothing", "temp_1", {}, null],
    ["the status alone", "o1", {}, { status: "ready" }],
    [
      "the payment and courier fields, nothing else",
      "o1",
      {
        payment_method: "card",
        payment_received: true,
        payment_completed_at: "2026-12-15T10:00:00Z",
        driver_id: "d1",
        driver_name: "Sam",
        estimated_delivery_time: 20,
        payment_legs: [{ method: "cash", amount: 5 }],
        notes: "dropped",
        total: 99,
      },
      {
        status: "ready",
        paymentMethod: "card",
        paymentReceived: true,
        paymentCompletedAt: "2026-12-15T10:00:00Z",
        driverId: "d1",
        driverName: "Sam",
        estimatedDeliveryTime: 20,
        paymentLegs: [{ method: "cash", amount: 5 }],
      },
    ],
    [
      "coordinates from customer_coordinates",
      "o1",
      { customer_coordinates: { lat: 51.45, lng: -2.59 } },
      { status: "ready", customerLat: 51.45, customerLng: -2.59 },
    ],
    [
      "explicit coordinates first",
      "o1",
      { customer_lat: 1, customer_lng: 2, customer_coordinates: { lat: 3, lng: 4 } },
      { status: "ready", customerLat: 1, customerLng: 2 },
    ],
  ])("%s", async (_, id, extra, body) => {
    expect(await updateOrderStatus("t1", id, "ready", extra)).toBe(true);
    if (body === null) {
      expect(requests).toHaveLength(0);
      return;
    }
    expect(requests).toHaveLength(1);
    expect(requests[0].method).toBe("PATCH");
    expect(new URL(requests[0].url).pathname).toBe("/api/orders/" + id + "/status");
    expect(requests[0].body).toEqual(body);
  });

  it("answers false on a failure instead of throwing", async () => {
    status = 502;
    await expect(updateOrderStatus("t1", "o1", "ready")).resolves.toBe(false);
  });
});
