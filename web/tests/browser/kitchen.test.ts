// The kitchen display in Chromium over the stand-in's demo orders: the open
// tickets, a status change reaching the cloud, a refused change kept on
// screen, the kitchen-open toggle, a new order's desktop notification, and an
// order from the LAN feed (a ws server on loopback standing in for the till).
import assert from "node:assert/strict";
import { after, before, it } from "node:test";
import type { Page } from "playwright-core";
import { WebSocketServer } from "ws";
import {
  freePort,
  openStation,
  signInAs,
  standinSession,
  standinSuite,
  type OpenedPage,
} from "./browserHarness";

// Notifications are granted and recorded, as a station's shell grants them.
const NOTIFICATION_SPY = `
  window.__shown = [];
  class FakeNotification {
    static permission = "granted";
    static requestPermission() { return Promise.resolve("granted"); }
    constructor(title, options) { window.__shown.push({ title, ...options }); }
    close() {}
  }
  window.Notification = FakeNotification;
`;

let opened: OpenedPage;
let page: Page;
let lan: WebSocketServer;

// Registered before the suite, so it runs while the suite's browser is still open.
after(async () => {
  await opened?.close();
  for (const client of lan?.clients ?? []) client.terminate();
  await new Promise<void>((resolve) => (lan ? lan.close(() => resolve()) : resolve()));
});

const suite = standinSuite();

