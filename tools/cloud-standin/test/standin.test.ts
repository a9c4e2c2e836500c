import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { after, before, describe, it, mock } from "node:test";
import { WebSocket } from "ws";
import { startStandin, type Standin } from "../src/server.js";
import { businessDayStart, StandinState, type Fixture } from "../src/state.js";

const fixture = JSON.parse(readFileSync(new URL("../fixtures/demo-restaurant.json", import.meta.url), "utf8")) as Fixture;
let standin: Standin;

before(async () => {
  standin = await startStandin({ port: 0, fixture, control: true });
});
after(() => standin.close());

async function call(path: string, init: { method?: string; token?: string; body?: unknown; headers?: Record<string, string> } = {}) {
  const response = await fetch(standin.url + path, {
    method: init.method ?? "GET",
    headers: {
      "Content-Type": "application/json",
      ...(init.token ? { Authorization: "Bearer " + init.token } : {}),
      ...init.headers,
    },
    body: init.body === undefined ? undefined : JSON.stringify(init.body),
  });
  const text = await response.text();
  return { status: response.status, body: text ? JSON.parse(text) : undefined };
}

async function signIn(email = "manager@demo.test", password = "demo-manager") {
  const { status, body } = await call("/api/auth/staff-login", { method: "POST", body: { email, password, tenantId: null, clientProduct: "full" } });
  assert.equal(status, 200);
  return body as { token: string; refreshToken: string; tenantId: string; staff: { role: string } };
}

describe("sign-in and tokens", () => {
  it("signs every role in and refuses a wrong password", async () => {
    const roles = [];
    for (const staff of fixture.staff) roles.push((await signIn(staff.email, staff.password)).staff.role);
    // The demo has three couriers, all of the Delivery role.
    assert.deepEqual([...new Set(roles)], ["Manager", "Cashier", "Waiter", "Chef", "Delivery", "CustomerDisplay", "Kiosk"]);
    const refused = await call("/api/auth/staff-login", { method: "POST", body: { email: "manager@demo.test", password: "x" } });
    assert.deepEqual(refused, { status: 401, body: { error: "Invalid email or password" } });
  });

  it("answers 401 for an expired token until the refresh token gives a new one", async () => {
    const session = await signIn();
    assert.equal((await call("/api/tenants/session", { token: session.token })).status, 200);
    await call("/__standin/expire-access-tokens", { method: "POST" });
    assert.deepEqual(await call("/api/menu/version", { token: session.token }), { status: 401, body: { error: "Token expired" } });
    const refreshed = await call("/api/auth/refresh", { method: "POST", body: { refreshToken: session.refreshToken } });
    assert.equal(refreshed.status, 200);
    assert.deepEqual(await call("/api/menu/version", { token: refreshed.body.token }), { status: 200, body: { menuVersion: 1 } });
    assert.equal((await call("/api/auth/refresh", { method: "POST", body: { refreshToken: "nope" } })).status, 401);
  });

  it("revoking sessions leaves no refresh", async () => {
    const session = await signIn();
    await call("/__standin/revoke-sessions", { method: "POST" });
    assert.equal((await call("/api/tenants/session", { token: session.token })).status, 401);
    assert.equal((await call("/api/auth/refresh", { method: "POST", body: { refreshToken: session.refreshToken } })).status, 401);
  });

  it("records the fleet's register and heartbeat calls and the tenant session requests", async () => {
    const { token } = await signIn();
    const before = (await call("/__standin/calls")).body;
    await call("/api/tenants/session", { token });
    await call("/api/device/fleet/register", { method: "POST", token, body: { deviceId: "dev-12345678" } });
    const beat = await call("/api/device/fleet/heartbeat", { method: "POST", token, body: { deviceId: "dev-12345678" } });
    assert.deepEqual(beat, { status: 200, body: { commands: [] } });
    assert.equal((await call("/api/device/fleet/heartbeat", { method: "POST", body: {} })).status, 401);
    const after = (await call("/__standin/calls")).body;
    assert.equal(after.tenantSessions - before.tenantSessions, 1);
    assert.equal(after.fleetRegistrations - before.fleetRegistrations, 1);
    assert.equal(after.fleetHeartbeats - before.fleetHeartbeats, 1);
    assert.equal(after.lastHeartbeat.deviceId, "dev-12345678");
  });

  it("hands queued fleet commands to the next heartbeat only, and keeps care calls for tests", async () => {
    const { token } = await signIn();
    await call("/__standin/fleet-commands", { method: "POST", body: { commands: [{ id: "c1", commandType: "RUN_PERF_TEST" }] } });
    const first = await call("/api/device/fleet/heartbeat", { method: "POST", token, body: {} });
    const second = await call("/api/device/fleet/heartbeat", { method: "POST", token, body: {} });
    assert.deepEqual(first.body.commands, [{ id: "c1", commandType: "RUN_PERF_TEST" }]);
    assert.deepEqual(second.body.commands, []);
    assert.equal((await call("/api/health")).status, 200);
    assert.equal((await call("/api/telemetry/event", { method: "POST", token, body: { action: "login" } })).status, 204);
    assert.equal((await call("/api/errors", { method: "POST", token, body: { error: "x" } })).status, 201);
    const contact = { name: "Ana", email: "ana@demo.test", phone: "", subject: "desktop-support:technical", message: "hi" };
    assert.equal((await call("/api/orchestrator/contact", { method: "POST", body: contact })).status, 200);
    assert.equal((await call("/api/orchestrator/contact", { method: "POST", body: { ...contact, email: "ana" } })).status, 400);
    assert.deepEqual((await call("/api/ai-support/status", { token })).body, { enabled: true });
    const chat = await call("/api/ai-support/chat", { method: "POST", token, body: { message: "printer?" } });
    assert.equal(typeof chat.body.reply, "string");
    const care = (await call("/__standin/care")).body;
    assert.equal(care.contacts.at(-1).email, "ana@demo.test");
    assert.equal(care.events.at(-1).action, "login");
  });

  it("refuses another tenant", async () => {
    const { token } = await signIn();
    const other = await call("/api/orders?tenantId=someone-else", { token });
    assert.equal(other.status, 403);
  });
});

