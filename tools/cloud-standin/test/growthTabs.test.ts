// The growth tabs' calls: customers built from the demo orders' phones, their
// permissions and segment rules, and the marketing campaigns and automations.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { after, before, describe, it } from "node:test";
import { startStandin, type Standin } from "../src/server.js";
import type { Fixture } from "../src/state.js";

const fixture = JSON.parse(readFileSync(new URL("../fixtures/demo-restaurant.json", import.meta.url), "utf8")) as Fixture;
const T = "?tenantId=" + fixture.tenant.id;
let standin: Standin;
let token = "";

before(async () => {
  standin = await startStandin({ port: 0, fixture, control: true });
  token = (await call("/api/auth/staff-login", { method: "POST", body: { email: "manager@demo.test", password: "demo-manager" } })).body.token;
});
after(() => standin.close());

async function call(path: string, init: { method?: string; body?: unknown } = {}) {
  const response = await fetch(standin.url + path, {
    method: init.method ?? "GET",
    headers: { "Content-Type": "application/json", ...(token ? { Authorization: "Bearer " + token } : {}) },
    body: init.body === undefined ? undefined : JSON.stringify(init.body),
  });
  const text = await response.text();
  const type = response.headers.get("content-type") ?? "";
  return { status: response.status, type, body: text && type.includes("json") ? JSON.parse(text) : text };
}

describe("growth customers", () => {
  it("lists the demo's customers by phone, with segments, filters and pages", async () => {
    const all = (await call("/api/growth/customers" + T + "&page=1&pageSize=25")).body;
    const names = all.items.map((c: { displayName: string }) => c.displayName);
    assert.ok(names.includes("Ada Byron") && names.includes("Sam Okafor"));
    assert.equal(all.total, all.items.length);
    const ada = all.items.find((c: { displayName: string }) => c.displayName === "Ada Byron");
    assert.equal(ada.valueSegment, "vip");
    assert.equal(ada.totalOrders, 12); // the cancelled one is not counted
    const lost = (await call("/api/growth/customers" + T + "&activityStatus=lost")).body;
    assert.deepEqual(lost.items.map((c: { displayName: string }) => c.displayName), ["Sam Okafor"]);
    const search = (await call("/api/growth/customers" + T + "&q=ADA%40example")).body;
    assert.equal(search.total, 1);
    const second = (await call("/api/growth/customers" + T + "&page=2&pageSize=4&sort=name")).body;
    assert.equal(second.items.length, 4);
    const summary = (await call("/api/growth/customers/summary" + T)).body;
    assert.equal(summary.counts.totalCustomers, all.total);
    assert.equal(summary.processing.caughtUp, true);
  });

  it("pages a customer's orders newest first, cancelled ones marked as not counted", async () => {
    const detail = (await call("/api/growth/customers/cus-01174960701" + T)).body;
    assert.equal(detail.recentOrders.items.length, 10);
    assert.equal(detail.recentOrders.total, 13);
    assert.equal(detail.cancelledOrders, 1);
    const page2 = (await call("/api/growth/customers/cus-01174960701/orders" + T + "&page=2&pageSize=10")).body;
    assert.equal(page2.items.length, 3);
    assert.equal((await call("/api/growth/customers/nobody" + T)).status, 404);
  });

  it("records a permission with evidence and refuses what only the guest may change", async () => {
    const base = "/api/growth/customers/cus-01174960701/consents/";
    assert.deepEqual((await call(base + "sms" + T, { method: "PUT", body: { status: "granted", evidence: "Asked at the till" } })).body, {
      error: "consent_customer_opt_out",
    });
    assert.equal((await call(base + "push" + T, { method: "PUT", body: { status: "granted" } })).body.error, "consent_push_managed_by_app");
    const grace = "/api/growth/customers/cus-01174960703/consents/";
    assert.equal((await call(grace + "email" + T, { method: "PUT", body: { status: "granted", evidence: "ok" } })).body.error, "consent_evidence_required");
    const saved = (await call(grace + "email" + T, { method: "PUT", body: { status: "granted", evidence: "Signed the form" } })).body;
    assert.deepEqual(saved.current.email, { status: "granted", source: "staff", actorType: "manager" });
    assert.equal(saved.events[0].evidence, "Signed the form");
  });

  it("saves segment rules, which then place the customers", async () => {
    const before = (await call("/api/growth/customer-segments" + T)).body;
    assert.equal(before.isDefault, true);
    const settings = { ...before.settings, vipMinOrders: 50 };
    const saved = (await call("/api/growth/customer-segments/settings" + T, { method: "PUT", body: settings })).body;
    assert.equal(saved.isDefault, false);
    const vips = (await call("/api/growth/customers" + T + "&valueSegment=vip")).body;
    assert.equal(vips.total, 0);
    await call("/api/growth/customer-segments/settings" + T, { method: "PUT", body: before.defaults });
  });
});

