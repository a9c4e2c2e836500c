// Selling while the cloud is down: the till, the waiter, the kiosk and the
// tables in Chromium, each inside the recording fake host, with the stand-in
// first refusing connections and then accepting them and never answering.
// Every sale is stored once, printed once and shown as done; once the cloud
// is back it holds exactly one order per sale, paid where it was paid.
import assert from "node:assert/strict";
import { afterEach, describe, it } from "node:test";
import type { Page } from "playwright-core";
import { openStation, signInAs, standinSuite, type OpenedPage } from "./browserHarness";
import { fakeHost, hostScript, until } from "./fakeHostPage";

const TENANT = "3f6c1a52-8f1e-4c3b-9a57-2d1e6b0c9a10";
const suite = standinSuite();
// A failed step never leaves the next one signing in to a cloud that is down.
afterEach(() => outage("none"));
type Rec = Record<string, unknown>;

async function cloud(path: string, method = "GET", body?: unknown): Promise<unknown> {
  const login = await fetch(suite.standin.url + "/api/auth/staff-login", {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ email: "manager@demo.test", password: "demo-manager", tenantId: null }),
  });
  const { token } = (await login.json()) as { token: string };
  const response = await fetch(suite.standin.url + path, {
    method,
    headers: { "Content-Type": "application/json", Authorization: "Bearer " + token },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  return response.status === 204 ? null : response.json();
}

const orders = async () => (await cloud("/api/orders?tenantId=" + TENANT + "&limit=500")) as Rec[];
const tableState = async (n: number) =>
  ((await cloud("/api/tables?tenantId=" + TENANT)) as Rec[]).find((t) => t.tableNumber === n)?.status;

async function outage(mode: "refuse" | "hang" | "none"): Promise<void> {
  const r = await fetch(suite.standin.url + "/__standin/outage", {
    method: "POST",
    body: JSON.stringify({ mode }),
  });
  assert.equal(r.status, 204);
}

interface Station {
  opened: OpenedPage;
  page: Page;
  alerts: string[];
}

async function station(
  mode: string,
  who: string,
  viewport: { width: number; height: number },
): Promise<Station> {
  const opened = await openStation(suite.browser, suite.server.url, mode, {
    viewport,
    init: hostScript(
      {},
      { print_settings: JSON.stringify({ receiptPrinterPort: "USB001", autoPrintPOS: true }) },
    ),
  });
  const alerts: string[] = [];
  opened.page.on("dialog", (d) => {
    alerts.push(d.message());
    void d.accept();
  });
  await signInAs(opened.page, who);
  return { opened, page: opened.page, alerts };
}

/** The cloud is back: the pages are told, so the outbox and the kept updates go at once. */
async function cloudReturns(...stations: Station[]): Promise<void> {
  await outage("none");
  for (const s of stations) await s.page.evaluate(() => window.dispatchEvent(new Event("online")));
}

async function tillSale(till: Page, name: string): Promise<void> {
  await till.locator(".cvl-pos .cvl-product", { hasText: "Cola" }).click();
  await till.fill(".cvl-pos-panel input[name=customer_name]", name);
  await till.fill(".cvl-pos-panel input[name=customer_phone]", "07700 900444");
  await till.click(".cvl-pos-pay");
  await till.locator(".cvl-checkout").waitFor();
  await till.click(".cvl-checkout-method[data-method=cash]");
  await till.locator(".cvl-checkout-pay").click();
}

async function waiterOrder(waiter: Page, table: number): Promise<void> {
  await waiter.selectOption(".cvl-waiter select[name=table]", String(table));
  await waiter.locator(".cvl-menu-card", { hasText: "Cola" }).locator(".cvl-menu-card-add").click();
  await waiter.click(".cvl-waiter-place");
}

async function kioskOrder(kiosk: Page, name: string): Promise<void> {
  await kiosk.locator(".cvl-menu-card", { hasText: "Cloudy lemonade" }).locator(".cvl-menu-card-add").click();
  await kiosk.fill("input[name=customerName]", name);
  await kiosk.fill("input[name=customerPhone]", "07700 900555");
  await kiosk.click(".cvl-kiosk-checkout");
  await kiosk.waitForSelector(".cvl-kiosk-method");
  await kiosk.click(".cvl-kiosk-place");
}

const card = (page: Page, n: number) => page.locator(`.cvl-table-card[data-table="${n}"]`);
/** The waiter's orders for a table: the outbox sends a stored order under the host's own source. */
const waiterOrders = (list: Rec[], table: number) =>
  list.filter(
    (o) =>
      o.tableNumber === table &&
      (o.staffMember as Rec | null)?.name === "Wren Patel" &&
      o.status !== "cancelled",
  );
/** The alerts of a sale, without the reservation reminders the demo's floor raises by itself. */
const saleAlerts = (alerts: string[]) => alerts.filter((a) => !/must be reserved/.test(a));

for (const [mode, table] of [
  ["refuse", 3],
  ["hang", 5],
] as const) {
  describe("while the cloud " + (mode === "refuse" ? "refuses connections" : "hangs"), () => {
    it("the till, the waiter and the kiosk sell once each and the cloud gets each order once", async () => {
      const till = await station("pos", "cashier", { width: 1366, height: 768 });
      await till.page.waitForSelector(".cvl-pos .cvl-product");
      const waiter = await station("tablet", "waiter", { width: 820, height: 1100 });
      await waiter.page.waitForSelector(".cvl-waiter select[name=table]");
      const kiosk = await station("kiosk", "kiosk", { width: 1366, height: 900 });
      await kiosk.page.waitForSelector(".cvl-kiosk .cvl-menu-card");
      const till0 = (await fakeHost(till.page)).drawerKicks.length;

      await outage(mode);
      const tillName = "Till " + mode;
      await tillSale(till.page, tillName);
      // Stored, printed, the drawer open and the cart reset, all before the cloud answers anything.
      const host = await until(
        () => fakeHost(till.page),
        (h) => h.drawerKicks.length === till0 + 1 && h.printJobs.some((j) => j.status === "printed"),
        "the till's receipt and drawer",
      );
      assert.equal(host.orders.length, 1, "one local order");
      assert.equal(host.printJobs.filter((j) => j.orderId === host.orders[0].id).length, 1);
      assert.equal(await till.page.locator(".cvl-pos-line").count(), 0, "the cart was reset");

      await waiterOrder(waiter.page, table);
      await until(
        async () => waiter.alerts.length,
        (n) => n > 0,
        "the waiter's alert",
      );
      assert.match(
        waiter.alerts[0],
        new RegExp("^Order \\S+ sent for table " + table + "\\. Kitchen ticket printed\\.$"),
      );
      assert.equal(await waiter.page.locator(".cvl-waiter-line").count(), 0, "the lines were cleared");
      const waiterHost = await fakeHost(waiter.page);
      assert.equal(waiterHost.orders.length, 1);
      assert.equal(waiterHost.receipts.filter((r) => r.orderData.template === "kitchen").length, 1);
      // The table shows taken at once.
      assert.match(
        (await waiter.page
          .locator(".cvl-waiter select[name=table] option[value='" + table + "']")
          .textContent()) ?? "",
        /🔴/,
      );

      const kioskName = "Kiosk " + mode;
      await kioskOrder(kiosk.page, kioskName);
      await kiosk.page.waitForSelector("text=Order Placed!", { timeout: 8000 });
      assert.deepEqual(kiosk.alerts, []);
      assert.equal((await fakeHost(kiosk.page)).orders.length, 1);
      assert.equal(
        (await fakeHost(kiosk.page)).receipts.filter((r) => r.orderData.source === "kiosk").length,
        1,
      );

      await cloudReturns(till, waiter, kiosk);
      const sold = await until(
        orders,
        (list) =>
          list.some((o) => o.customerName === tillName && o.paymentReceived === true) &&
          waiterOrders(list, table).length > 0 &&
          list.some((o) => o.customerName === kioskName),
        "the three orders in the cloud",
        60000,
      );
      assert.equal(sold.filter((o) => o.customerName === tillName).length, 1);
      assert.equal(waiterOrders(sold, table).length, 1);
      const kioskOrders = sold.filter((o) => o.customerName === kioskName);
      assert.equal(kioskOrders.length, 1);
      assert.notEqual(kioskOrders[0].paymentReceived, true, "a kiosk cash order stays for the counter");
      await until(
        () => tableState(table),
        (s) => s === "Occupied",
        "the waiter's table occupied",
        60000,
      );
      for (const s of [till, waiter, kiosk]) await s.opened.close();
    });

    it("a till reloaded shows its menu under its kept session", async () => {
      const till = await station("pos", "cashier", { width: 800, height: 600 });
      await till.page.waitForSelector(".cvl-pos .cvl-product");
      await outage(mode);
      await till.page.reload();
      // A page's cloud request waits 15 s before it gives up on a hanging
      // cloud: a till that waited for its tenant session would not show
      // its menu within this wait.
      await till.page.locator(".cvl-pos .cvl-product", { hasText: "Cola" }).waitFor({ timeout: 10000 });
      assert.deepEqual(
        await till.page.evaluate(() => {
          const shell = document.querySelector(".cvl-shell");
          return [shell?.getAttribute("data-layout"), shell?.getAttribute("data-screen")];
        }),
        ["standard", "pos"],
      );
      assert.equal(await till.page.locator(".cvl-login").count(), 0, "still signed in");
      await till.opened.close();
    });

    it("the tables screen settles the waiter's table and the cloud records it paid", async () => {
      const tables = await station("pos", "cashier", { width: 1366, height: 800 });
      await tables.page.locator("[data-nav=tables]").click();
      const pay = card(tables.page, table).getByRole("button", { name: "Process Payment" });
      await pay.waitFor({ timeout: 20000 });

      await outage(mode);
      await pay.click();
      await tables.page
        .getByRole("dialog", { name: "Process Payment - Table " + table })
        .getByRole("button", { name: "Process Payment" })
        .click();
      const host = await until(
        () => fakeHost(tables.page),
        (h) => h.calls.some((c) => c.name === "open_cash_drawer"),
        "the drawer",
      );
      assert.equal(host.receipts.filter((r) => r.orderData.template === "POS").length, 1);
      await until(
        async () => card(tables.page, table).locator(".cvl-table-state").textContent(),
        (s) => s === "Available",
        "the table shown free",
      );
      assert.deepEqual(saleAlerts(tables.alerts), []);

      await cloudReturns(tables);
      const paid = await until(
        async () => waiterOrders(await orders(), table),
        (list) => list.length === 1 && list[0].paymentReceived === true,
        "the table's order paid in the cloud",
        60000,
      );
      assert.equal(paid[0].paymentMethod, "cash");
      await until(
        () => tableState(table),
        (s) => s === "Available",
        "the table free in the cloud",
        60000,
      );
      // Still shown free once the lists reload from the cloud.
      await until(
        async () => card(tables.page, table).locator(".cvl-table-state").textContent(),
        (s) => s === "Available",
        "the table still shown free",
      );
      await tables.opened.close();
    });

    it("the tables screen frees and cleans tables at once and the cloud takes both later", async () => {
      const tables = await station("pos", "cashier", { width: 1366, height: 800 });
      await tables.page.locator("[data-nav=tables]").click();
      const state = (n: number) => card(tables.page, n).locator(".cvl-table-state");
      const press = (n: number, name: RegExp) => card(tables.page, n).getByRole("button", { name }).click();
      // Both tables seated while the cloud answers.
      for (const n of [1, table]) {
        await card(tables.page, n).waitFor({ timeout: 20000 });
        await press(n, /^Occupy$/);
        await until(
          () => tableState(n),
          (s) => s === "Occupied",
          "table " + n + " seated",
          20000,
        );
      }

      await outage(mode);
      await press(1, /^Free$/);
      await press(table, /Maintenance$/);
      await until(
        async () => state(1).textContent(),
        (s) => s === "Available",
        "table 1 shown free",
      );
      await until(
        async () => state(table).textContent(),
        (s) => s === "Cleaning",
        "the table shown cleaning",
      );
      assert.deepEqual(saleAlerts(tables.alerts), []);

      await cloudReturns(tables);
      await until(
        () => tableState(1),
        (s) => s === "Available",
        "table 1 free in the cloud",
        60000,
      );
      await until(
        () => tableState(table),
        (s) => s === "Cleaning",
        "the table cleaning in the cloud",
        60000,
      );
      await until(
        async () => [await state(1).textContent(), await state(table).textContent()],
        (s) => s[0] === "Available" && s[1] === "Cleaning",
        "both still shown so once the lists reload",
      );
      await tables.opened.close();
    });
  });
}
