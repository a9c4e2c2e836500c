// The point-of-sale screen in Chromium, signed in as the demo cashier against
// the cloud stand-in, inside the recording fake host of the print pipeline.
// With CVL_SCREENSHOT_DIR set, pictures at two till sizes are written there.
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import type { Page } from "playwright-core";
import { fakeHost, hostScript, until } from "./fakeHostPage";
import { openStation, signInAs, standinSuite, type OpenedPage } from "./browserHarness";

let opened: OpenedPage;
let page: Page;

// Registered before the suite, so it runs while the suite's browser is still open.
after(async () => {
  await opened?.close();
});

const suite = standinSuite();
const missing: string[] = [];
const shots = process.env.CVL_SCREENSHOT_DIR;

before(async () => {
  await suite.ready();
  if (shots) mkdirSync(shots, { recursive: true });
  opened = await openStation(suite.browser, suite.server.url, "pos", {
    viewport: { width: 1366, height: 768 },
    init: hostScript({}, { print_settings: JSON.stringify({ receiptPrinterPort: "USB001" }) }),
  });
  page = opened.page;
  page.on("response", (r) => {
    // The update check finds no release on the stand-in; that 404 is expected.
    if (r.status() === 404 && !r.url().includes("/versions/")) missing.push(r.url());
  });
  await signInAs(page, "cashier");
  await page.waitForSelector(".cvl-pos .cvl-product");
});

const tile = (name: string) => page.locator(".cvl-pos .cvl-product", { hasText: name });
const lines = () => page.locator(".cvl-pos-line");
const lineTexts = () => lines().allInnerTexts();

/** Works through the customisation dialog: the first choice of each step, then on to the cart. */
async function customise(): Promise<void> {
  await page.waitForSelector(".cvl-custom");
  for (let i = 0; i < 12 && (await page.locator(".cvl-custom").count()) > 0; i++) {
    const chosen = await page.locator(".cvl-custom .cvl-option--chosen").count();
    const options = page.locator(".cvl-custom .cvl-option-tile:not(:disabled)");
    if (chosen === 0 && (await options.count()) > 0) await options.first().click();
    else await page.locator(".cvl-custom-actions .cvl-button--primary").click();
    await page.waitForTimeout(150);
  }
  assert.equal(await page.locator(".cvl-custom").count(), 0, "the dialog finished the line");
}