describe("orders", () => {
  it("finds the business day's start from the daily reset in the restaurant's zone", () => {
    const at = (iso: string) => Date.parse(iso);
    const london = (resetTime: string, resetOffset: number, enabled = true) => ({
      timezone: "Europe/London",
      dailyReset: { enabled, resetTime, resetOffset },
    });
    const cases: [string, ReturnType<typeof london>, string, number][] = [
      ["after the reset", london("03:00", 30), "2026-12-17T03:40:00Z", at("2026-12-17T03:30:00Z")],
      ["before the reset: the day began yesterday", london("03:00", 30), "2026-12-17T03:10:00Z", at("2026-12-16T03:30:00Z")],
      ["summer time", london("03:00", 30), "2026-07-01T02:40:00Z", at("2026-07-01T02:30:00Z")],
      ["the offset wraps past midnight", london("23:00", 120), "2026-12-17T00:30:00Z", at("2026-12-16T01:00:00Z")],
      ["no reset", london("03:00", 30, false), "2026-12-17T03:40:00Z", -Infinity],
    ];
    for (const [name, settings, now, start] of cases) assert.equal(businessDayStart(settings, at(now)), start, name);
  });

  it("keeps today's fixture orders in the business day that began just before the start", () => {
    const reset = Date.parse("2026-12-17T03:30:00Z"); // the demo's 03:00 plus 30 minutes, London in winter
    mock.timers.enable({ apis: ["Date"], now: reset + 5 * 60000 });
    try {
      const state = new StandinState(fixture, 3600_000);
      const today = state.orders.filter((o) => String(o.id).startsWith("ord-demo-") || String(o.id).startsWith("ord-online-"));
      assert.ok(today.length > 5);
      for (const o of today) assert.ok(Date.parse(String(o.createdAt)) >= reset, o.id + " " + o.createdAt);
      // Squeezed into the five minutes, they keep the fixture's order, none sharing a time.
      const minutesAgo = new Map(
        [...(fixture.orders ?? []), ...(fixture.onlineOrders ?? [])].map((o) => [String(o.id), Number(o.minutesAgo)]),
      );
      const byTime = [...today].sort((a, b) => Date.parse(String(b.createdAt)) - Date.parse(String(a.createdAt)));
      const byFixture = [...today].sort((a, b) => minutesAgo.get(String(a.id))! - minutesAgo.get(String(b.id))!);
      assert.deepEqual(byTime.map((o) => o.id), byFixture.map((o) => o.id));
      assert.equal(new Set(today.map((o) => o.createdAt)).size, today.length);
      const past = state.orders.filter((o) => Date.parse(String(o.createdAt)) < reset);
      assert.ok(past.length > 0, "the past weeks' orders keep their days");
    } finally {
      mock.timers.reset();
    }
  });

  it("starts with today's open fixture orders, stamped before the start, and can refuse status changes", async () => {
    const { token, tenantId } = await signIn("chef@demo.test", "demo-chef");
    const list = (await call("/api/orders?tenantId=" + tenantId + "&limit=200", { token })).body as { id: string; status: string; createdAt: string; source: string }[];
    const demo = list.filter((o) => o.id.startsWith("ord-demo-"));
    assert.deepEqual(new Set(demo.map((o) => o.status)), new Set(["Pending", "Preparing", "Ready"]));
    assert.deepEqual(new Set(demo.map((o) => o.source)), new Set(["pos", "kiosk", "online"]));
    for (const o of demo) assert.ok(Date.now() - Date.parse(o.createdAt) < 60 * 60000 && Date.parse(o.createdAt) < Date.now());

    await call("/__standin/faults", { method: "POST", body: { method: "PATCH", path: "/api/orders/*/status" } });
    const refused = await call("/api/orders/ord-demo-1/status?tenantId=" + tenantId, { method: "PATCH", token, body: { status: "Preparing" } });
    assert.equal(refused.status, 503);
    assert.equal((await call("/api/orders/ord-demo-1", { token })).status, 200);
    await call("/__standin/faults", { method: "DELETE" });
    const accepted = await call("/api/orders/ord-demo-1/status?tenantId=" + tenantId, { method: "PATCH", token, body: { status: "Pending" } });
    assert.equal(accepted.status, 200);
  });

  it("creates one order per idempotency key, priced from the menu and its campaigns", async () => {
    const { token, tenantId } = await signIn();
    const body = { orderType: "dine_in", items: [{ productId: "prd-margherita", quantity: 2 }, { productId: "prd-cola", quantity: 1 }] };
    const headers = { "Idempotency-Key": "local-1", "X-Tenant-Id": tenantId };
    const first = await call("/api/orders?tenantId=" + tenantId, { method: "POST", token, body, headers });
    const second = await call("/api/orders?tenantId=" + tenantId, { method: "POST", token, body, headers });
    assert.equal(first.status, 201);
    assert.equal(second.status, 200);
    assert.equal(second.body.id, first.body.id);
    // 2 × 9.50 + 1.80, less the fixture's 10 % pizza campaign on the till.
    assert.equal(first.body.totalAmount, 18.9);
    assert.equal(first.body.clientOrderId, "local-1");
    const list = await call("/api/orders?tenantId=" + tenantId + "&limit=50", { token });
    assert.equal(list.body.filter((o: { clientOrderId: string }) => o.clientOrderId === "local-1").length, 1);

    const patched = await call("/api/orders/" + first.body.id + "/status?tenantId=" + tenantId, { method: "PATCH", token, body: { status: "Preparing" } });
    assert.equal(patched.body.status, "Preparing");
    assert.equal((await call("/api/orders/" + first.body.id, { token })).body.status, "Preparing");
  });

  it("pages by cursor", async () => {
    const { token } = await signIn();
    for (const key of ["p1", "p2", "p3"]) {
      await call("/api/orders", { method: "POST", token, body: { items: [] }, headers: { "Idempotency-Key": key } });
    }
    const first = await call("/api/orders?limit=2&paged=1", { token });
    assert.equal(first.body.items.length, 2);
    assert.ok(first.body.nextCursor);
    const next = await call("/api/orders?limit=2&paged=1&cursor=" + encodeURIComponent(first.body.nextCursor), { token });
    const ids = [...first.body.items, ...next.body.items].map((o: { id: string }) => o.id);
    assert.equal(new Set(ids).size, ids.length);
  });

  it("pages one status on after the cursor's order has left that status", async () => {
    const { token } = await signIn();
    for (const key of ["s1", "s2", "s3"]) {
      await call("/api/orders", { method: "POST", token, body: { items: [] }, headers: { "Idempotency-Key": key } });
    }
    const all = (await call("/api/orders?status=pending&limit=500", { token })).body as { id: string }[];
    const first = await call("/api/orders?status=pending&limit=2&paged=1", { token });
    const last = first.body.items[1] as { id: string };
    await call("/api/orders/" + last.id + "/status", { method: "PATCH", token, body: { status: "Preparing" } });
    const next = await call("/api/orders?status=pending&limit=500&paged=1&cursor=" + encodeURIComponent(first.body.nextCursor), { token });
    assert.deepEqual(
      next.body.items.map((o: { id: string }) => o.id),
      all.slice(2).map((o) => o.id),
    );
  });

  it("keeps paid past orders of the last weeks and the exclusion range relative to the start", async () => {
    const { token, tenantId } = await signIn();
    const list = (await call("/api/orders?tenantId=" + tenantId + "&limit=200", { token })).body as Record<string, unknown>[];
    const past = list.filter((o) => String(o.id).startsWith("ord-past-"));
    const daysAgo = (o: Record<string, unknown>) => (Date.now() - Date.parse(String(o.createdAt))) / 86_400_000;
    assert.ok(past.length >= 8 && past.every((o) => o.paymentReceived === true && daysAgo(o) > 1));
    assert.ok(past.some((o) => daysAgo(o) > 21));
    assert.deepEqual(new Set(past.map((o) => o.paymentMethod)), new Set(["cash", "card"]));
    assert.ok(past.some((o) => o.refundStatus === "refunded" && o.status === "Cancelled"));
    const settings = (await call("/api/settings?tenantId=" + tenantId, { token })).body as { growthStatsExclude?: { from: string; to: string } };
    assert.match(settings.growthStatsExclude?.from ?? "", /^\d{4}-\d{2}-\d{2}$/);
  });

  it("records a refund no larger than what is left, cancelling the order", async () => {
    const { token, tenantId } = await signIn();
    const path = "/api/orders/ord-past-3/refund?tenantId=" + tenantId;
    const order = (await call("/api/orders/ord-past-3", { token })).body as { total: number };
    const tooMuch = await call(path, { method: "POST", token, body: { amount: order.total + 0.01, method: "cash", cancelOrder: true } });
    assert.equal(tooMuch.status, 400);
    const refund = await call(path, { method: "POST", token, body: { amount: 2, reason: "Cold", method: "cash", cancelOrder: true } });
    assert.equal(refund.status, 200);
    assert.deepEqual(
      { orderCancelled: refund.body.orderCancelled, refundedAmount: refund.body.refundedAmount, refundStatus: refund.body.refundStatus },
      { orderCancelled: true, refundedAmount: 2, refundStatus: "partially_refunded" },
    );
    const after = (await call("/api/orders/ord-past-3", { token })).body as Record<string, unknown>;
    assert.deepEqual([after.status, after.refundedAmount, after.refundReason], ["Cancelled", 2, "Cold"]);
    assert.equal((await call("/api/orders/nope/refund", { method: "POST", token, body: { amount: 1 } })).status, 404);
  });

  it("takes the host outbox's deliveries", async () => {
    const posted = await call("/api/t1/restaurants/r1/orders", { method: "POST", body: { id: "local" } });
    assert.equal(posted.status, 201);
    const outbox = await call("/__standin/host-outbox");
    assert.deepEqual(outbox.body.at(-1), { type: "orders", tenant: "t1", restaurant: "r1", body: { id: "local" } });
  });

  it("keeps one host outbox delivery per idempotency key", async () => {
    const before = (await call("/__standin/host-outbox")).body.length;
    const post = (path: string, key: string, id: string) =>
      call(path, { method: "POST", headers: { "Idempotency-Key": key }, body: { client_order_id: id } });
    // The worker's post, then the same post again after its answer was lost.
    assert.equal((await post("/api/t1/restaurants/r1/orders", "local-7", "local-7")).status, 201);
    assert.equal((await post("/api/t1/restaurants/r1/orders", "local-7", "local-7")).status, 200);
    // Another key, and the same key for another kind or restaurant, are other deliveries.
    assert.equal((await post("/api/t1/restaurants/r1/orders", "local-8", "local-8")).status, 201);
    assert.equal((await post("/api/t1/restaurants/r1/reservations", "local-7", "res")).status, 201);
    assert.equal((await post("/api/t1/restaurants/r2/orders", "local-7", "local-7")).status, 201);
    const added = (await call("/__standin/host-outbox")).body.slice(before) as { restaurant: string; body: { client_order_id: string } }[];
    assert.deepEqual(
      added.map((d) => d.restaurant + ":" + d.body.client_order_id),
      ["r1:local-7", "r1:local-8", "r1:res", "r2:local-7"],
    );
  });
});

