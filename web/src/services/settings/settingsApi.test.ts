// @vitest-environment node
import { afterEach, describe, expect, it } from "vitest";
import { setTransportForTests } from "../../clients/cloud/backendRequest";
import type { TransportRequest } from "../../clients/cloud/transport";
import { settingsApi } from "./settingsApi";

const TENANT = "tenant 1/a";

/** Answers every request with one status and body text, and records the requests. */
function answer(status: number, text: string) {
  const requests: TransportRequest[] = [];
  setTransportForTests(async (request) => {
    requests.push(request);
    return { status, statusText: "", text };
  });
  return requests;
}

afterEach(() => setTransportForTests(null));

describe("settingsApi", () => {
  it("sends the partial record without undefined keys, on the tenant's path", async () => {
    const requests = answer(200, JSON.stringify({ vatRate: 5 }));
    expect(await settingsApi.updateSettings(TENANT, { vatRate: 5, receiptHeader: undefined })).toEqual({
      vatRate: 5,
    });
    expect(requests[0]).toMatchObject({ method: "PUT", body: { vatRate: 5 } });
    expect(requests[0].url).toMatch(/\/settings\?tenantId=tenant%201%2Fa$/);
    expect(requests[0].headers["X-Tenant-Id"]).toBe(TENANT);
  });

  it.each([
    [200, { ok: true }, { ok: true, message: "Stripe connection OK." }],
    [200, { message: "Account acct_1 reachable." }, { ok: true, message: "Account acct_1 reachable." }],
    [200, { ok: false, error: "Invalid API key." }, { ok: false, message: "Invalid API key." }],
    [502, { error: "Stripe is unreachable." }, { ok: false, message: "Stripe is unreachable." }],
  ])("the connection test answering %i %j gives %j", async (status, body, result) => {
    const requests = answer(status, JSON.stringify(body));
    expect(await settingsApi.testOnlinePaymentsConnection(TENANT)).toEqual(result);
    expect(requests[0]).toMatchObject({ method: "POST", body: {} });
    expect(requests[0].url).toContain("/settings/online-payments/test?tenantId=");
  });

  it("asks for outcodes with the radius and the coordinates when given", async () => {
    const outcodes = [{ outcode: "N1", distanceMiles: 0.8 }];
    const requests = answer(200, JSON.stringify({ outcodes }));
    expect(await settingsApi.suggestedDeliveryOutcodes(TENANT, 3, { lat: 51.5, lng: -0.1 })).toEqual({
      outcodes,
    });
    await settingsApi.suggestedDeliveryOutcodes(TENANT);
    expect(requests[0].url).toMatch(
      /suggested-delivery-outcodes\?tenantId=[^&]+&radiusMiles=3&lat=51.5&lng=-0.1$/,
    );
    expect(requests[1].url).toMatch(/suggested-delivery-outcodes\?tenantId=[^&]+$/);
  });
});
