// The online orders screen in Chromium over the stand-in's demo restaurant
// and its loopback map services: the list and its status actions, courier
// assignment, platform and collection orders, failure texts, and the map,
// whose popups must show a customer's markup as text.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import type { Browser, Dialog, Page } from "playwright-core";
import { startStandin, type RunningStandin } from "../standin";
import {
  buildPage,
  launchChromium,
  openStation,
  serveFolder,
  signInAs,
  type BuiltPage,
  type OpenedPage,
  type StaticServer,
} from "./browserHarness";

const MARKUP_NAME = '<img src=x onerror="window.__markupRan=1">Eve <b>Bold</b>';

let standin: RunningStandin;
let built: BuiltPage;
let server: StaticServer;
let browser: Browser;
let opened: OpenedPage;
let page: Page;
let token = "";
/** The texts of alerts and confirms, in order; every one is accepted. */
const dialogs: string[] = [];

async function cloud(path: string, method = "GET", body?: unknown) {
  const r = await fetch(standin.url + path, {
    method,
    headers: { "Content-Type": "application/json", Authorization: "Bearer " + token },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  return r.status === 204 ? null : ((await r.json()) as Record<string, unknown>);
}

async function storedStatus(id: string): Promise<string> {
  return String((await cloud("/api/orders/" + id))?.status).toLowerCase();
}

const card = (id: string) => page.locator(`.cvl-del-card[data-order-id="${id}"]`);
const dialog = () => page.locator(".cvl-bo-overlay[role=dialog]");

async function openOrder(id: string) {
  await page.click('.cvl-del [role=tab]:text-is("Orders")');
  await card(id).locator(".cvl-del-card-open").click();
  await dialog().waitFor();
}

async function nextDialogText(action: () => Promise<void>): Promise<string> {
  const count = dialogs.length;
  await action();
  const deadline = Date.now() + 10000;
  while (dialogs.length === count && Date.now() < deadline) await new Promise((r) => setTimeout(r, 50));
  return dialogs[dialogs.length - 1] ?? "";
}

before(async () => {
  standin = await startStandin();
  const login = await fetch(standin.url + "/api/auth/staff-login", {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({
      email: "manager@demo.test",
      password: "demo-manager",
      tenantId: null,
      clientProduct: "full",
    }),
  });
  token = ((await login.json()) as { token: string }).token;
  // The business day starts at 02:00; a run just after it would hide the demo's
  // orders of a few minutes before, so the suite does not depend on the clock.
  await cloud("/api/settings", "PUT", { dailyReset: { enabled: false, resetTime: "02:00", resetOffset: 0 } });
  // An order from a website whose customer name carries markup, with a position for the map.
  const placed = await cloud("/api/orders", "POST", {
    source: "website",
    orderType: "delivery",
    customerName: MARKUP_NAME,
    customerAddress: "1 Queen Square, Bristol BS1 4QA",
    items: [{ productId: "prd-fries", quantity: 1 }],
  });
  await cloud("/api/orders/" + String(placed?.id) + "/status", "PATCH", {
    status: "Pending",
    customerLat: 51.4512,
    customerLng: -2.5952,
  });

  built = await buildPage(standin.url + "/api");
  // The host's policy admits only https images, so the loopback tiles show only
  // without it; and without a policy nothing else would stop markup in a popup.
  server = await serveFolder(built.outDir, { csp: false });
  browser = await launchChromium();
  opened = await openStation(browser, server.url, "admin");
  page = opened.page;
  page.on("dialog", (d: Dialog) => {
    dialogs.push(d.message());
    void d.accept();
  });
  await signInAs(page, "delivery");
  await page.click("[data-nav=delivery]");
  await card("ord-online-1").waitFor({ timeout: 15000 });
});

after(async () => {
  await opened?.close();
  await browser?.close();
  await server?.close();
  await standin?.stop();
  built?.remove();
});

describe("the orders tab", () => {
  it("lists the online orders of every source with their labels, and only those", async () => {
    const ids = await page
      .locator(".cvl-del-card")
      .evaluateAll((cards) => cards.map((c) => c.getAttribute("data-order-id")));
    for (const id of [
      "ord-online-1",
      "ord-online-3",
      "ord-online-4",
      "ord-online-5",
      "ord-online-6",
      "ord-demo-3",
    ]) {
      assert.ok(ids.includes(id), id);
    }
    assert.ok(!ids.includes("ord-demo-1"), "a till order is not an online order");
    assert.match((await card("ord-online-6").textContent()) ?? "", /Driver Assigned/);
    assert.match((await card("ord-online-7").textContent()) ?? "", /Ready for Collection/);
    assert.match((await card("ord-online-1").textContent()) ?? "", /Waiting for Driver/);
    assert.equal(await page.locator("[data-counter=in-transit] b").textContent(), "1");
    await page.screenshot({ path: process.env.DELIVERY_ORDERS_SCREENSHOT ?? "/tmp/delivery-orders.png" });
    await page.fill(".cvl-del-filters input[type=search]", "deliveroo-none");
    await page.getByText("No online orders").waitFor();
    await page.getByRole("button", { name: "Clear Filters" }).click();
    await card("ord-online-1").waitFor();
  });

  it("fills a missing distance and keeps the stored status", async () => {
    const deadline = Date.now() + 20000;
    let stored: Record<string, unknown> | null = null;
    while (Date.now() < deadline) {
      stored = await cloud("/api/orders/ord-online-2");
      if (stored?.customerLat !== undefined) break;
      await new Promise((r) => setTimeout(r, 500));
    }
    assert.equal(stored?.customerLat, 51.4629);
    assert.equal(String(stored?.status).toLowerCase(), "preparing");
  });

  it("assigns a courier, refuses a busy one, and frees it after delivery", async () => {
    await openOrder("ord-online-2");
    await dialog().getByRole("button", { name: "Assign Courier First" }).click();
    await page.getByText("Assign Courier - #online-2").waitFor();
    // Jamie carries ord-online-8 and Dana (on a break) is no courier today: only Sam is free.
    const names = await page.locator(".cvl-del-courier b").allTextContents();
    assert.deepEqual(names, ["Sam Ortiz"]);
    const done = await nextDialogText(() => page.locator(".cvl-del-courier").first().click());
    assert.equal(done, "Driver Sam Ortiz assigned to order WEB-1041!");
    const stored = await cloud("/api/orders/ord-online-2");
    assert.equal(stored?.driverId, "st-courier-sam");
    assert.equal(String(stored?.status).toLowerCase(), "assigned");
    await page.locator("[data-counter=drivers] b").filter({ hasText: "0" }).waitFor();

    // Jamie's order goes out: the courier is free again.
    await openOrder("ord-online-8");
    await dialog().getByRole("button", { name: "Mark Delivered" }).click();
    await dialog().waitFor({ state: "detached" });
    assert.equal(await storedStatus("ord-online-8"), "delivered");
    await page.locator("[data-counter=drivers] b").filter({ hasText: "1" }).waitFor();
  });

  it("leaves a Deliveroo order's courier to the platform", async () => {
    await openOrder("ord-online-4");
    await dialog().getByText("Kurye Deliveroo tarafından yönetilir.").waitFor();
    await page.screenshot({ path: process.env.DELIVERY_DIALOG_SCREENSHOT ?? "/tmp/delivery-dialog.png" });
    assert.equal(await dialog().getByRole("button", { name: "Assign Courier" }).count(), 0);
    await dialog().getByRole("button", { name: "Ready (platform courier)" }).click();
    await dialog().waitFor({ state: "detached" });
    assert.equal(await storedStatus("ord-online-4"), "ready");
  });

  it("marks a ready collection order collected", async () => {
    await openOrder("ord-online-7");
    await dialog().getByRole("button", { name: "Müşteri Aldı (Collection)" }).click();
    await dialog().waitFor({ state: "detached" });
    assert.equal(await storedStatus("ord-online-7"), "delivered");
    await page.locator('.cvl-del-card[data-order-id="ord-online-7"]', { hasText: "Collected" }).waitFor();
  });

  it("alerts the failure texts and keeps the order as it was", async () => {
    await cloud("/__standin/faults", "POST", { path: "/api/orders/*/status", method: "PATCH", status: 503 });
    try {
      await openOrder("ord-online-1");
      const failed = await nextDialogText(() =>
        dialog().getByRole("button", { name: "Start Preparing" }).click(),
      );
      assert.equal(failed, "Failed to update order status. Please try again.");
      await dialog().waitFor();
      const texts = await (async () => {
        const before = dialogs.length;
        await dialog().getByRole("button", { name: "× Cancel Order" }).click();
        const deadline = Date.now() + 10000;
        while (dialogs.length < before + 2 && Date.now() < deadline)
          await new Promise((r) => setTimeout(r, 50));
        return dialogs.slice(before);
      })();
      assert.deepEqual(texts, [
        "Are you sure you want to cancel order WEB-1042? This action cannot be undone.",
        "Failed to cancel order. Please try again.",
      ]);
      assert.equal(await storedStatus("ord-online-1"), "pending");
      // Outside the host nothing prints, and staff are told so.
      const print = await nextDialogText(() =>
        dialog().getByRole("button", { name: "Print kitchen + counter receipt" }).click(),
      );
      assert.equal(print, "Print failed — check Hardware → Print Settings.");
      await dialog().getByRole("button", { name: "Close" }).click();
    } finally {
      await cloud("/__standin/faults", "DELETE");
    }
  });
});

describe("the map tab", () => {
  it("shows the restaurant, its delivery circle, orders and couriers, with markup as text", async () => {
    await page.click('.cvl-del [role=tab]:text-is("Map")');
    await page.locator(".cvl-del-restaurant-pin").waitFor();
    await page.locator(".leaflet-tile-loaded").first().waitFor({ timeout: 10000 });
    assert.ok((await page.locator(".cvl-del-dot-order").count()) >= 5);
    // Jamie and Sam; Dana is on a break, so not among the couriers.
    assert.equal(await page.locator(".cvl-del-dot-courier").count(), 2);
    assert.equal(await page.locator("path.leaflet-interactive[stroke='#ef4444']").count(), 1);
    await page.getByText("© OpenStreetMap contributors").waitFor();

    await page.locator(".cvl-del-restaurant-pin").click();
    const restaurantPopup = page.locator(".leaflet-popup-content", { hasText: "Harbour Street Kitchen" });
    await restaurantPopup.waitFor();
    assert.match((await restaurantPopup.textContent()) ?? "", /51\.4496, -2\.5944/);
    // The popup fades in.
    await page.waitForTimeout(400);
    await page.screenshot({ path: process.env.DELIVERY_MAP_SCREENSHOT ?? "/tmp/delivery-map.png" });

    // The markup order's dot: its popup shows the name as typed, and nothing of it ran.
    const popup = page.locator(".leaflet-popup-content", { hasText: "Eve" });
    const dots = page.locator(".cvl-del-dot-order");
    for (let i = 0; i < (await dots.count()) && (await popup.count()) === 0; i++) {
      await dots.nth(i).dispatchEvent("click");
    }
    assert.match(
      (await popup.textContent()) ?? "",
      /<img src=x onerror="window.__markupRan=1">Eve <b>Bold<\/b>/,
    );
    assert.equal(await popup.locator("img, b").count(), 0);
    assert.equal(
      await page.evaluate(() => (window as unknown as { __markupRan?: number }).__markupRan),
      undefined,
    );
    // Failed requests (the faults above, a postcode the service does not know) are expected; script errors are not.
    assert.deepEqual(
      opened.problems.filter((p) => !p.startsWith("Failed to load resource")),
      [],
    );
  });
});