describe("menu, settings and versions", () => {
  it("serves the menu with categories, extras and a meal deal", async () => {
    const { token } = await signIn();
    const products = (await call("/api/menu/products", { token })).body;
    const categories = (await call("/api/menu/categories", { token })).body;
    assert.ok(categories.length >= 3);
    assert.ok(products.some((p: { customization?: { addons?: unknown[] } }) => (p.customization?.addons ?? []).length > 0));
    assert.ok(products.some((p: { modifiers?: unknown[] }) => (p.modifiers ?? []).length > 0));
  });

  it("sends secrets only as [ENCRYPTED] and keeps them when [ENCRYPTED] comes back", async () => {
    const { token } = await signIn();
    const settings = (await call("/api/settings", { token })).body;
    assert.equal(settings.onlinePayments.stripeSecretKey, "[ENCRYPTED]");
    const saved = await call("/api/settings", { method: "PUT", token, body: { vatRate: 5, onlinePayments: { stripeSecretKey: "[ENCRYPTED]", enabled: true } } });
    assert.equal(saved.body.vatRate, 5);
    assert.equal(saved.body.onlinePayments.enabled, true);
    assert.equal(standin.state.settings.onlinePayments && (standin.state.settings.onlinePayments as Record<string, unknown>).stripeSecretKey, "sk_test_standin_only");
  });

  it("moves the menu version on every product, category and order write, not on campaign writes", async () => {
    const { token } = await signIn();
    const version = async () => (await call("/api/menu/version", { token })).body.menuVersion as number;
    let last = await version();
    const bumped = async () => {
      const now = await version();
      assert.ok(now > last, "the version moved on");
      last = now;
    };
    const product = await call("/api/menu/products", { method: "POST", token, body: { name: "Soup", price: 4 } });
    assert.equal(product.status, 201);
    await bumped();
    const id = product.body.id as string;
    assert.equal((await call("/api/menu/products/" + id, { method: "PUT", token, body: { price: 5 } })).body.price, 5);
    await bumped();
    const category = (await call("/api/menu/categories", { method: "POST", token, body: { name: "Soups" } })).body;
    await bumped();
    await call("/api/menu/order", { method: "PUT", token, body: { categories: [{ id: category.id, sortOrder: 7 }], products: [{ id, sortOrder: 3 }] } });
    await bumped();
    assert.equal(standin.state.products.find((p) => p.id === id)?.sortOrder, 3);
    assert.equal(standin.state.categories.find((c) => c.id === category.id)?.sortOrder, 7);
    assert.equal((await call("/api/menu/products/" + id, { method: "DELETE", token })).status, 200);
    await bumped();
    assert.deepEqual(await call("/api/menu/products/" + id, { method: "DELETE", token }), { status: 404, body: { error: "Product not found" } });
    assert.equal((await call("/api/menu/categories/" + category.id, { method: "DELETE", token })).status, 200);
    await bumped();

    const campaigns = (await call("/api/menu/campaigns", { token })).body as { startDate: string; endDate: string; enabled: boolean }[];
    const today = new Date().toISOString().slice(0, 10);
    assert.ok(campaigns.some((c) => c.enabled && c.startDate <= today && today <= c.endDate), "a campaign runs today");
    const campaign = (await call("/api/menu/campaigns", { method: "POST", token, body: { name: "Lunch" } })).body;
    await call("/api/menu/campaigns/" + campaign.id, { method: "PUT", token, body: { enabled: false } });
    await call("/api/menu/campaigns/" + campaign.id, { method: "DELETE", token });
    assert.equal(await version(), last);
  });

  it("serves the inventory, the staff without passwords and the two settings helpers", async () => {
    const { token } = await signIn();
    assert.ok((await call("/api/inventory", { token })).body.length >= 1);
    const staff = (await call("/api/staff", { token })).body as Record<string, unknown>[];
    assert.ok(staff.some((s) => s.role === "Delivery"));
    assert.ok(staff.every((s) => !("password" in s)));
    assert.deepEqual((await call("/api/settings/online-payments/test", { method: "POST", token, body: {} })).body, { ok: true, message: "Stripe connection OK." });
    await call("/__standin/online-payments-unconfigured", { method: "POST", body: { unconfigured: true } });
    assert.deepEqual((await call("/api/settings/online-payments/test", { method: "POST", token, body: {} })).body, { ok: false, error: "Stripe secret key is not configured." });
    await call("/__standin/online-payments-unconfigured", { method: "POST", body: { unconfigured: false } });
    assert.equal((await call("/api/settings/online-payments/test", { method: "POST", token, body: {} })).body.ok, true);
    const near = (await call("/api/settings/suggested-delivery-outcodes?radiusMiles=2", { token })).body.outcodes as { distanceMiles: number }[];
    assert.ok(near.length >= 1 && near.every((o) => o.distanceMiles <= 2));
  });

  it("logs requests for tests and fails a path on purpose", async () => {
    const { token } = await signIn();
    await call("/__standin/requests", { method: "DELETE" });
    await call("/__standin/faults", { method: "POST", body: { path: "/api/menu/version" } });
    assert.equal((await call("/api/menu/version?tenantId=t", { token })).status, 503);
    await call("/__standin/faults", { method: "DELETE" });
    assert.equal((await call("/api/menu/version", { token })).status, 200);
    const log = (await call("/__standin/requests?path=/api/menu/version")).body as { method: string; query: string }[];
    assert.deepEqual(log.map((r) => [r.method, r.query]), [["GET", "?tenantId=t"], ["GET", ""]]);
    assert.equal((await call("/__standin/calls")).body.requests, 2);
  });

  it("keeps inventory items with worked-out status, adjusts stock and lists its movements", async () => {
    const { token } = await signIn();
    const items = (await call("/api/inventory", { token })).body as Record<string, unknown>[];
    assert.equal(items.find((i) => i.id === "inv-mozzarella")?.status, "low_stock");
    const made = await call("/api/inventory", { method: "POST", token, body: { name: "Basil", quantity: 5, reorderLevel: 5, costPerUnit: 0.5, unit: "g", sku: "B" } });
    assert.equal(made.status, 201);
    assert.deepEqual([made.body.status, made.body.totalValue], ["low_stock", 2.5]);
    const id = made.body.id as string;
    assert.equal((await call("/api/inventory/" + id, { method: "PUT", token, body: { quantity: 9, name: null } })).body.status, "in_stock");
    const adjusted = await call("/api/inventory/" + id + "/adjust", { method: "POST", token, body: { type: "out", quantity: 3, reason: "Waste" } });
    assert.deepEqual([adjusted.body.name, adjusted.body.quantity], ["Basil", 6]);
    assert.equal((await call("/api/inventory/" + id + "/adjust", { method: "POST", token, body: { type: "in", quantity: 0, reason: "x" } })).status, 400);
    const moves = (await call("/api/inventory/movements?itemId=" + id, { token })).body as Record<string, unknown>[];
    assert.deepEqual(moves.map((m) => [m.type, m.quantity, m.reason, m.performedBy]), [["out", 3, "Waste", "Morgan Hale"]]);
    assert.ok(((await call("/api/inventory/movements", { token })).body as unknown[]).length > 1);
    await call("/__standin/faults", { method: "POST", body: { path: "/api/inventory/" + id, method: "DELETE", status: 500 } });
    assert.equal((await call("/api/inventory/" + id, { method: "DELETE", token })).status, 500);
    await call("/__standin/faults", { method: "DELETE" });
    assert.equal((await call("/api/inventory/" + id, { method: "DELETE", token })).status, 200);
    assert.equal((await call("/api/inventory/" + id, { method: "DELETE", token })).status, 404);
  });

  it("answers the latest version, 404 when there is none", async () => {
    assert.equal((await call("/api/versions/latest/windows")).body.version, "1.2.20");
    assert.deepEqual(await call("/api/versions/latest/beos"), { status: 404, body: { error: "No version found" } });
  });

  it("a test publishes and withdraws a platform's release", async () => {
    const release = { version: "9.0.0", releasedAt: "2026-12-01T09:00:00Z", downloadUrl: "http://127.0.0.1:5000/x", isMandatory: false };
    assert.equal((await call("/__standin/versions", { method: "POST", body: { platform: "plan9", release } })).status, 204);
    assert.deepEqual(await call("/api/versions/latest/plan9"), { status: 200, body: release });
    for (const refused of [{ release }, { platform: "plan9", release: { notes: "no version" } }, { platform: "plan9" }]) {
      assert.equal((await call("/__standin/versions", { method: "POST", body: refused })).status, 400, JSON.stringify(refused));
    }
    assert.equal((await call("/api/versions/latest/plan9")).status, 200, "a refused change keeps the release");
    await call("/__standin/versions", { method: "POST", body: { platform: "plan9", release: null } });
    assert.equal((await call("/api/versions/latest/plan9")).status, 404);
  });
});

