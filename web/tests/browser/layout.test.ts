// The category bar, product grid and customisation dialog in Chromium over the
// stand-in's menu: tile scrolling, the grid's columns, and the meal deal
// customised to a finished line.
import assert from "node:assert/strict";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, it } from "node:test";
import type { Page } from "playwright-core";
import { openPage, standinSuite, type OpenedPage } from "./browserHarness";

let opened: OpenedPage;
let page: Page;

// Registered before the suite, so it runs while the suite's browser is still open.
after(async () => {
  await opened?.close();
});

const suite = standinSuite({ root: join(import.meta.dirname, "layout-harness") });

before(async () => {
  await suite.ready();
  opened = await openPage(suite.browser, suite.server.url, { viewport: { width: 1200, height: 900 } });
  page = opened.page;
  await page.waitForFunction(() => document.title === "ready");
});

const columns = () => page.locator(".cvl-product-grid").getAttribute("data-columns");
const rootRow = () => page.locator('.cvl-cat-row[data-level="1"] .cvl-cat-scroll');
const scrollLeft = () => rootRow().evaluate((el) => el.scrollLeft);

it("shows the menu as tiles and grid, one screenshot of bar and grid", async () => {
  await page.locator(".cvl-product").first().waitFor();
  assert.equal(await columns(), "4");
  // Everything fits: neither arrow has anything to show.
  assert.equal(await page.getByRole("button", { name: "Scroll right" }).first().isDisabled(), true);
  assert.deepEqual(await page.locator('.cvl-cat-row[data-level="1"] .cvl-cat-name').allTextContents(), [
    "All",
    "Mains",
    "Sides",
    "Drinks",
    "Meal deals",
  ]);
  const shot = join(process.env.CVL_SCREENSHOT_DIR ?? tmpdir(), "catalogue-bar-grid.png");
  await page.screenshot({ path: shot });
  console.log("screenshot: " + shot);
});

it("follows the width with 2, 3 and 4 columns", async () => {
  for (const [width, expected] of [
    [480, "2"],
    [800, "3"],
    [1200, "4"],
  ] as const) {
    await page.setViewportSize({ width, height: 900 });
    await page.waitForFunction(
      (want) => document.querySelector(".cvl-product-grid")?.getAttribute("data-columns") === want,
      expected,
    );
  }
});

it("scrolls the tile row by its arrows and by the mouse wheel", async () => {
  await page.setViewportSize({ width: 420, height: 900 });
  await page.waitForFunction(() => {
    const el = document.querySelector('.cvl-cat-row[data-level="1"] .cvl-cat-scroll');
    return el !== null && el.scrollWidth > el.clientWidth;
  });
  assert.equal(await scrollLeft(), 0);
  assert.equal(await page.getByRole("button", { name: "Scroll left" }).first().isDisabled(), true);
  await page.getByRole("button", { name: "Scroll right" }).first().click();
  await page.waitForFunction(
    () => document.querySelector('.cvl-cat-row[data-level="1"] .cvl-cat-scroll')!.scrollLeft > 0,
  );
  await page.getByRole("button", { name: "Scroll left" }).first().click();
  await page.waitForFunction(
    () => document.querySelector('.cvl-cat-row[data-level="1"] .cvl-cat-scroll')!.scrollLeft === 0,
  );
  await rootRow().hover();
  await page.mouse.wheel(0, 150);
  await page.waitForFunction(
    () => document.querySelector('.cvl-cat-row[data-level="1"] .cvl-cat-scroll')!.scrollLeft > 0,
  );
  await page.setViewportSize({ width: 1200, height: 900 });
});

it("customises the meal deal to a finished line", async () => {
  await page.getByRole("button", { name: /Meal deals/ }).click();
  await page.getByRole("button", { name: /Burger meal deal/ }).click();
  const dialog = page.getByRole("dialog");
  await dialog.getByText("Step 1/3: Choose your burger").waitFor();
  await dialog.getByRole("button", { name: /Harbour Burger/ }).click();
  await dialog.getByText("Step 2/3: Choose a side").waitFor();
  await dialog.getByRole("button", { name: /Side salad/ }).click();
  await dialog.getByText("Step 3/3: Choose a drink").waitFor();
  await page.screenshot({ path: join(process.env.CVL_SCREENSHOT_DIR ?? tmpdir(), "catalogue-dialog.png") });
  await dialog.getByRole("button", { name: /Cloudy lemonade/ }).click();
  // The inventory's customisable items make an extras stage after the steps.
  await dialog.getByText("Burger meal deal · extras").waitFor();
  await dialog.getByRole("button", { name: "Add to Cart (£15.00)" }).click();
  await dialog.waitFor({ state: "detached" });
  const lines = await page.evaluate(() => (window as unknown as { cvlLines: unknown[] }).cvlLines);
  assert.equal(lines.length, 1);
  assert.deepEqual((lines[0] as { modifications: string[] }).modifications, [
    "Choose your burger: Harbour Burger",
    "Choose a side: Side salad",
    "Choose a drink: Cloudy lemonade",
  ]);
  assert.equal((lines[0] as { price: number }).price, 15);
  assert.deepEqual(opened.problems, []);
});
