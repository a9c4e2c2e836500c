// @vitest-environment node
import { afterEach, describe, expect, it } from "vitest";
import { setTransportForTests, type RequestOptions } from "../../../clients/cloud/backendRequest";
import type { TransportRequest } from "../../../clients/cloud/transport";
import {
  defaultDeliverooSiteId,
  deliverooMenuWebhookUrl,
  isPlatformReady,
  jetConnectWebhookUrl,
  PLATFORMS,
  PUBLIC_WEBHOOK_BASE,
  webhookUrl,
  withDefaultSiteId,
} from "./integrationSettings";
import { integrationsService } from "./integrationsService";

/** The site id worked out with exact big-integer arithmetic, as a cross-check of the 32-bit code. */
function expectedSiteId(tenantId: string): string {
  let h = 0n;
  for (const ch of tenantId) h = (31n * h + BigInt(ch.charCodeAt(0))) % 2n ** 32n;
  return String(10000n + (h % 90000n));
}

describe("default Deliveroo site id", () => {
  it.each(["3f6c1a52-8f1e-4c3b-9a57-2d1e6b0c9a10", "", "a", "tenant-ÿ-long-" + "x".repeat(80)])(
    "%j gives the formula's five digits, every time",
    (tenantId) => {
      const id = defaultDeliverooSiteId(tenantId);
      expect(id).toBe(expectedSiteId(tenantId));
      expect(id).toMatch(/^\d{5}$/);
      expect(defaultDeliverooSiteId(tenantId)).toBe(id);
    },
  );

  it("fills only a missing id and keeps the other settings", () => {
    const filled = withDefaultSiteId({ deliveroo: { enabled: true, apiKey: "k" } }, "t1");
    expect(filled.deliveroo).toEqual({ enabled: true, apiKey: "k", siteLocationId: expectedSiteId("t1") });
    expect(withDefaultSiteId({ deliveroo: { siteLocationId: "48213" } }, "t1").deliveroo).toEqual({
      siteLocationId: "48213",
    });
  });
});

describe("webhook addresses", () => {
  it.each([
    ["http://localhost:5000/", PUBLIC_WEBHOOK_BASE],
    ["http://127.0.0.1:5000/api/webhooks", PUBLIC_WEBHOOK_BASE],
    ["https://dev-api.corvella.app/hooks", PUBLIC_WEBHOOK_BASE],
    ["", PUBLIC_WEBHOOK_BASE],
    ["https://hooks.example.com/base//", "https://hooks.example.com/base"],
  ])("base %j → %j", (answered, base) => {
    expect(webhookUrl(answered, "uberEats", "t")).toBe(base + "/uber-eats");
  });

  it("puts the encoded tenant only on the per-tenant platforms", () => {
    const base = "https://h.example/w/";
    const tenant = "a b/c";
    expect(webhookUrl(base, "deliveroo", tenant)).toBe("https://h.example/w/deliveroo");
    expect(deliverooMenuWebhookUrl(base)).toBe("https://h.example/w/deliveroo-menu");
    expect(webhookUrl(base, "wooCommerce", tenant)).toBe("https://h.example/w/woocommerce/a%20b%2Fc");
    expect(jetConnectWebhookUrl(base, tenant, "driver-status")).toBe(
      "https://h.example/w/just-eat/a%20b%2Fc/driver-status",
    );
  });
});

describe("ready rules", () => {
  const platform = (key: string) => PLATFORMS.find((p) => p.key === key)!;
  it.each([
    ["uberEats", { enabled: true, apiKey: "k", apiSecret: "s" }, true],
    ["uberEats", { enabled: true, apiKey: "k", apiSecret: " " }, false],
    ["uberEats", { enabled: false, apiKey: "k", apiSecret: "s" }, false],
    ["deliveroo", { enabled: true, siteLocationId: "48213" }, true],
    ["justEat", { enabled: true, restaurantId: "r" }, false],
    ["wooCommerce", { enabled: true, storeUrl: "u", apiKey: "k", apiSecret: "s" }, true],
  ])("%s %j → %s", (key, settings, ready) => {
    expect(isPlatformReady(platform(key), settings)).toBe(ready);
  });

  it("has 15 fields, 7 of them secret", () => {
    const fields = PLATFORMS.flatMap((p) => p.fields);
    expect([fields.length, fields.filter((f) => f.secret).length]).toEqual([15, 7]);
  });
});

describe("integrationsService wire forms", () => {
  let seen: TransportRequest[] = [];
  afterEach(() => {
    setTransportForTests(null);
    seen = [];
  });
  function answering(text: string) {
    setTransportForTests(async (request) => {
      seen.push(request);
      return { status: 200, statusText: "OK", text };
    });
  }

  it.each([
    [
      "activate with a store",
      () => integrationsService.uberEatsActivateStore("t", "store-1"),
      { storeId: "store-1" },
    ],
    ["activate without one", () => integrationsService.uberEatsActivateStore("t"), {}],
    ["online", () => integrationsService.uberEatsSetStoreStatus("t", true), { online: true }],
    ["offline", () => integrationsService.uberEatsSetStoreStatus("t", false), { online: false }],
  ])("%s sends the object's JSON text, encoded once more", async (_, run, inner) => {
    answering('{"success":true}');
    await run();
    const body = seen[0].body as RequestOptions["body"];
    expect(typeof body).toBe("string");
    expect(JSON.parse(body as string)).toEqual(inner);
  });

  it.each([
    ["****abcd", "sandbox", "?tenantId=t&env=sandbox"],
    ["  ", undefined, "?tenantId=t"],
    ["id&x=1", undefined, "?tenantId=t&clientId=id%26x%3D1"],
  ])("OAuth start with client id %j and env %j asks %s", async (clientId, env, query) => {
    answering('{"authorizeUrl":"https://a.example/x","env":"sandbox","clientIdSuffix":"abcd"}');
    await integrationsService.uberEatsOAuthStart("t", clientId, env);
    expect(seen[0].url.endsWith("/integrations/uber-eats/oauth/start" + query)).toBe(true);
  });

  it("a save without integrations in the answer keeps those sent", async () => {
    answering("{}");
    const sent = { deliveroo: { enabled: true } };
    expect(await integrationsService.save("t", sent)).toEqual({
      tenantId: "t",
      integrations: sent,
      webhookBaseUrl: "",
    });
  });
});