describe("hub", () => {
  it("negotiates, shakes hands, joins the tenant and delivers OrderCreated", async () => {
    const { token, tenantId } = await signIn();
    const negotiated = await call("/hubs/orders/negotiate?negotiateVersion=1", { method: "POST", token });
    assert.equal(negotiated.body.availableTransports[0].transport, "WebSockets");
    const socket = new WebSocket(standin.url.replace("http", "ws") + "/hubs/orders?id=" + negotiated.body.connectionToken + "&access_token=" + token);
    const records: Record<string, unknown>[] = [];
    const waiters: Array<() => void> = [];
    socket.on("message", (data) => {
      for (const part of data.toString().split("\u001e")) if (part) records.push(JSON.parse(part));
      waiters.splice(0).forEach((w) => w());
    });
    const next = async (match: (r: Record<string, unknown>) => boolean) => {
      for (let i = 0; i < 50; i++) {
        const found = records.find(match);
        if (found) return found;
        await new Promise<void>((resolve) => {
          waiters.push(resolve);
          setTimeout(resolve, 100);
        });
      }
      throw new Error("no such hub message");
    };
    await new Promise((resolve) => socket.once("open", resolve));
    socket.send(JSON.stringify({ protocol: "json", version: 1 }) + "\u001e");
    await next((r) => Object.keys(r).length === 0);
    socket.send(JSON.stringify({ type: 1, invocationId: "0", target: "JoinTenant", arguments: [tenantId] }) + "\u001e");
    assert.deepEqual(await next((r) => r.type === 3), { type: 3, invocationId: "0", result: null });
    await call("/api/orders", { method: "POST", token, body: { items: [] }, headers: { "Idempotency-Key": "hub-1" } });
    const event = await next((r) => r.type === 1);
    assert.equal(event.target, "OrderCreated");
    socket.close();
  });

  it("refuses a connection without a negotiated id", async () => {
    const { token } = await signIn();
    const socket = new WebSocket(standin.url.replace("http", "ws") + "/hubs/orders?id=unknown&access_token=" + token);
    const status = await new Promise((resolve) => socket.once("unexpected-response", (_, response) => resolve(response.statusCode)));
    assert.equal(status, 401);
  });
});

