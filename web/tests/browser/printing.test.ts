// The print pipeline in Chromium inside a recording fake host, against the
// cloud stand-in's hub and a LAN feed on loopback: the print settings panel,
// and the automatic printing of orders that reach the station. With
// CVL_SCREENSHOT_DIR set, a picture of the panel is written there.
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { before, describe, it } from "node:test";
import type { Page } from "playwright-core";
import { WebSocketServer } from "ws";
import { freePort, openPage, standinSuite } from "./browserHarness";
import type { FakeHostState } from "../fakeHostOutbox";
import { fakeHost, hostScript, until } from "./fakeHostPage";

const suite = standinSuite();
const shots = process.env.CVL_SCREENSHOT_DIR;

before(async () => {
  await suite.ready();
  if (shots) mkdirSync(shots, { recursive: true });
});

async function signIn(page: Page, who: string): Promise<void> {
  await page.waitForSelector(".cvl-login input[name=email]", { timeout: 15000 });
  await page.fill(".cvl-login input[name=email]", who + "@demo.test");
  await page.fill(".cvl-login input[name=password]", "demo-" + who);
  await page.click(".cvl-login-submit");
  await page.waitForFunction(
    () => {
      const layout = document.querySelector(".cvl-shell")?.getAttribute("data-layout");
      return layout !== "sign-in" && layout !== "loading";
    },
    undefined,
    { timeout: 15000 },
  );
}

