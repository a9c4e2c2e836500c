// The all-orders screen in Chromium over the stand-in's demo restaurant, as
// its cashier: the fixture's orders of the last weeks by date, the search,
// status changes and their refusal, item edits (refused once the kitchen
// started), and refunds, never more than was paid. A second station, with a
// recording host, shows a cash refund opening the drawer on the receipt port.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import type { Page } from "playwright-core";
import { openStation, signInAs, standinSuite, type OpenedPage } from "./browserHarness";

const suite = standinSuite();

async function control(path: string, method = "POST", body?: unknown): Promise<unknown> {
  const r = await fetch(suite.standin.url + path, {
    method,
    headers: { "Content-Type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  return r.status === 204 ? null : r.json();
}

const requests = async (method: string, path: string) =>
  (
    (await control(
      "/__standin/requests?method=" + method + "&path=" + encodeURIComponent(path),
      "GET",
    )) as unknown[]
  ).length;

function localDate(daysAgo: number): string {
  const d = new Date();
  d.setDate(d.getDate() - daysAgo);
  const pad = (n: number) => String(n).padStart(2, "0");
  return d.getFullYear() + "-" + pad(d.getMonth() + 1) + "-" + pad(d.getDate());
}

async function openAllOrders(opened: OpenedPage, who: string): Promise<Page> {
  const page = opened.page;
  await signInAs(page, who);
  await page.getByRole("button", { name: "All Orders" }).first().click();
  await page.locator(".cvl-ao-row").first().waitFor({ timeout: 15000 });
  page.on("dialog", (dialog) => void dialog.accept());
  return page;
}

const row = (page: Page, id: string) => page.locator(`.cvl-ao-row[data-order-id="${id}"]`);
const dialog = (page: Page) => page.locator(".cvl-ao-dialog");

async function openOrder(page: Page, id: string) {
  await row(page, id).click();
  await dialog(page).waitFor();
}

async function closeOrder(page: Page) {
  await dialog(page).getByRole("button", { name: "Close" }).click();
  await dialog(page).waitFor({ state: "detached" });
}

describe("all orders as the cashier", () => {
  let opened: OpenedPage;
  let page: Page;

  before(async () => {
    opened = await openStation(suite.browser, suite.server.url, "pos");
    page = await openAllOrders(opened, "cashier");
  });
  after(async () => opened?.close());

  it("lists the latest orders of the last weeks, without the growth exclusion range", async () => {
    const ids = await page
      .locator(".cvl-ao-row")
      .evaluateAll((rows) => rows.map((r) => r.getAttribute("data-order-id")));
    assert.deepEqual(ids.slice(0, 4), ["ord-demo-4", "ord-demo-1", "ord-demo-2", "ord-demo-3"]);
    assert.ok(ids.includes("ord-past-10") && ids.includes("ord-past-4"));
    assert.ok(!ids.includes("ord-past-6"), "the excluded days stay out");
    await page
      .getByText("Latest 50 orders. Choose a date range to see every order in that period.")
      .waitFor();
    const refunded = (await row(page, "ord-past-4").textContent()) ?? "";
    assert.match(refunded, /Cancelled/);
    assert.match((await row(page, "ord-demo-1").textContent()) ?? "", /Table 4.*£/);
    await page.screenshot({ path: process.env.ALL_ORDERS_SCREENSHOT ?? "/tmp/all-orders.png" });
  });

  it("reads a date range in full and clears it again", async () => {
    await page.fill("input[name=from]", localDate(10));
    await page.fill("input[name=to]", localDate(0));
    await row(page, "ord-past-7").waitFor({ state: "detached" });
    assert.equal(await row(page, "ord-past-5").count(), 1);
    assert.equal(await row(page, "ord-past-6").count(), 0);
    await page.fill("input[name=from]", localDate(12));
    await page.fill("input[name=to]", localDate(11));
    await page.getByText("No orders in this date range").waitFor();
    await page.getByRole("button", { name: "Clear dates" }).click();
    await row(page, "ord-past-10").waitFor();
  });

  it("searches the loaded list by name, number and phone", async () => {
    await page.fill("input[name=order-search]", "07700");
    await page.waitForFunction(() => document.querySelectorAll(".cvl-ao-row").length === 1);
    assert.equal(await row(page, "ord-past-2").count(), 1);
    await page.fill("input[name=order-search]", "");
    await row(page, "ord-demo-1").waitFor();
  });

  it("keeps the status when the cloud refuses it, and cancels after the question", async () => {
    await control("/__standin/faults", "POST", { method: "PATCH", path: "/api/orders/*/status" });
    await openOrder(page, "ord-demo-4");
    await dialog(page).locator("select[name=order-status]").selectOption("ready");
    await dialog(page).getByText("Could not update status").waitFor();
    assert.equal(await dialog(page).locator("select[name=order-status]").inputValue(), "pending");
    await control("/__standin/faults", "DELETE");
    await dialog(page).getByRole("button", { name: "Cancel order" }).click();
    await dialog(page).locator('.cvl-ao-badge[data-status="cancelled"]').waitFor();
    await closeOrder(page);
    assert.match((await row(page, "ord-demo-4").textContent()) ?? "", /Cancelled/);
  });

  it("refuses to edit an order the kitchen started", async () => {
    await openOrder(page, "ord-demo-2");
    await dialog(page).getByRole("button", { name: "Edit items" }).click();
    await dialog(page)
      .getByText(
        "Kitchen already started this order — editing is blocked. Use refund if you need to reverse a payment.",
      )
      .waitFor();
    await closeOrder(page);
  });

  it("edits a pending order's lines, adds a product, and keeps at least one line", async () => {
    await openOrder(page, "ord-demo-1");
    await dialog(page).getByRole("button", { name: "Edit items" }).click();
    const quantities = dialog(page).locator(".cvl-ao-edit-line input[type=number][step='1']");
    assert.equal(await quantities.count(), 2);
    for (const q of await quantities.all()) await q.fill("0");
    await dialog(page).getByRole("button", { name: "Save changes" }).click();
    await dialog(page).getByText("Keep at least one item with quantity > 0.").waitFor();
    assert.equal(await requests("PUT", "/api/orders/ord-demo-1/items"), 0);

    await quantities.nth(0).fill("1");
    await dialog(page).getByRole("button", { name: "Add product…" }).click();
    await dialog(page).getByPlaceholder("Search products…").fill("fries");
    await dialog(page).locator(".cvl-ao-product", { hasText: "Skin-on fries" }).click();
    await page.screenshot({ path: process.env.ALL_ORDERS_EDIT_SCREENSHOT ?? "/tmp/all-orders-edit.png" });
    await dialog(page).getByRole("button", { name: "Save changes" }).click();
    await dialog(page).getByRole("button", { name: "Edit items" }).waitFor();
    const text = (await dialog(page).textContent()) ?? "";
    assert.match(text, /1× Margherita/);
    assert.match(text, /Skin-on fries/);
    assert.doesNotMatch(text, /Cola/);
    assert.match(text, /£13\.00/); // 9.50 + 3.50, priced again by the cloud
    await closeOrder(page);
  });

  it("refuses a refund above what was paid before anything is sent, then records a cash refund", async () => {
    await openOrder(page, "ord-past-3"); // cash, £8.00
    await dialog(page).getByRole("button", { name: "Refund" }).click();
    const amount = dialog(page).locator("input[name=refund-amount]");
    assert.equal(await amount.inputValue(), "8.00");
    assert.equal(await dialog(page).locator("select[name=refund-method]").inputValue(), "cash");
    await amount.fill("8.01");
    await dialog(page).getByRole("button", { name: "Confirm refund" }).click();
    await dialog(page).getByText("Enter a valid refund amount").waitFor();
    await page.screenshot({ path: process.env.ALL_ORDERS_REFUND_SCREENSHOT ?? "/tmp/all-orders-refund.png" });
    assert.equal(await requests("POST", "/api/orders/ord-past-3/refund"), 0);

    await amount.fill("8");
    await dialog(page).locator("input[name=refund-reason]").fill("  Cold food ");
    await dialog(page).getByRole("button", { name: "Confirm refund" }).click();
    await page.getByText("Cash refund recorded. Drawer should open.").first().waitFor();
    await dialog(page).locator('.cvl-ao-badge[data-status="cancelled"]').waitFor();
    assert.match((await dialog(page).textContent()) ?? "", /Refunded: £8\.00 \(refunded\) · Cold food/);
    assert.equal(await dialog(page).getByRole("button", { name: "Refund" }).count(), 0);
    await closeOrder(page);
  });

  it("defaults a card-paid order to the card method and shows the live server's 404 text", async () => {
    await control("/__standin/faults", "POST", { method: "POST", path: "/api/orders/*/refund", status: 404 });
    await openOrder(page, "ord-past-2");
    await dialog(page).getByRole("button", { name: "Refund" }).click();
    assert.equal(await dialog(page).locator("select[name=refund-method]").inputValue(), "card_manual");
    await dialog(page).getByRole("button", { name: "Confirm refund" }).click();
    await dialog(page)
      .getByText(
        "Refund is not available on the live server yet (API 404). Deploy the backend update, then try again.",
      )
      .waitFor();
    await control("/__standin/faults", "DELETE");
    await dialog(page).getByRole("button", { name: "Back" }).click();
    await closeOrder(page);
    assert.deepEqual(
      opened.problems.filter((p) => !/WebSocket|ERR_CONNECTION_REFUSED|Failed to load resource/.test(p)),
      [],
    );
  });
});

describe("all orders inside a station host", () => {
  // A host that answers every command with nothing and records the calls;
  // its HTTP facility is the browser's own fetch.
  const RECORDING_HOST = `
    window.__calls = [];
    window.__CVL_HOST__ = {
      invoke: (name, args) => { window.__calls.push([name, args]); return Promise.resolve(null); },
      http: {
        fetch: async (r) => {
          const body = r.body === undefined ? undefined : JSON.stringify(r.body);
          const answer = await fetch(r.url, { method: r.method, headers: r.headers, body });
          return { status: answer.status, statusText: answer.statusText, data: await answer.text() };
        },
      },
    };
    localStorage.setItem("print_settings", JSON.stringify({ receiptPrinterPort: "COM8" }));
  `;
  let opened: OpenedPage;

  before(async () => {
    opened = await openStation(suite.browser, suite.server.url, "pos", { init: RECORDING_HOST });
  });
  after(async () => opened?.close());

  it("opens the drawer on the receipt printer's port for a cash refund", async () => {
    const page = await openAllOrders(opened, "cashier");
    await openOrder(page, "ord-past-1");
    await dialog(page).getByRole("button", { name: "Refund" }).click();
    await dialog(page).getByRole("button", { name: "Confirm refund" }).click();
    await page.getByText("Cash refund recorded. Drawer should open.").first().waitFor();
    const calls = (
      await page.evaluate(() => (window as unknown as { __calls: [string, unknown][] }).__calls)
    ).filter(([name]) => name === "open_cash_drawer");
    assert.deepEqual(calls, [["open_cash_drawer", { printerPort: "COM8" }]]);
  });
});