describe("point-of-sale screen", () => {
  it("shows the fixture menu under Products and draws the shell's toolbar once", async () => {
    assert.equal((await page.textContent(".cvl-pos-title"))?.trim(), "Products");
    for (const name of ["Margherita", "Harbour Burger", "Cola", "Burger meal deal"])
      assert.equal(await tile(name).count(), 1, name + " is on the grid");
    assert.equal(await page.locator(".cvl-toolbar").count(), 1);
    assert.equal(await page.locator(".cvl-pos .cvl-toolbar").count(), 1, "inside the screen");
    assert.ok(await page.locator(".cvl-pos .cvl-cat-tile", { hasText: "All" }).count());
    // A cashier has no access to settings, so no telephony status in the toolbar.
    assert.equal(await page.locator(".cvl-toolbar .cvl-comm-chip").count(), 0);
  });

  it("gives a manager's toolbar the telephony status, every tool of it in reach at 800 × 600", async () => {
    const manager = await openStation(suite.browser, suite.server.url, "pos", {
      viewport: { width: 800, height: 600 },
    });
    try {
      await signInAs(manager.page, "manager");
      const chip = manager.page.locator(".cvl-pos .cvl-toolbar .cvl-comm-chip-main");
      await chip.waitFor();
      if (shots) await manager.page.screenshot({ path: join(shots, "pos-toolbar-manager-800.png") });
      // Each tool's centre is the tool itself: inside the window and under nothing else.
      const hidden = await manager.page.evaluate(() =>
        [...document.querySelectorAll(".cvl-toolbar button")]
          .filter((b) => {
            const r = b.getBoundingClientRect();
            const x = r.left + r.width / 2;
            const y = r.top + r.height / 2;
            const hit = document.elementFromPoint(x, y);
            return x < 0 || x > innerWidth || y < 0 || y > innerHeight || !hit || !b.contains(hit);
          })
          .map((b) => b.textContent),
      );
      assert.deepEqual(hidden, []);
    } finally {
      await manager.close();
    }
  });

  it("fills the order panel: a plain product joins its line, customised ones get their own", async () => {
    await tile("Cola").click();
    await tile("Cola").click();
    await tile("Skin-on fries").click();
    assert.equal(await lines().count(), 2);
    assert.match((await lineTexts())[0], /Cola[\s\S]*2[\s\S]*£3\.60/);

    await tile("Burger meal deal").click();
    await customise();
    await tile("Margherita").click();
    await customise();
    await tile("Margherita").click();
    await customise();
    assert.equal(await lines().count(), 5, "two customised pizzas stay two lines");
    assert.equal(await page.textContent(".cvl-pos-count"), "5");
    // The fixture's pizza campaign takes 10 % off the two pizzas.
    assert.match(await page.innerText(".cvl-pos-totals"), /Campaign Discount\s*-£1\.90/);
    const stored = await page.evaluate(() => JSON.parse(localStorage.getItem("pos_cart") ?? "[]").length);
    assert.equal(stored, 5, "the cart is kept under pos_cart");
    if (shots) await page.screenshot({ path: join(shots, "pos-1366x768.png") });
  });

  it("finds the fixture loyalty customer by phone", async () => {
    await page.fill(".cvl-pos-panel input[name=customer_phone]", "07700 900123");
    await page.waitForFunction(
      () => /Loyalty balance:\s*240/.test(document.querySelector(".cvl-pos-loyalty")?.textContent ?? ""),
      undefined,
      { timeout: 10000 },
    );
    const box = await page.innerText(".cvl-pos-loyalty");
    assert.match(box, /Will earn: \d+ pts/);
    assert.doesNotMatch(box, /No loyalty account/);
  });

  it("asks for a table when a dine-in order goes to payment without one", async () => {
    await page.click(".cvl-pos-types button:has-text('Dine In')");
    await page.waitForSelector(".cvl-pos-picker");
    await page.click(".cvl-pos-picker .cvl-modal-close");
    await page.click(".cvl-pos-pay");
    await page.waitForSelector(".cvl-pos-picker");
    await until(
      () => page.locator("text=Please select a table for dine-in orders").count(),
      (n) => n > 0,
      "the table warning",
    );
    const numbers = await page.locator(".cvl-pos-table strong").allInnerTexts();
    assert.deepEqual(numbers, ["1", "2", "3", "4", "5"]);
    if (shots) await page.screenshot({ path: join(shots, "pos-table-picker.png") });
    await page.click(".cvl-pos-table:has-text('3')");
    assert.equal(await page.locator(".cvl-pos-picker").count(), 0);
    assert.match(await page.innerText(".cvl-pos-table-line"), /Table 3[\s\S]*Change/);
    // With a table, "Process Payment" opens the checkout with the panel's total.
    await page.click(".cvl-pos-pay");
    await page.waitForSelector(".cvl-checkout-pay");
    assert.equal((await page.textContent("[data-testid=checkout-total]"))?.trim(), "£38.70");
    await page.click(".cvl-modal-backdrop .cvl-modal-close");
    assert.equal(await page.locator(".cvl-checkout-pay").count(), 0);
    assert.equal(await lines().count(), 5, "closing the checkout keeps the cart");
  });

  it("prints a preview receipt of the current cart", async () => {
    await page.click(".cvl-pos-actions button:has-text('Print')");
    await until(
      () => page.locator("text=Receipt printed!").count(),
      (n) => n > 0,
      "the printed notice",
    );
    const receipts = (await fakeHost(page)).receipts;
    const preview = receipts.find((r) => String(r.orderData.order_number ?? "").startsWith("PREVIEW-"));
    assert.ok(
      preview,
      "the preview reached the printer: " + JSON.stringify(receipts.map((r) => r.orderData)),
    );
  });

  it("keeps its layout at 1024×768 and empties everything on Clear Cart", async () => {
    await page.setViewportSize({ width: 1024, height: 768 });
    await page.waitForTimeout(300);
    const panel = await page.locator(".cvl-pos-panel").boundingBox();
    const pay = await page.locator(".cvl-pos-pay").boundingBox();
    assert.ok(panel && pay && pay.y + pay.height <= 768, "Process Payment stays on screen");
    if (shots) await page.screenshot({ path: join(shots, "pos-1024x768.png") });

    await page.click(".cvl-pos-actions button:has-text('Clear Cart')");
    assert.equal(await lines().count(), 0);
    assert.equal(await page.evaluate(() => localStorage.getItem("pos_cart")), null);
    assert.equal(await page.locator(".cvl-pos-table-line").count(), 0, "back to takeaway without a table");
    assert.equal(await page.inputValue(".cvl-pos-panel input[name=customer_phone]"), "");
    await page.click(".cvl-pos-pay");
    await until(
      () => page.locator("text=Cart is empty").count(),
      (n) => n > 0,
      "the empty-cart warning",
    );
  });

  it("puts the order panel below the products on a narrow screen, at most 42 % of the height", async () => {
    // A portrait tablet; the station's 800 × 600 keeps the panel beside the
    // products (the station layout suite checks that).
    await page.setViewportSize({ width: 640, height: 800 });
    await tile("Cola").click();
    await tile("Cloudy lemonade").click();
    await page.waitForTimeout(300);
    const body = await page.locator(".cvl-pos-body").boundingBox();
    const products = await page.locator(".cvl-pos-products").boundingBox();
    const panel = await page.locator(".cvl-pos-panel").boundingBox();
    assert.ok(body && products && panel);
    assert.ok(panel.y >= products.y + products.height - 1, "the panel sits below the products");
    assert.ok(panel.height <= body.height * 0.42 + 1, panel.height + " of " + body.height);
    const pay = await page.locator(".cvl-pos-pay").boundingBox();
    assert.ok(pay && pay.y + pay.height <= 800, "Process Payment stays on screen");
    if (shots) await page.screenshot({ path: join(shots, "pos-640x800.png") });
  });

  it("restores the cart after a reload, less the lines whose product left the menu", async () => {
    await page.evaluate(() => {
      const cart = JSON.parse(localStorage.getItem("pos_cart") ?? "[]") as Record<string, unknown>[];
      // A line saved before lines had ids, of a product deleted since.
      cart.push({
        product: { id: "prd-deleted", name: "Old pie", price: 4 },
        quantity: 1,
        modifications: [],
      });
      localStorage.setItem("pos_cart", JSON.stringify(cart));
    });
    await page.reload();
    await page.waitForSelector(".cvl-pos .cvl-product");
    await until(
      () => page.locator("text=Outdated cart items were removed. Please add products again.").count(),
      (n) => n > 0,
      "the outdated-items warning",
    );
    assert.deepEqual(
      (await lines().allInnerTexts()).map((text) => text.split("\n")[0]),
      ["Cola", "Cloudy lemonade"],
    );
    // The LAN clients find no station server here; nothing else may fail.
    assert.deepEqual(
      opened.problems.filter((p) => !/WebSocket|ERR_CONNECTION_REFUSED|Failed to load resource/.test(p)),
      [],
    );
    assert.deepEqual(missing, []);
  });

  it("checks a corrupted stored cart: bad quantities go, a bad price takes the menu's, with a notice", async () => {
    const line = (lineId: string, quantity: unknown, product: Record<string, unknown>, extra = {}) => ({
      lineId,
      product,
      quantity,
      modifications: [],
      ...extra,
    });
    const burger = { id: "prd-burger", name: "Harbour Burger", price: 11 };
    const margherita = { id: "prd-margherita", name: "Margherita", price: -11 };
    const corrupted = JSON.stringify([
      line("a", -2, burger),
      line("b", 2.5, burger),
      line("c", "3", burger),
      line("d", 1, margherita, { total_price: -11 }),
      line("e", 2, burger),
    ]);
    await page.evaluate((json) => localStorage.setItem("pos_cart", json), corrupted);
    await page.reload();
    await page.waitForSelector(".cvl-pos .cvl-product");
    await until(
      () => page.locator("text=Some lines of the saved cart were not valid: 3 removed, 1 corrected.").count(),
      (n) => n > 0,
      "the restored-cart notice",
    );
    const shown = await lineTexts();
    assert.deepEqual(
      shown.map((text) => text.split("\n")[0]),
      ["Harbour Burger", "Margherita"],
    );
    assert.ok(shown[1].includes("£9.50"), shown[1]);
    const stored = await page.evaluate(() =>
      (
        JSON.parse(localStorage.getItem("pos_cart") ?? "[]") as { quantity: number; total_price?: number }[]
      ).map((l) => [l.quantity, l.total_price ?? null]),
    );
    assert.deepEqual(stored, [
      [2, null],
      [1, 9.5],
    ]);
  });
});