async function cloud(path: string, method = "GET", body?: unknown): Promise<Record<string, unknown>> {
  const login = await fetch(suite.standin.url + "/api/auth/staff-login", {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ email: "manager@demo.test", password: "demo-manager", tenantId: null }),
  });
  const { token } = (await login.json()) as { token: string };
  const response = await fetch(suite.standin.url + "/api" + path, {
    method,
    headers: { "Content-Type": "application/json", Authorization: "Bearer " + token },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  return (await response.json()) as Record<string, unknown>;
}

const printedNumbers = async (page: Page) =>
  (await fakeHost(page)).receipts.map(
    (r) => String(r.orderData.order_number) + ":" + String(r.orderData.template),
  );

describe("print settings panel", () => {
  it("lists the station's printers, tests one, and shares only switches and font sizes", async () => {
    const opened = await openPage(suite.browser, suite.server.url + "?mode=admin", {
      finishSetupTour: true,
      viewport: { width: 1366, height: 900 },
      init: hostScript({
        printers: [
          { name: "Front counter", port: "USB001", connection: "usb" },
          { name: "Front counter", port: "usb001", connection: "usb" },
          { name: "Office laser", port: "", connection: "other" },
          { name: "Grill", port: "192.168.1.60", connection: "network" },
        ],
      }),
    });
    const { page } = opened;
    await signIn(page, "manager");
    await page.click("[data-nav=hardware]");
    await page.click('.cvl-hw [role=tab]:text-is("Print settings")');
    await page.waitForSelector(".cvl-print-settings");
    const options = await page.$$eval("[data-role=receipt] select option", (all) =>
      all.map((o) => o.textContent),
    );
    assert.deepEqual(options.slice(1), ["Front counter [USB] — USB001", "Grill [Network] — 192.168.1.60"]);

    await page.click("text=Find network printers");
    await page.waitForSelector("text=No network printers found", { timeout: 5000 });
    await page.selectOption("[data-role=kitchen] select", { label: "Grill [Network] — 192.168.1.60" });
    await page.click("[data-role=kitchen] button");
    await page.waitForSelector("[data-role=kitchen] [role=status]");
    assert.deepEqual((await fakeHost(page)).testPages, ["192.168.1.60"]);

    await page.click("text=Kiosk orders");
    if (shots) await page.screenshot({ path: join(shots, "print-settings.png"), fullPage: true });
    await page.click(".cvl-print-header button.cvl-button--primary");
    await page.waitForSelector("text=Print settings saved");
    const settings = await cloud("/settings");
    const shared = settings.printSettings as Record<string, unknown>;
    assert.equal(shared.autoPrintKiosk, false);
    assert.equal(settings.autoPrintKiosk, false);
    for (const key of [
      "receiptPrinterPort",
      "kitchenPrinterPort",
      "kitchenPrinterName",
      "paperSize",
      "copies",
    ]) {
      assert.equal(key in shared, false, key + " stays on the station");
    }
    const local = await page.evaluate(() => JSON.parse(localStorage.getItem("print_settings") ?? "{}"));
    assert.equal(local.kitchenPrinterPort, "192.168.1.60");
    // The next test's station starts with the kiosk switch on again.
    await cloud("/settings", "PUT", {
      autoPrintKiosk: true,
      printSettings: { ...shared, autoPrintKiosk: true },
    });
    await opened.close();
  });
});

describe("automatic printing", () => {
  it("prints hub and LAN orders that arrive after start, once, and an edited order's update", async () => {
    // An order already there when the station starts.
    await cloud("/orders", "POST", { items: [], source: "kiosk" });
    const lanPort = await freePort();
    const opened = await openPage(suite.browser, suite.server.url + "?mode=admin", {
      finishSetupTour: true,
      init: hostScript(
        {},
        {
          pos_ip: "127.0.0.1",
          pos_ws_port: String(lanPort),
          print_settings: JSON.stringify({
            receiptPrinterPort: "USB001",
            kitchenPrinterPort: "10.0.0.9:9100",
          }),
        },
      ),
    });
    const { page } = opened;
    await signIn(page, "manager");
    // Past the start window: the order listed at start stays unprinted.
    await page.waitForTimeout(5000);
    assert.deepEqual(await printedNumbers(page), []);

    const pos = await cloud("/orders", "POST", { items: [], source: "pos" });
    const kiosk = await cloud("/orders", "POST", { items: [], source: "kiosk" });
    const kioskNumber = String(kiosk.orderNumber);
    const printed = await until(
      () => printedNumbers(page),
      (list) => list.length >= 2,
      "the kiosk tickets",
    );
    assert.deepEqual(printed, [kioskNumber + ":kitchen", kioskNumber + ":KIOSK"]);
    assert.ok(!printed.some((p) => p.startsWith(String(pos.orderNumber) + ":")));

    // A throwing print is retried when the list changes next.
    await page.evaluate(
      () => ((window as unknown as { __fakeHost: FakeHostState }).__fakeHost.printerOff = true),
    );
    const failing = await cloud("/orders", "POST", { items: [], source: "website" });
    await until(
      async () => (await fakeHost(page)).calls.filter((c) => c.name === "print_receipt").length,
      (n) => n >= 4,
      "the failed print",
    );
    await page.evaluate(
      () => ((window as unknown as { __fakeHost: FakeHostState }).__fakeHost.printerOff = false),
    );
    await cloud("/orders", "POST", { items: [], source: "pos" });
    await until(
      () => printedNumbers(page),
      (list) => list.includes(String(failing.orderNumber) + ":KITCHEN"),
      "the retried print",
      30000,
    );

    // An edit of the kiosk order prints one update ticket.
    const productId = "prd-fries";
    await cloud("/orders/" + String(kiosk.id) + "/items", "PUT", { items: [{ productId, quantity: 3 }] });
    const update = await until(
      async () =>
        (await fakeHost(page)).receipts.filter((r) => r.orderData.banner === "*** ORDER UPDATED ***"),
      (list) => list.length >= 1,
      "the update ticket",
    );
    assert.equal(update.length, 1);
    assert.equal(update[0].printerPort, "10.0.0.9:9100");

    // The LAN feed: its server comes up late and is found within 5 s.
    const lan = new WebSocketServer({ host: "127.0.0.1", port: lanPort });
    const connected = new Promise((resolve) => lan.once("connection", resolve));
    await connected;
    const lanOrder = {
      id: "lan-order-777777",
      source: "mobile",
      status: "PENDING",
      items: [{ name: "Tea", quantity: 1, price: 2 }],
    };
    for (const client of lan.clients) {
      client.send(
        JSON.stringify({
          message_type: "new_order",
          data: lanOrder,
          source: "mobile",
          timestamp: new Date().toISOString(),
        }),
      );
    }
    await until(
      () => printedNumbers(page),
      (list) => list.includes("777777:MOBILE"),
      "the LAN order",
      30000,
    );
    await opened.close();
    for (const client of lan.clients) client.terminate();
    await new Promise<void>((resolve) => lan.close(() => resolve()));
  });
});