describe("print pipeline routes", () => {
  it("issues visit tokens, late or refused when switched so", async () => {
    const { token, tenantId } = await signIn();
    const created = await call("/api/orders", { method: "POST", token, body: { items: [], source: "kiosk" } });
    const path = "/api/orders/" + created.body.id + "/visit-verification/issue?tenantId=" + tenantId;
    const issued = await call(path + "&rotate=false", { method: "POST", token, body: {} });
    assert.equal(issued.status, 200);
    assert.equal(issued.body.available, true);
    assert.equal(issued.body.rotated, false);
    assert.match(issued.body.qrPayload, /^https:\/\//);

    await call("/__standin/visit-verification", { method: "POST", body: { failWith: { status: 400, body: { error: "Visit verification is off" } } } });
    assert.deepEqual(await call(path, { method: "POST", token, body: {} }), { status: 400, body: { error: "Visit verification is off" } });
    await call("/__standin/visit-verification", { method: "POST", body: { delayMs: 300 } });
    const started = Date.now();
    assert.equal((await call(path, { method: "POST", token, body: {} })).status, 200);
    assert.ok(Date.now() - started >= 290);
    await call("/__standin/visit-verification", { method: "POST", body: {} });
  });

  it("replaces an order's lines and publishes it as edited", async () => {
    const { token } = await signIn();
    const created = await call("/api/orders", { method: "POST", token, body: { items: [] } });
    const published: { event: string; record: Record<string, unknown> }[] = [];
    const original = standin.hub.publish.bind(standin.hub);
    standin.hub.publish = (tenant, event, record) => {
      published.push({ event, record: record as Record<string, unknown> });
      original(tenant, event, record);
    };
    const productId = (fixture as unknown as { products: { id: string }[] }).products[0].id;
    const updated = await call("/api/orders/" + created.body.id + "/items", { method: "PUT", token, body: { items: [{ productId, quantity: 2 }] } });
    standin.hub.publish = original;
    assert.equal(updated.status, 200);
    assert.equal(updated.body.items.length, 1);
    assert.equal(updated.body.items[0].quantity, 2);
    assert.deepEqual(
      published.map((p) => [p.event, p.record.edited, p.record.orderId]),
      [["OrderStatusChanged", true, created.body.id]],
    );
  });
});

describe("tables and reservations", () => {
  it("creates, edits, sets the status of and deletes a table, each tenant its own", async () => {
    const { token, tenantId } = await signIn("cashier@demo.test", "demo-cashier");
    const q = "?tenantId=" + tenantId;
    const made = await call("/api/tables" + q, { method: "POST", token, body: { tableNumber: 6, name: "Bar", capacity: 2 } });
    assert.equal(made.status, 201);
    assert.equal((await call("/api/tables/" + made.body.id + q, { method: "PUT", token, body: { capacity: 3 } })).body.capacity, 3);
    const seated = await call("/api/tables/" + made.body.id + "/status" + q, { method: "PATCH", token, body: { status: "Occupied", occupiedSince: "2026-12-16T12:00:00Z" } });
    assert.deepEqual([seated.body.status, seated.body.occupiedSince, seated.body.name], ["Occupied", "2026-12-16T12:00:00Z", "Bar"]);
    assert.equal((await call("/api/tables/" + made.body.id + "/status" + q, { method: "PATCH", token, body: { status: "Gone" } })).status, 400);
    assert.equal((await call("/api/tables/" + made.body.id + q, { method: "DELETE", token })).status, 204);
    assert.equal((await call("/api/tables/" + made.body.id + q, { method: "DELETE", token })).status, 404);
    assert.equal((await call("/api/tables" + q, { token })).body.length, 5);

    const quay = await signIn("cashier@quay.test", "demo-quay");
    assert.notEqual(quay.tenantId, tenantId);
    assert.equal((await call("/api/tenants/session", { token: quay.token })).body.currentTenant.name, "Quayside Pop-up");
    assert.deepEqual((await call("/api/tables?tenantId=" + quay.tenantId, { token: quay.token })).body, []);
    assert.deepEqual((await call("/api/reservations?tenantId=" + quay.tenantId, { token: quay.token })).body, []);
  });

  it("fails a path only as often as asked", async () => {
    const { token, tenantId } = await signIn();
    await call("/__standin/faults", { method: "POST", body: { method: "GET", path: "/api/tables", times: 1 } });
    assert.equal((await call("/api/tables?tenantId=" + tenantId, { token })).status, 503);
    assert.equal((await call("/api/tables?tenantId=" + tenantId, { token })).status, 200);
  });

  it("stamps the fixture's reservations relative to the start and patches and deletes them", async () => {
    const { token, tenantId } = await signIn();
    const q = "?tenantId=" + tenantId;
    const list = (await call("/api/reservations" + q, { token })).body as { id: string; reservationDate: string; reservationTime: string }[];
    const first = list.find((r) => r.id === "res-demo-1")!;
    const start = new Date(first.reservationDate + "T" + first.reservationTime).getTime();
    assert.ok(Math.abs(start - (Date.now() + 40 * 60000)) < 2 * 60000, first.reservationDate + " " + first.reservationTime);
    const patched = await call("/api/reservations/res-demo-3" + q, { method: "PATCH", token, body: { status: "Cancelled" } });
    assert.deepEqual([patched.body.status, patched.body.customerName], ["Cancelled", "Noor Haddad"]);
    assert.equal((await call("/api/reservations/res-demo-3" + q, { method: "DELETE", token })).status, 204);
    assert.equal((await call("/api/reservations/res-demo-3" + q, { method: "PATCH", token, body: {} })).status, 404);
  });
});

describe("staff and shifts", () => {
  it("creates, updates (PUT, or only POST .../update while PUT and PATCH answer 405) and deletes staff", async () => {
    const { token } = await signIn();
    const made = await call("/api/staff", { method: "POST", token, body: { name: "Ivy Lane", email: "IVY@demo.test", password: "secret1", role: "Waiter", phone: "07700 900199", salary: 11 } });
    assert.equal(made.status, 201);
    const id = made.body.staff.id as string;
    assert.deepEqual([made.body.staff.email, made.body.staff.status, made.body.staff.permissions, "password" in made.body.staff], ["ivy@demo.test", "active", {}, false]);
    assert.equal((await call("/api/staff", { method: "POST", token, body: { name: "Again", email: "ivy@demo.test", password: "secret1" } })).status, 409);
    const cashier = await signIn("cashier@demo.test", "demo-cashier");
    assert.equal((await call("/api/staff/" + id, { method: "DELETE", token: cashier.token })).status, 403);

    // A new role without permissions takes that role's defaults.
    const put = await call("/api/staff/" + id, { method: "PUT", token, body: { role: "Cashier", isActive: false } });
    assert.deepEqual([put.body.role, put.body.status, put.body.permissions], ["Cashier", "inactive", { pos: true, tables: true }]);

    await call("/__standin/staff-update-post-only", { method: "POST", body: { on: true } });
    try {
      assert.equal((await call("/api/staff/" + id, { method: "PUT", token, body: { name: "Ivy" } })).status, 405);
      assert.equal((await call("/api/staff/" + id, { method: "PATCH", token, body: { name: "Ivy" } })).status, 405);
      assert.equal((await call("/api/staff/" + id + "/update", { method: "POST", token, body: { name: "Ivy L." } })).body.name, "Ivy L.");
      assert.equal((await call("/api/staff/nobody/update", { method: "POST", token, body: { name: "x" } })).status, 404);
    } finally {
      await call("/__standin/staff-update-post-only", { method: "POST", body: { on: false } });
    }
    assert.equal((await call("/api/staff/" + id, { method: "DELETE", token })).status, 200);
    assert.ok(!(await call("/api/staff", { token })).body.some((s: { id: string }) => s.id === id));
  });

  it("serves a day's shifts, with the overnight one lasting past midnight, and writes shifts", async () => {
    const { token } = await signIn();
    const day = new Date();
    const today = [day.getFullYear(), String(day.getMonth() + 1).padStart(2, "0"), String(day.getDate()).padStart(2, "0")].join("-");
    const shifts = (await call("/api/staff/shifts?date=" + today, { token })).body as Record<string, unknown>[];
    assert.ok(shifts.length >= 2 && shifts.every((s) => s.date === today));
    assert.ok(shifts.some((s) => s.status === "in_progress"));
    assert.equal(shifts.find((s) => s.endTime === "02:00")?.durationHours, 8);

    const made = await call("/api/staff/shifts", { method: "POST", token, body: { staffId: "st-waiter", date: "2030-01-02", startTime: "09:00", endTime: "17:30" } });
    assert.deepEqual([made.status, made.body.status, made.body.staffName, made.body.durationHours], [201, "scheduled", "Wren Patel", 8.5]);
    const patched = await call("/api/staff/shifts/" + made.body.id, { method: "PATCH", token, body: { status: "in_progress" } });
    assert.deepEqual([patched.body.status, patched.body.startTime], ["in_progress", "09:00"]);
    assert.equal((await call("/api/staff/shifts/" + made.body.id, { method: "PATCH", token, body: { startTime: "9am" } })).status, 400);
    assert.equal((await call("/api/staff/shifts/" + made.body.id, { method: "DELETE", token })).status, 204);
    assert.deepEqual((await call("/api/staff/shifts?date=2030-01-02", { token })).body, []);
  });
});

describe("head offices", () => {
  const HQ = "9d4a2f7e-5b1c-4e8a-a3f6-1c7b0e2d4a90";
  const CLIFTON = "5e8b1c3a-2d7f-4a96-b0e4-7f3c9a1d6b22";
  const QUAYSIDE = "c3f7a9e1-8b2d-4c5a-9e6f-2a4b8d0c1e33";
  const asTenant = (id: string) => ({ "X-Tenant-Id": id });

  it("answers the head office with its branches, and each branch's own orders and summary", async () => {
    const { token, tenantId } = await signIn("hq@demo.test", "demo-hq");
    assert.equal(tenantId, HQ);
    const session = await call("/api/tenants/session", { token, headers: asTenant(HQ) });
    assert.equal(session.body.isHeadquarters, true);
    assert.equal(session.body.headquartersTenantId, HQ);
    assert.deepEqual(session.body.tenantNames, { [HQ]: "Harbour Group", [CLIFTON]: "Clifton Kitchen", [QUAYSIDE]: "Quayside Kitchen" });

    const orders = await call("/api/orders?tenantId=" + CLIFTON, { token, headers: asTenant(CLIFTON) });
    assert.ok(orders.body.length > 0 && orders.body.every((o: { tenantId: string }) => o.tenantId === CLIFTON));
    const from = new Date(Date.now() - 24 * 3600_000).toISOString();
    const to = new Date(Date.now() + 60_000).toISOString();
    const summary = await call(`/api/analytics/summary?tenantId=${CLIFTON}&from=${from}&to=${to}`, { token, headers: asTenant(CLIFTON) });
    const counted = orders.body.filter((o: { createdAt: string; status: string }) => o.createdAt >= from && o.status !== "Cancelled");
    const revenue = counted.reduce((sum: number, o: { total: number }) => sum + o.total, 0);
    assert.equal(summary.body.orderCount, counted.length);
    assert.equal(summary.body.totalRevenue, Math.round(revenue * 100) / 100);
    assert.ok(summary.body.staffPerformance.some((s: { name: string }) => s.name === "Sam Lee"));
    assert.equal((await call("/api/analytics/summary?from=yesterday", { token, headers: asTenant(CLIFTON) })).status, 400);
    const today = await call("/api/staff/shifts?tenantId=" + CLIFTON, { token, headers: asTenant(CLIFTON) });
    assert.deepEqual(today.body.map((s: { staffName: string }) => s.staffName), ["Jamie Clarke", "Sam Lee"]);

    // The demo restaurant's manager is not let into the head office's branches.
    const demo = await signIn();
    assert.equal((await call("/api/orders?tenantId=" + CLIFTON, { token: demo.token, headers: asTenant(CLIFTON) })).status, 403);
    const own = await call("/api/tenants/session", { token: demo.token });
    assert.deepEqual([own.body.isHeadquarters, own.body.availableTenants.length], [false, 1]);
  });

  it("lists branch managers and lets only the head office switch their access", async () => {
    const { token } = await signIn("hq@demo.test", "demo-hq");
    const path = "/api/tenants/" + HQ + "/branch-access";
    const list = await call(path, { token, headers: asTenant(HQ) });
    assert.deepEqual(
      list.body.map((r: { name: string; homeName: string; canAccessHeadquarters: boolean }) => [r.name, r.homeName, r.canAccessHeadquarters]),
      [["Jamie Clarke", "Clifton Kitchen", false], ["Riley Evans", "Quayside Kitchen", true]],
    );
    const put = await call(path, { method: "PUT", token, headers: asTenant(HQ), body: { staffId: "st-clf-manager", canAccessHeadquarters: true } });
    assert.equal(put.status, 200);
    const jamie = await signIn("clifton@demo.test", "demo-clifton");
    const session = await call("/api/tenants/session", { token: jamie.token, headers: asTenant(CLIFTON) });
    assert.equal(session.body.headquartersTenantId, HQ);
    // A manager let in may look, not hand out access.
    const refused = await call(path, { method: "PUT", token: jamie.token, headers: asTenant(HQ), body: { staffId: "st-quy-manager", canAccessHeadquarters: false } });
    assert.equal(refused.status, 403);
    assert.equal((await call(path, { method: "PUT", token, headers: asTenant(HQ), body: { staffId: "st-clf-manager" } })).status, 400);
    await call(path, { method: "PUT", token, headers: asTenant(HQ), body: { staffId: "st-clf-manager", canAccessHeadquarters: false } });
  });

  it("answers a head office without branches with itself only", async () => {
    const { token, tenantId } = await signIn("solo@demo.test", "demo-solo");
    const session = await call("/api/tenants/session", { token, headers: asTenant(tenantId) });
    assert.deepEqual([session.body.isHeadquarters, session.body.headquartersTenantId, session.body.availableTenants.length], [true, tenantId, 1]);
  });
});

describe("map services", () => {
  it("finds an address by its postcode, looks postcodes up, around and by outward code", async () => {
    const found = await call("/geo/search?q=" + encodeURIComponent("8 Park Row, Bristol bs1 5lj") + "&format=json&limit=1");
    assert.deepEqual(found.body, [{ lat: "51.4563", lon: "-2.6006", display_name: "8 Park Row, Bristol bs1 5lj", address: { postcode: "BS1 5LJ" } }]);
    assert.deepEqual((await call("/geo/search?q=nowhere")).body, []);
    assert.equal((await call("/geo/postcodes/BS14QA")).body.result.latitude, 51.4496);
    assert.equal((await call("/geo/postcodes/ZZ99ZZ")).status, 404);
    const around = await call("/geo/postcodes?lon=-2.5944&lat=51.4496&radius=500&limit=100");
    assert.deepEqual(around.body.result.map((p: { postcode: string }) => p.postcode), ["BS1 4QA", "BS1 5AB"]);
    assert.equal((await call("/geo/outcodes/BS3")).body.result.outcode, "BS3");
  });

  it("answers one PNG for every tile, and 429 from the search when switched", async () => {
    const tile = await fetch(standin.url + "/geo/tiles/14/8070/5454.png");
    assert.equal(tile.headers.get("content-type"), "image/png");
    assert.deepEqual([...new Uint8Array(await tile.arrayBuffer()).slice(0, 4)], [0x89, 0x50, 0x4e, 0x47]);
    await call("/__standin/faults", { method: "POST", body: { path: "/geo/search", status: 429 } });
    assert.equal((await call("/geo/search?q=BS1%204QA")).status, 429);
    await call("/__standin/faults", { method: "DELETE" });
  });

  it("keeps the online orders' platform numbers, positions and couriers", async () => {
    const { token } = await signIn();
    const order = (await call("/api/orders/ord-online-4", { token })).body;
    assert.equal(order.orderNumber, "DR-77310");
    assert.equal(order.customerLat, 51.4418);
    assert.equal(order.total, order.totalAmount);
    assert.equal((await call("/api/orders/ord-online-6", { token })).body.driverId, "st-delivery");
  });
});

describe("the guest club", () => {
  it("sums the insight days of the period, keeps a promotion's saved form whole and guards the Vovarez writes", async () => {
    const { token, tenantId } = await signIn();
    const q = "?tenantId=" + tenantId;
    const week = (await call("/api/loyalty/insights/dashboard" + q + "&days=7", { token })).body;
    const days = (fixture.loyalty?.guests?.insightDays ?? []) as unknown as { profileViews: number; restaurantSaves: number; dishSaves: number }[];
    assert.equal(week.profileViews, days.reduce((sum, d) => sum + d.profileViews, 0));
    assert.equal(week.saves, days.reduce((sum, d) => sum + d.restaurantSaves + d.dishSaves, 0));

    const saved = (await call("/api/loyalty/promotions" + q, { method: "PUT", token, body: { id: "promo-double", title: "Double points", status: "published" } })).body.promotion;
    assert.equal(saved.ctaLabel, undefined, "a field left out of the saved form is cleared");
    assert.equal((await call("/api/loyalty/promotions/promo-spring/notify" + q, { method: "POST", token })).status, 400);
    assert.deepEqual((await call("/api/loyalty/promotions/promo-double/notify" + q, { method: "POST", token })).body, { queued: 0, audience: 3 });

    assert.equal((await call("/api/loyalty/gourmet/invitations/inv-elena/cancel" + q, { method: "POST", token })).body.invitation.status, "cancelled");
    assert.equal((await call("/api/loyalty/gourmet/invitations/inv-elena/cancel" + q, { method: "POST", token })).status, 400);
    const flag = { targetType: "review", targetId: "rev-marco", reason: "other", details: "restaurant_flag" };
    assert.equal((await call("/api/loyalty/moderation/flag" + q, { method: "POST", token, body: flag })).status, 200);
    assert.equal((await call("/api/loyalty/moderation/flag" + q, { method: "POST", token, body: { ...flag, targetId: "nope" } })).status, 404);
  });

  it("redeems points for a discount at the rule's rate and refuses no points", async () => {
    const { token, tenantId } = await signIn();
    const q = "?tenantId=" + tenantId;
    const body = { customerPhone: "07700 900123", pointsToUse: 100 };
    const before = (await call("/api/loyalty/customers/cust-ava" + q, { token })).body.loyaltyPoints as number;
    assert.deepEqual(
      (await call("/api/loyalty/redeem" + q, { method: "POST", token, body })).body,
      { redeemed: 100, pointsUsed: 100, discountAmount: 1, loyaltyPoints: before - 100 },
    );
    const none = await call("/api/loyalty/redeem" + q, { method: "POST", token, body: { ...body, pointsToUse: 0 } });
    assert.deepEqual([none.status, none.body.error], [400, "Enter the points to use"]);
  });
});

describe("growth", () => {
  it("computes the overview from the orders, with the commission of the fixture rate", async () => {
    const { token, tenantId } = await signIn();
    const overview = (await call("/api/growth/overview?tenantId=" + tenantId + "&preset=last_30_days", { token })).body;
    assert.ok(overview.orders.marketplace >= 2 && overview.orders.direct >= 1 && overview.orders.inStore >= 1);
    assert.ok(overview.orders.cancelled >= 1, "cancelled orders are counted apart");
    const uber = overview.commission.channels.find((c: { channel: string }) => c.channel === "uber_eats");
    assert.deepEqual([uber.status, uber.ratePercent, uber.estimatedCommission], ["configured", 30, Math.round(uber.sales * 30) / 100]);
    assert.ok(overview.commission.notConfiguredChannels.includes("deliveroo"));
    assert.ok(!overview.commission.notConfiguredChannels.includes("uber_eats"));
    const refused = await call("/api/growth/overview?tenantId=" + tenantId + "&preset=custom&from=2026-03-05&to=2026-03-01", { token });
    assert.equal(refused.status, 400);
  });

  it("sets, refuses and stops a platform rate, keeping the history", async () => {
    const { token, tenantId } = await signIn();
    const path = "/api/growth/commissions/deliveroo?tenantId=" + tenantId;
    assert.equal((await call(path, { method: "PUT", token, body: { ratePercent: 101, fixedFee: 0 } })).status, 400);
    const saved = await call(path, { method: "PUT", token, body: { ratePercent: 12.5, fixedFee: 0.5 } });
    assert.equal(saved.body.commission.ratePercent, 12.5);
    let rates = (await call("/api/growth/commissions?tenantId=" + tenantId, { token })).body;
    assert.equal(rates.channels.find((c: { channel: string }) => c.channel === "deliveroo").current.ratePercent, 12.5);
    await call(path, { method: "DELETE", token });
    rates = (await call("/api/growth/commissions?tenantId=" + tenantId, { token })).body;
    const history = rates.history.filter((h: { channel: string }) => h.channel === "deliveroo");
    const yesterday = new Date(Date.parse(rates.today + "T12:00:00Z") - 86400000).toISOString().slice(0, 10);
    assert.deepEqual(history.map((h: { effectiveTo: string | null }) => h.effectiveTo), [yesterday]);
    assert.equal(rates.channels.find((c: { channel: string }) => c.channel === "deliveroo").current, null);
  });
});

describe("QR payments", () => {
  it("gives a payment link for an unpaid order, and the payment site's mark makes the order paid", async () => {
    const { token, tenantId } = await signIn("cashier@demo.test", "demo-cashier");
    const productId = (fixture as unknown as { products: { id: string }[] }).products[0].id;
    const order = (await call("/api/orders?tenantId=" + tenantId, { method: "POST", token, body: { orderType: "takeaway", paymentMethod: "qr", items: [{ productId, quantity: 2 }] } })).body;
    const link = await call("/api/orders/" + order.id + "/payment-link?tenantId=" + tenantId, { method: "POST", token });
    assert.equal(link.status, 200);
    assert.deepEqual({ ...link.body, url: undefined }, { url: undefined, amount: order.total, currency: "GBP", orderId: order.id });
    assert.ok(link.body.url.startsWith("https://pay.corvella.test/o/" + order.id));
    assert.equal((await call("/api/orders/" + order.id + "?tenantId=" + tenantId, { token })).body.paymentReceived, false);

    assert.equal((await call("/__standin/orders/" + order.id + "/qr-paid", { method: "POST" })).status, 200);
    assert.equal((await call("/api/orders/" + order.id + "?tenantId=" + tenantId, { token })).body.paymentReceived, true);
    // A paid order gets no second link; unknown orders and an unsigned request get none at all.
    assert.equal((await call("/api/orders/" + order.id + "/payment-link?tenantId=" + tenantId, { method: "POST", token })).status, 409);
    assert.equal((await call("/api/orders/nope/payment-link?tenantId=" + tenantId, { method: "POST", token })).status, 404);
    assert.equal((await call("/api/orders/" + order.id + "/payment-link?tenantId=" + tenantId, { method: "POST" })).status, 401);
    assert.equal((await call("/__standin/orders/nope/qr-paid", { method: "POST" })).status, 404);
  });

  it("answers 404 while the switch says the server has no QR payments", async () => {
    const { token, tenantId } = await signIn("cashier@demo.test", "demo-cashier");
    const order = (await call("/api/orders?tenantId=" + tenantId, { method: "POST", token, body: { orderType: "takeaway", items: [] } })).body;
    const path = "/api/orders/" + order.id + "/payment-link?tenantId=" + tenantId;
    await call("/__standin/payment-link", { method: "POST", body: { available: false } });
    assert.equal((await call(path, { method: "POST", token })).status, 404);
    await call("/__standin/payment-link", { method: "POST", body: { available: true } });
    assert.equal((await call(path, { method: "POST", token })).status, 200);
  });
});

describe("group orders", () => {
  it("lists the open demo group, opens a new one, checks it out to the kitchen and refuses a second checkout", async () => {
    const { token, tenantId } = await signIn();
    const q = "?tenantId=" + tenantId;
    const open = (await call("/api/group-orders" + q + "&status=open", { token })).body as { code: string; members: unknown[] }[];
    assert.deepEqual(
      open.map((g) => [g.code, g.members.length]),
      [["HSK7QX", 2]],
    );
    assert.equal((await call("/api/group-orders/NOPE" + q, { token })).status, 404);
    assert.equal((await call("/api/group-orders" + q, { method: "POST", token, body: { hostName: "Ann" } })).status, 400);

    const made = await call("/api/group-orders" + q, { method: "POST", token, body: { hostName: "Ann", hostPhone: "0117 000", timeLimitMinutes: 45 } });
    assert.equal(made.status, 201);
    const minutes = (Date.parse(made.body.expiresAt) - Date.now()) / 60000;
    assert.ok(minutes > 44 && minutes <= 45);

    const checkout = await call("/api/group-orders/HSK7QX/checkout" + q, { method: "POST", token, body: { orderType: "takeaway", paymentMethod: "cash" } });
    assert.equal(checkout.status, 200);
    const order = (await call("/api/orders/" + checkout.body.id + q, { token })).body;
    // 9.50 + 11.00 + 2 × 3.50, priced from the menu.
    assert.equal(order.total, 27.5);
    assert.equal(order.orderType, "takeaway");
    assert.equal((await call("/api/group-orders/HSK7QX/checkout" + q, { method: "POST", token, body: {} })).status, 409);

    await call("/api/group-orders/" + made.body.code + "/close" + q, { method: "POST", token });
    assert.equal((await call("/api/group-orders/" + made.body.code + q, { token })).body.status, "closed");
  });
});

describe("integrations", () => {
  it("answers secrets masked, keeps a secret whose own mask comes back, and takes a new one", async () => {
    const { token, tenantId } = await signIn();
    const q = "?tenantId=" + tenantId;
    const loaded = (await call("/api/integrations" + q, { token })).body;
    assert.equal(loaded.webhookBaseUrl, "http://localhost:5000/api/webhooks/");
    assert.equal(loaded.integrations.uberEats.apiKey, "****abcd");
    assert.equal(loaded.integrations.deliveroo.siteLocationId, "48213");
    assert.ok(!JSON.stringify(loaded).includes("uber-secret-demo"));

    const sent = structuredClone(loaded.integrations);
    sent.deliveroo.apiSecret = "****0000"; // not its own mask: a new secret
    sent.uberEats.storeId = "store-typed";
    const saved = (await call("/api/integrations" + q, { method: "PUT", token, body: sent })).body;
    assert.equal(saved.integrations.uberEats.apiKey, "****abcd");
    assert.equal(saved.integrations.uberEats.storeId, "store-typed");
    assert.equal(saved.integrations.deliveroo.apiSecret, "****0000");
    const start = (await call("/api/integrations/uber-eats/oauth/start" + q, { token })).body;
    // The stored client id is used, not its mask.
    assert.match(start.authorizeUrl, /client_id=uber-client-demo-abcd&/);
    assert.equal(start.clientIdSuffix, "abcd");
  });

  it("records each action's body, reads a twice-encoded body and creates a simulated order", async () => {
    const { token, tenantId } = await signIn();
    const q = "?tenantId=" + tenantId;
    const before = ((await call("/__standin/integration-calls")).body as unknown[]).length;
    const activate = await call("/api/integrations/uber-eats/activate" + q, { method: "POST", token, body: JSON.stringify({ storeId: "store-9" }) });
    assert.deepEqual(activate.body, { success: true });
    const status = (await call("/api/integrations/uber-eats/store/status" + q, { token })).body;
    assert.match(status.body, /"store_id":"store-9"/);
    const test = (await call("/api/integrations/just_eat/test" + q, { method: "POST", token })).body;
    assert.equal(test.success, false);
    const simulated = (await call("/api/integrations/deliveroo/simulate-order" + q, { method: "POST", token })).body;
    const order = (await call("/api/orders/" + simulated.orderId + q, { token })).body;
    assert.equal(order.source, "deliveroo");
    const calls = ((await call("/__standin/integration-calls")).body as { path: string; body: unknown }[]).slice(before);
    assert.deepEqual(calls[0], { method: "POST", path: "/api/integrations/uber-eats/activate", body: '{"storeId":"store-9"}' });
    assert.deepEqual(
      calls.map((c) => c.path.replace("/api/integrations/", "")),
      ["uber-eats/activate", "uber-eats/store/status", "just_eat/test", "deliveroo/simulate-order"],
    );
  });
});

describe("website and brand", () => {
  it("moves a custom domain from pending to active only once the DNS is found, and refuses a bad host name", async () => {
    const { token, tenantId } = await signIn();
    const q = "?tenantId=" + tenantId;
    const site = (await call("/api/site" + q, { token })).body;
    assert.deepEqual([site.subdomainUrl, site.customDomainStatus, site.dns], ["https://harbour-street-kitchen.corvella.site", null, null]);
    assert.ok(site.embed.menuHtml.includes(site.embed.menuUrl.replace(/&/g, "&amp;")));
    assert.equal((await fetch(site.embed.menuUrl)).status, 200, "the embedded menu page loads");

    assert.equal((await call("/api/site/custom-domain" + q, { method: "POST", token, body: { hostname: "not a domain" } })).status, 400);
    const pending = (await call("/api/site/custom-domain" + q, { method: "POST", token, body: { hostname: "order.harbour.example" } })).body;
    assert.deepEqual([pending.customDomainStatus, pending.dns.type, pending.dns.name], ["pending_dns", "CNAME", "order.harbour.example"]);
    await call("/__standin/site-dns", { method: "POST", body: { ready: false } });
    assert.equal((await call("/api/site/verify-domain" + q, { method: "POST", token, body: {} })).body.customDomainStatus, "pending_dns");
    await call("/__standin/site-dns", { method: "POST", body: { ready: true } });
    assert.equal((await call("/api/site/verify-domain" + q, { method: "POST", token, body: {} })).body.customDomainStatus, "active");
    assert.equal((await call("/api/growth/brand" + q, { token })).body.siteUrl, "https://order.harbour.example");
  });

  it("approves and hides reviews, and answers 404 for an unknown one", async () => {
    const { token, tenantId } = await signIn();
    const q = "?tenantId=" + tenantId;
    const before = (await call("/api/website-reviews" + q, { token })).body as { id: string; status: string }[];
    assert.ok(before.some((r) => r.status === "pending") && before.some((r) => r.status === "approved"));
    const pending = before.find((r) => r.status === "pending")!;
    assert.equal((await call("/api/website-reviews/" + pending.id + "/approve" + q, { method: "POST", token, body: {} })).body.status, "approved");
    assert.equal((await call("/api/website-reviews/" + pending.id + "/reject" + q, { method: "POST", token, body: {} })).body.status, "rejected");
    assert.equal((await call("/api/website-reviews/nope/approve" + q, { method: "POST", token, body: {} })).status, 404);
  });

  it("saves the brand's colours and type style, refusing a colour that is not hex", async () => {
    const { token, tenantId } = await signIn();
    const path = "/api/growth/brand?tenantId=" + tenantId;
    assert.equal((await call(path, { method: "PUT", token, body: { primaryColor: "red" } })).status, 400);
    assert.equal((await call(path, { method: "PUT", token, body: { typography: "comic" } })).status, 400);
    const saved = (await call(path, { method: "PUT", token, body: { tagline: "By the water", primaryColor: "#112233", secondaryColor: "", accentColor: "#abc", typography: "display" } })).body;
    assert.deepEqual(
      [saved.name, saved.tagline, saved.primaryColor, saved.secondaryColor, saved.accentColor, saved.typography],
      ["Harbour Street Kitchen", "By the water", "#112233", "", "#abc", "display"],
    );
    const codes = (await call("/api/growth/direct/qr?tenantId=" + tenantId + "&days=30", { token })).body.assets as { isActive: boolean }[];
    assert.ok(codes.some((c) => c.isActive) && codes.some((c) => !c.isActive));
  });

  it("generates logos as PNG data URLs until the quota is used up", async () => {
    const { token, tenantId } = await signIn();
    const path = "/api/growth/brand/logo?tenantId=" + tenantId;
    const quota = (await call(path, { token })).body as { used: number; max: number };
    assert.deepEqual(quota, { used: 1, max: 5 });
    for (let used = quota.used + 1; used <= quota.max; used += 1) {
      const logo = (await call(path, { method: "POST", token, body: { name: "Harbour" } })).body;
      assert.equal(logo.used, used);
      const bytes = Buffer.from(logo.imageDataUrl.replace(/^data:image\/png;base64,/, ""), "base64");
      assert.deepEqual([...bytes.subarray(1, 4)], [0x50, 0x4e, 0x47]);
      assert.equal(bytes.readUInt32BE(16), 256, "256 pixels wide");
    }
    const refused = await call(path, { method: "POST", token, body: { name: "Harbour" } });
    assert.equal(refused.status, 429);
  });
});

describe("the back office's bad input", () => {
  const long = (n: number) => "x".repeat(n);
  const cases: [string, string, string, unknown, number, string][] = [
    ["an extra at -2", "POST", "/api/inventory", { name: "Dip", category: "Sauces", unit: "each", customizationPrice: -2, isCustomizable: true }, 400, "customizationPrice cannot be negative"],
    ["stock of -10", "PUT", "/api/inventory/inv-dough", { quantity: -10 }, 400, "quantity cannot be negative"],
    ["a cost of -2", "PUT", "/api/inventory/inv-dough", { costPerUnit: -2 }, 400, "costPerUnit cannot be negative"],
    ["2.5 pieces", "PUT", "/api/inventory/inv-dough", { quantity: 2.5 }, 400, "quantity must be a whole number for unit pieces"],
    ["a second Extra cheese among the toppings", "POST", "/api/inventory", { name: "extra cheese ", category: "Toppings", unit: "portion" }, 409, 'A stock item named "extra cheese" already exists'],
    ["a 3,000-character product name", "POST", "/api/menu/products", { name: long(3000), price: 5 }, 400, "name must be at most 120 characters"],
    ["a product extra at -2", "POST", "/api/menu/products", { name: "Dip pot", price: 1, customization: { addons: [{ id: "e", name: "Dip", price: -2 }] } }, 400, "extra prices cannot be negative"],
    ["a till question's option at -1", "PUT", "/api/menu/products/" + fixture.products[0].id, { modifiers: [{ id: "s", name: "Size", options: [{ id: "o", name: "Small", price: -1 }] }] }, 400, "extra prices cannot be negative"],
    ["a negative product price", "PUT", "/api/menu/products/" + fixture.products[0].id, { price: -1 }, 400, "price cannot be negative"],
    ["a second main category Sides", "POST", "/api/menu/categories", { name: "sides", parentCategoryId: null }, 409, 'A category named "sides" already exists'],
    ["Sides renamed to Mains", "PUT", "/api/menu/categories/cat-sides", { name: "Mains" }, 409, 'A category named "Mains" already exists'],
    ["a 501-character category description", "POST", "/api/menu/categories", { name: "Salads", description: long(501) }, 400, "description must be at most 500 characters"],
    ["a VAT rate of -5", "PUT", "/api/settings", { vatRate: -5 }, 400, "vatRate must be a number from 0 to 100"],
    ["a VAT rate of 101", "PUT", "/api/settings", { vatRate: 101 }, 400, "vatRate must be a number from 0 to 100"],
    ["a 5,000-character restaurant name", "PUT", "/api/settings", { restaurantName: long(5000) }, 400, "restaurantName must be at most 120 characters"],
    ["a 2,000-character staff name", "POST", "/api/staff", { name: long(2000), email: "long@demo.test", password: "secret1" }, 400, "name must be at most 120 characters"],
  ];
  for (const [what, method, path, body, status, error] of cases) {
    it("refuses " + what + " and keeps what is stored", async () => {
      const { token } = await signIn();
      const before = JSON.stringify([standin.state.inventory, standin.state.products, standin.state.categories, standin.state.settings, standin.state.staff]);
      assert.deepEqual(await call(path, { method, token, body }), { status, body: { error } });
      assert.equal(JSON.stringify([standin.state.inventory, standin.state.products, standin.state.categories, standin.state.settings, standin.state.staff]), before);
    });
  }

  it("takes what is within bounds: measured fractions, the same name elsewhere, the limits themselves", async () => {
    const { token } = await signIn();
    assert.equal((await call("/api/inventory/inv-mozzarella", { method: "PUT", token, body: { quantity: 2.5 } })).status, 200);
    await call("/api/inventory/inv-mozzarella", { method: "PUT", token, body: { quantity: 3 } });
    // Pizza sits under Mains; a main category of that name is another list.
    const pizza = await call("/api/menu/categories", { method: "POST", token, body: { name: "Pizza", parentCategoryId: null } });
    assert.equal(pizza.status, 201);
    await call("/api/menu/categories/" + pizza.body.id, { method: "DELETE", token });
    assert.equal((await call("/api/settings", { method: "PUT", token, body: { vatRate: 0, restaurantName: "Harbour Street Kitchen" } })).status, 200);
    const made = await call("/api/inventory", { method: "POST", token, body: { name: long(120), category: "Supplies", unit: "pieces", quantity: 0 } });
    assert.equal(made.status, 201);
    await call("/api/inventory/" + made.body.id, { method: "DELETE", token });
    await call("/api/settings", { method: "PUT", token, body: { vatRate: 20 } });
  });
});