async function control(path: string, method = "POST", body?: unknown) {
  const r = await fetch(suite.standin.url + path, {
    method,
    headers: { "Content-Type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  return r.status === 204 ? null : r.json();
}

const signInManager = () => standinSession(suite.standin.url);

before(async () => {
  await suite.ready();
  // The till's LAN server, named in the restaurant settings the kitchen reads.
  const lanPort = await freePort();
  lan = new WebSocketServer({ host: "127.0.0.1", port: lanPort });
  const manager = await signInManager();
  await fetch(suite.standin.url + "/api/settings?tenantId=" + manager.tenantId, {
    method: "PUT",
    headers: {
      "Content-Type": "application/json",
      Authorization: "Bearer " + manager.token,
      "X-Tenant-Id": manager.tenantId,
    },
    body: JSON.stringify({ posServerIP: "127.0.0.1", posServerPort: String(lanPort) }),
  });
  opened = await openStation(suite.browser, suite.server.url, "kitchen", {
    init: NOTIFICATION_SPY,
    viewport: { width: 1600, height: 900 },
  });
  page = opened.page;
  await signInAs(page, "chef");
  await page.locator(".cvl-kds-card").first().waitFor({ timeout: 15000 });
});

const card = (id: string) => page.locator(`.cvl-kds-card[data-order-id="${id}"]`);

it("shows the demo restaurant's open orders, newest first, with their tickets' details", async () => {
  const ids = await page
    .locator(".cvl-kds-card")
    .evaluateAll((cards) => cards.map((c) => c.getAttribute("data-order-id")));
  // The demo's counter and kiosk orders; its website and platform orders are on the list too.
  assert.deepEqual(
    ids.filter((id) => id?.startsWith("ord-demo-")),
    ["ord-demo-4", "ord-demo-1", "ord-demo-2", "ord-demo-3"],
  );
  const first = await card("ord-demo-1").textContent();
  assert.match(first ?? "", /Table 4/);
  assert.match(first ?? "", /One without basil/);
  assert.match((await card("ord-demo-3").textContent()) ?? "", /Delivery/);
  await page.screenshot({ path: process.env.KITCHEN_SCREENSHOT ?? "/tmp/kitchen-display.png" });
});

it("starts preparing an order and the cloud gets the status", async () => {
  await card("ord-demo-1").getByRole("button", { name: "Start Preparing" }).click();
  await card("ord-demo-1").getByRole("button", { name: "Ready - Serve" }).waitFor();
  // The screen shows the change before it sends it: wait for the PATCH to be logged.
  const patched = async () =>
    ((await control("/__standin/requests?method=PATCH", "GET")) as { path: string }[]).some(
      (r) => r.path === "/api/orders/ord-demo-1/status",
    );
  const deadline = Date.now() + 15000;
  while (!(await patched()) && Date.now() < deadline) await page.waitForTimeout(100);
  assert.ok(await patched(), "the stand-in got the status change");
});

it("keeps a refused change on screen and sends it again once the cloud takes it", async () => {
  await control("/__standin/faults", "POST", { method: "PATCH", path: "/api/orders/*/status" });
  await card("ord-demo-2").getByRole("button", { name: "Ready - Serve" }).click();
  await page.getByText("Failed to update order status").waitFor();
  await card("ord-demo-2").getByRole("button", { name: "Mark Served" }).waitFor();
  await control("/__standin/faults", "DELETE");
  // The next feed refresh (every 10 s) sends the status again.
  const patches = async () =>
    (
      (await control(
        "/__standin/requests?path=/api/orders/ord-demo-2/status&method=PATCH",
        "GET",
      )) as unknown[]
    ).length;
  const deadline = Date.now() + 25000;
  while ((await patches()) < 2 && Date.now() < deadline) await new Promise((r) => setTimeout(r, 500));
  assert.ok((await patches()) >= 2);
  const { token } = await signInManager();
  const stored = (await (
    await fetch(suite.standin.url + "/api/orders/ord-demo-2", {
      headers: { Authorization: "Bearer " + token },
    })
  ).json()) as { status: string };
  assert.equal(stored.status.toLowerCase(), "ready");
});

it("holds a cancel the cloud refuses: the ticket never comes back, and the cancel arrives once", async () => {
  const logged = async (path: string, method: string, query = "") =>
    (
      (await control(`/__standin/requests?path=${path}&method=${method}`, "GET")) as { query: string }[]
    ).filter((r) => r.query.includes(query)).length;
  const until = async (done: () => Promise<boolean>, what: string) => {
    const deadline = Date.now() + 30000;
    while (!(await done()) && Date.now() < deadline) await page.waitForTimeout(250);
    assert.ok(await done(), what);
  };
  const feedReads = () => logged("/api/orders", "GET", "status=pending");
  const shown = () => page.evaluate(() => (window as unknown as { __shown: unknown[] }).__shown.length);
  const notifications = await shown();
  const cancels = () => logged("/api/orders/ord-demo-4/status", "PATCH");

  await control("/__standin/faults", "POST", { method: "PATCH", path: "/api/orders/*/status" });
  await card("ord-demo-4").getByRole("button", { name: "Cancel Order" }).click();
  await page.getByText("Order cancelled").first().waitFor();
  await card("ord-demo-4").waitFor({ state: "detached" });
  // A feed refresh while the cloud refuses: sent again, still off the board.
  const refused = await feedReads();
  await until(async () => (await feedReads()) > refused && (await cancels()) >= 2, "sent again");
  assert.equal(await card("ord-demo-4").count(), 0);

  await control("/__standin/faults", "DELETE");
  const { token } = await signInManager();
  const stored = async () =>
    (await (
      await fetch(suite.standin.url + "/api/orders/ord-demo-4", {
        headers: { Authorization: "Bearer " + token },
      })
    ).json()) as { status: string; updatedAt: string };
  await until(async () => (await stored()).status.toLowerCase() === "cancelled", "the cloud took the cancel");
  const taken = await stored();
  const sent = await cancels();
  const back = await feedReads();
  await until(async () => (await feedReads()) >= back + 2, "two more feed refreshes");
  assert.equal(await cancels(), sent, "nothing sent once the cloud took it");
  assert.equal((await stored()).updatedAt, taken.updatedAt);
  assert.equal(await card("ord-demo-4").count(), 0);
  assert.equal(await shown(), notifications, "no New Order Received");
});

it("closes the kitchen and saves the flag to the cloud", async () => {
  await page.getByRole("button", { name: "Close Kitchen" }).click();
  await page.getByText("Kitchen Closed").waitFor();
  const puts = (await control("/__standin/requests?path=/api/settings&method=PUT", "GET")) as unknown[];
  assert.ok(puts.length >= 1);
  await page.getByRole("button", { name: "Open Kitchen" }).click();
  await page.getByText("Kitchen Open").waitFor();
});

it("rings in a new order with a desktop notification", async () => {
  // Orders that appear within the screen's first 4 s count as already there.
  await page.waitForTimeout(4500);
  const { token, tenantId: tenant } = await signInManager();
  const created = await fetch(suite.standin.url + "/api/orders?tenantId=" + tenant, {
    method: "POST",
    headers: { "Content-Type": "application/json", Authorization: "Bearer " + token, "X-Tenant-Id": tenant },
    body: JSON.stringify({
      orderType: "takeaway",
      source: "kiosk",
      items: [{ productId: "prd-fries", quantity: 2 }],
    }),
  });
  assert.equal(created.status, 201);
  const order = (await created.json()) as { id: string; orderNumber: string };
  await card(order.id).waitFor({ timeout: 15000 });
  await page.waitForFunction(() => (window as unknown as { __shown: unknown[] }).__shown.length > 0);
  const shown = await page.evaluate(
    () => (window as unknown as { __shown: { title: string; body: string; tag: string }[] }).__shown,
  );
  assert.deepEqual(shown.at(-1), {
    title: "New Order Received",
    body: `Order #${order.orderNumber} - 1 items`,
    icon: "/icon.png",
    tag: "order-" + order.id,
  });
  assert.deepEqual(
    opened.problems.filter((p) => !/WebSocket|ERR_CONNECTION_REFUSED|Failed to load resource/.test(p)),
    [],
  );
});

it("shows and rings a pending order from the LAN feed, and takes its status updates", async () => {
  await page.waitForTimeout(4500);
  const deadline = Date.now() + 15000;
  while (lan.clients.size === 0 && Date.now() < deadline) await page.waitForTimeout(100);
  assert.ok(lan.clients.size > 0, "the kitchen connected to the LAN server");
  const before = await page.evaluate(() => (window as unknown as { __shown: unknown[] }).__shown.length);
  const send = (message: unknown) => {
    for (const client of lan.clients) client.send(JSON.stringify(message));
  };
  send({
    message_type: "new_order",
    source: "pos",
    timestamp: new Date().toISOString(),
    data: {
      id: "lan-kds-1",
      order_number: "L-501",
      status: "PENDING",
      items: [{ name: "Halloumi wrap", quantity: 2, notes: "no onions" }],
    },
  });
  await card("lan-kds-1").waitFor({ timeout: 15000 });
  assert.match(await card("lan-kds-1").innerText(), /Halloumi wrap/);
  await page.waitForFunction((n) => (window as unknown as { __shown: unknown[] }).__shown.length > n, before);
  send({ message_type: "order_status_update", data: { order_id: "lan-kds-1", status: "ready" } });
  await page.waitForFunction(
    () =>
      document
        .querySelector('.cvl-kds-card[data-order-id="lan-kds-1"]')
        ?.classList.contains("cvl-kds-card--ready") === true,
    undefined,
    { timeout: 10000 },
  );
});

it("keeps an open order on the board however many closed orders are newer", async () => {
  const { token, tenantId: tenant } = await signInManager();
  const headers = {
    "Content-Type": "application/json",
    Authorization: "Bearer " + token,
    "X-Tenant-Id": tenant,
  };
  const create = async () => {
    const r = await fetch(suite.standin.url + "/api/orders?tenantId=" + tenant, {
      method: "POST",
      headers,
      body: JSON.stringify({
        orderType: "takeaway",
        source: "pos",
        items: [{ productId: "prd-fries", quantity: 1 }],
      }),
    });
    return ((await r.json()) as { id: string }).id;
  };
  const open = await create();
  await card(open).waitFor({ timeout: 15000 });
  for (let batch = 0; batch < 10; batch++) {
    const ids = await Promise.all(Array.from({ length: 25 }, create));
    await Promise.all(
      ids.map((id) =>
        fetch(`${suite.standin.url}/api/orders/${id}/status?tenantId=${tenant}`, {
          method: "PATCH",
          headers,
          body: JSON.stringify({ status: "served" }),
        }),
      ),
    );
  }
  const reads = async () =>
    ((await control("/__standin/requests?path=/api/orders&method=GET", "GET")) as { query: string }[]).filter(
      (r) => r.query.includes("status=pending"),
    ).length;
  const before = await reads();
  const deadline = Date.now() + 30000;
  while ((await reads()) < before + 2 && Date.now() < deadline) await page.waitForTimeout(250);
  assert.equal(await card(open).count(), 1);
  assert.ok(await card("ord-demo-1").isVisible());
});