describe("growth marketing", () => {
  const M = "/api/growth/marketing";

  it("answers the dashboard, triggers, offers and lists of the demo", async () => {
    const dashboard = (await call(M + "/dashboard" + T + "&days=30")).body;
    assert.equal(dashboard.periodDays, 30);
    assert.equal(dashboard.activeAutomations, 1);
    assert.deepEqual(
      dashboard.channels.map((c: { channel: string; available: boolean }) => [c.channel, c.available]),
      [["email", true], ["push", true], ["sms", false]],
    );
    assert.equal((await call(M + "/triggers" + T)).body.length, 5);
    assert.equal((await call(M + "/offers" + T)).body.length, 3);
    const campaigns = (await call(M + "/campaigns" + T)).body.items;
    assert.deepEqual(campaigns.map((c: { status: string }) => c.status), ["draft", "queued"]);
    assert.equal((await call(M + "/automations" + T)).body.items.length, 1);
  });

  it("refuses with the cloud's codes and launches, cancels and turns off", async () => {
    const campaign = { name: "Test", audience: { kind: "segment" }, channel: "email", offerKind: "none", offerId: null, subject: "Hi", body: "Hello", ctaLabel: null, scheduledAt: null };
    assert.equal((await call(M + "/campaigns" + T, { method: "POST", body: campaign })).body.error, "audience_empty_segment");
    assert.equal((await call(M + "/campaigns" + T, { method: "POST", body: { ...campaign, audience: { kind: "all" }, channel: "sms" } })).body.error, "channel_unavailable");
    const past = new Date(Date.now() - 60_000).toISOString();
    assert.equal((await call(M + "/campaigns" + T, { method: "POST", body: { ...campaign, audience: { kind: "all" }, scheduledAt: past } })).body.error, "invalid_schedule");
    const made = await call(M + "/campaigns" + T, { method: "POST", body: { ...campaign, audience: { kind: "all" } } });
    assert.equal(made.status, 201);
    assert.equal((await call(M + "/campaigns/" + made.body.id + "/launch" + T, { method: "POST", body: {} })).body.status, "queued");
    assert.equal((await call(M + "/campaigns/" + made.body.id + "/cancel" + T, { method: "POST", body: {} })).body.status, "cancelled");
    assert.equal((await call(M + "/settings" + T, { method: "PUT", body: { frequencyCapMessages: 51, frequencyCapDays: 7 } })).body.error, "invalid_frequency_cap_messages");

    const [auto] = (await call(M + "/automations" + T)).body.items;
    const { id, messages: _m, attributedOrders: _o, attributedRevenue: _r, ...fields } = auto;
    assert.equal((await call(M + "/automations/" + id + T, { method: "PUT", body: { ...fields, triggerParams: { inactiveDays: 3 } } })).body.error, "invalid_inactive_days");
    const off = (await call(M + "/automations/" + id + T, { method: "PUT", body: { ...fields, enabled: false } })).body;
    assert.equal(off.enabled, false);
    assert.equal((await call(M + "/dashboard" + T)).body.activeAutomations, 0);
  });
});

describe("loopback QR image service", () => {
  it("answers a PNG of the asked size for a link, and 400 without one", async () => {
    const answer = await fetch(standin.url + "/qr/v1/create-qr-code/?size=280x280&data=" + encodeURIComponent("https://a.example/menu?table=1"));
    assert.equal(answer.status, 200);
    assert.equal(answer.headers.get("content-type"), "image/png");
    const bytes = Buffer.from(await answer.arrayBuffer());
    assert.deepEqual([...bytes.subarray(1, 4)].map((b) => String.fromCharCode(b)).join(""), "PNG");
    assert.equal(bytes.readUInt32BE(16), 280);
    assert.equal((await fetch(standin.url + "/qr/v1/create-qr-code/?size=280x280")).status, 400);
  });
});
