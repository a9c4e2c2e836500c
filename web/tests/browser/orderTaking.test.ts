// The waiter's order screen and the self-service kiosk in Chromium, against
// the cloud stand-in's demo restaurant, inside the recording fake host of the
// print pipeline. With CVL_SCREENSHOT_DIR set, pictures of both screens are
// written there.
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { before, describe, it } from "node:test";
import type { Page } from "playwright-core";
import { fakeHost, hostScript } from "./fakeHostPage";
import { openStation, signInAs, standinSuite } from "./browserHarness";

const suite = standinSuite();
const shots = process.env.CVL_SCREENSHOT_DIR;

before(async () => {
  await suite.ready();
  if (shots) mkdirSync(shots, { recursive: true });
});

type Json = Record<string, unknown>;

async function cloud(path: string): Promise<Json[]> {
  const login = await fetch(suite.standin.url + "/api/auth/staff-login", {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ email: "manager@demo.test", password: "demo-manager", tenantId: null }),
  });
  const { token } = (await login.json()) as { token: string };
  const response = await fetch(suite.standin.url + "/api" + path, {
    headers: { Authorization: "Bearer " + token },
  });
  const body = (await response.json()) as unknown;
  return (Array.isArray(body) ? body : ((body as Json).orders ?? (body as Json).data ?? [])) as Json[];
}

/** Accepts every alert and keeps its text. */
function collectAlerts(page: Page): string[] {
  const alerts: string[] = [];
  page.on("dialog", (dialog) => {
    alerts.push(dialog.message());
    void dialog.accept();
  });
  return alerts;
}

async function waitFor<T>(read: () => Promise<T>, ok: (v: T) => boolean, what: string): Promise<T> {
  const end = Date.now() + 15000;
  for (;;) {
    const value = await read();
    if (ok(value)) return value;
    if (Date.now() > end) throw new Error("timed out waiting for " + what + ": " + JSON.stringify(value));
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
}

describe("waiter order screen", () => {
  it("sends an order for the chosen table to the kitchen and occupies the table", async () => {
    const opened = await openStation(suite.browser, suite.server.url, "tablet", {
      viewport: { width: 820, height: 1100 },
      init: hostScript({}, { print_settings: JSON.stringify({ receiptPrinterPort: "USB001" }) }),
    });
    const { page } = opened;
    const alerts = collectAlerts(page);
    await signInAs(page, "waiter");
    await page.waitForSelector(".cvl-waiter select[name=table]");
    await page.selectOption(".cvl-waiter select[name=table]", "4");

    const add = (name: string) =>
      page.locator(".cvl-menu-card", { hasText: name }).locator(".cvl-menu-card-add").click();
    await add("Cola");
    await add("Cola");
    await add("Skin-on fries");
    // Lines are never merged: two Cola lines of one each.
    assert.equal(await page.locator(".cvl-waiter-line").count(), 3);
    if (shots) await page.screenshot({ path: join(shots, "waiter-order.png") });

    await page.click(".cvl-waiter-place");
    await waitFor(
      async () => alerts.length,
      (n) => n > 0,
      "the waiter's alert",
    );
    assert.match(alerts[0], /^Order \S+ sent for table 4\. Kitchen ticket printed\.$/);
    assert.equal(await page.locator(".cvl-waiter-line").count(), 0);

    const orders = await cloud("/orders?limit=50");
    const order = orders.find((o) => o.source === "staff" && Number(o.tableNumber ?? o.table_number) === 4);
    assert.ok(order, "the staff order reached the cloud");
    assert.equal(String(order.paymentMethod ?? order.payment_method), "cash");
    assert.equal((order.items as unknown[]).length, 3);
    const table = (await cloud("/tables")).find((t) => t.id === "tbl-4");
    assert.equal(table?.status, "Occupied");
    const kitchen = (await fakeHost(page)).receipts.filter((r) => r.orderData.template === "kitchen");
    assert.equal(kitchen.length, 1);
    await opened.close();
  });
});

describe("self-service kiosk", () => {
  it("places a takeaway cash order unpaid and is back on an empty menu 5 s later, receipt open or not", async () => {
    const opened = await openStation(suite.browser, suite.server.url, "kiosk", {
      viewport: { width: 1366, height: 900 },
      init: hostScript({}, { print_settings: JSON.stringify({ receiptPrinterPort: "USB001" }) }),
    });
    const { page } = opened;
    const alerts = collectAlerts(page);
    await signInAs(page, "kiosk");
    await page.waitForSelector(".cvl-kiosk .cvl-menu-card");

    const order = async (name: string, openReceipt: boolean) => {
      const card = page
        .locator(".cvl-menu-card", { hasText: "Cloudy lemonade" })
        .locator(".cvl-menu-card-add");
      await card.click();
      await card.click();
      assert.equal(await page.locator(".cvl-kiosk-line").count(), 1, "one line of two lemonades");
      await page.fill("input[name=customerName]", name);
      await page.fill("input[name=customerPhone]", "07700 900999");
      await page.click(".cvl-kiosk-checkout");
      await page.waitForSelector(".cvl-kiosk-method");
      if (shots && !openReceipt) await page.screenshot({ path: join(shots, "kiosk-checkout.png") });
      await page.click(".cvl-kiosk-place");
      await page.waitForSelector("text=Order Placed!");
      const placedAt = Date.now();
      const number = ((await page.textContent(".cvl-kiosk-success-number")) ?? "").replace(
        "Order Number: ",
        "",
      );
      if (openReceipt) {
        await page.click("text=View Receipt");
        await page.waitForSelector(".cvl-kiosk-receipt-paper");
        if (shots) await page.screenshot({ path: join(shots, "kiosk-receipt.png") });
      }
      await page.waitForSelector(".cvl-kiosk-empty", { timeout: 8000 });
      const waited = Date.now() - placedAt;
      assert.ok(waited > 4000, "the confirmation stayed for 5 s, not " + waited + " ms");
      assert.equal(await page.locator(".cvl-modal-backdrop").count(), 0, "no confirmation or receipt left");
      assert.equal(await page.inputValue("input[name=customerName]"), "");
      return number;
    };

    const first = await order("Ava", false);
    const second = await order("Leo", true);
    assert.deepEqual(alerts, []);

    const orders = await cloud("/orders?limit=50");
    for (const [number, name] of [
      [first, "Ava"],
      [second, "Leo"],
    ]) {
      // Each fake host numbers its local orders from 1, so the source tells them apart.
      const placed = orders.find(
        (o) => o.source === "kiosk" && String(o.orderNumber ?? o.order_number) === number,
      );
      assert.ok(
        placed,
        "order " +
          number +
          " reached the cloud: " +
          JSON.stringify(
            orders.filter((o) => o.source === "kiosk").map((o) => [o.orderNumber, o.order_number, o.id]),
          ),
      );
      assert.equal(String(placed.paymentMethod ?? placed.payment_method), "cash");
      assert.equal(String(placed.customerName ?? placed.customer_name), name);
      assert.ok(
        !placed.paymentReceived && !placed.payment_received,
        "a cash order stays unpaid for the counter",
      );
      assert.ok(!placed.paymentCompletedAt && !placed.payment_completed_at);
    }
    const tickets = (await fakeHost(page)).receipts.filter((r) => r.orderData.source === "kiosk");
    assert.ok(tickets.length >= 2, "the kitchen got both kiosk orders");
    await opened.close();
  });
});
