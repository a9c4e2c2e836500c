// The growth screen's customers, marketing and table QR codes in Chromium
// against the stand-in, as the demo manager: the customer drawer by keyboard,
// the inert marketing preview that still loads, a table code downloaded from
// the loopback QR image service, and a print layer that shows a tenant name
// made of markup as text. With CVL_SCREENSHOT_DIR set, pictures of the
// customers tab with its drawer and of the QR codes are written there.
import assert from "node:assert/strict";
import { mkdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import type { Page } from "playwright-core";
import { openStation, signInAs, standinSuite, type OpenedPage } from "./browserHarness";

let opened: OpenedPage;
let page: Page;

// Registered before the suite, so it runs while the suite's browser is still open.
after(async () => {
  await opened?.close();
});

const suite = standinSuite();
const shots = process.env.CVL_SCREENSHOT_DIR;

async function shoot(name: string): Promise<void> {
  if (shots) await page.screenshot({ path: join(shots, name + ".png"), fullPage: true });
}

async function requests(path: string): Promise<{ query: string }[]> {
  return (await (await fetch(suite.standin.url + "/__standin/requests?path=" + path)).json()) as {
    query: string;
  }[];
}

async function openGrowth(p: Page, tab: string): Promise<void> {
  await p.click("[data-nav=growth]");
  await p.click(`.cvl-gr [role=tab]:text-is('${tab}')`);
}

before(async () => {
  await suite.ready();
  if (shots) mkdirSync(shots, { recursive: true });
  opened = await openStation(suite.browser, suite.server.url, "admin");
  page = opened.page;
  await signInAs(page, "manager");
});

describe("growth tabs", () => {
  it("opens a customer's drawer with Enter and closes it with Escape", async () => {
    await openGrowth(page, "Customers");
    const ada = page.locator("[data-customer='cus-01174960701']");
    await ada.waitFor({ timeout: 15000 });
    await ada.focus();
    await page.keyboard.press("Enter");
    const drawer = page.locator("[data-testid=customer-drawer]");
    await drawer.locator("h3:text-is('Ada Byron')").waitFor();
    await drawer.locator("[data-testid=customer-consents] >> text=recorded by staff").waitFor();
    // Ada has thirteen orders: ten shown, then the rest.
    assert.equal(await drawer.locator("[data-testid=customer-orders] li").count(), 10);
    await drawer.locator("[data-testid=customer-consents]").scrollIntoViewIfNeeded();
    await shoot("growth-customer-drawer");
    await drawer.locator("button:text-is('Load more')").click();
    await page.waitForFunction(
      () => document.querySelectorAll("[data-testid=customer-orders] li").length === 13,
    );
    await page.keyboard.press("Escape");
    await drawer.waitFor({ state: "detached" });
    // Space opens it too.
    await page.locator("[data-customer='cus-01174960702']").focus();
    await page.keyboard.press(" ");
    await drawer.locator("text=Possible duplicate profile — not merged automatically.").waitFor();
    await page.keyboard.press("Escape");
    await drawer.waitFor({ state: "detached" });
  });

  it("keeps the marketing preview inert while it still loads its data", async () => {
    await fetch(suite.standin.url + "/__standin/requests", { method: "DELETE" });
    let release!: () => void;
    const held = new Promise<void>((resolve) => (release = resolve));
    await page.route("**/api/growth/marketing/campaigns?*", async (route) => {
      await held;
      await route.continue();
    });
    await page.click(".cvl-gr [role=tab]:text-is('Marketing')");
    const content = page.locator(".cvl-gr-soon-content");
    await content.locator("[data-testid=marketing-loading]").waitFor({ state: "attached" });
    assert.equal(await content.getAttribute("inert"), "");
    // A click where the panel lies lands on nothing inside it.
    const box = (await content.boundingBox())!;
    const inside = await page.evaluate(
      ([x, y]) => !!document.elementFromPoint(x, y)?.closest(".cvl-gr-soon-content"),
      [box.x + 10, box.y + 10],
    );
    assert.equal(inside, false);
    release();
    await content.locator("[data-testid=campaigns-panel]").waitFor({ state: "attached" });
    await page.unroute("**/api/growth/marketing/campaigns?*");
    for (const path of ["dashboard", "campaigns", "automations", "triggers", "offers"])
      assert.equal((await requests("/api/growth/marketing/" + path)).length >= 1, true, path);
    // The draft campaign is there, and its Launch button cannot be pressed through the card.
    await content.locator("text=Spring menu launch").waitFor({ state: "attached" });
    await page.mouse.click(box.x + box.width / 2, box.y + 40);
    assert.equal(await page.locator("[data-testid=campaign-wizard]").count(), 0);
  });

  it("shows one code per table and downloads a table's code from the QR image service", async () => {
    await page.click(".cvl-gr [role=tab]:text-is('Direct orders')");
    await page.click(".cvl-gr [role=tab]:text-is('QR codes')");
    await page.locator("[data-testid=qr-count]:text-is('5 QR code(s) — one per table')").waitFor();
    await page.waitForFunction(() => document.querySelectorAll(".cvl-qr-card img").length >= 1);
    const numbers = await page.$$eval(".cvl-qr-card", (cards) =>
      cards.map((c) => c.getAttribute("data-table")),
    );
    assert.deepEqual(numbers, ["1", "2", "3", "4", "5"]);
    // The settings mirror's website shows at once; the site information, which
    // knows the live address best, then replaces it with the hosted site.
    await page.waitForFunction(() =>
      (document.querySelector(".cvl-qr-example code")?.textContent ?? "").startsWith(
        "https://harbour-street-kitchen.corvella.site/menu?table=1&tenant=",
      ),
    );
    await page.waitForFunction(() => document.querySelectorAll(".cvl-qr-card img").length === 5);
    if (shots) await page.locator(".cvl-gr").screenshot({ path: join(shots, "growth-qr-codes.png") });
    const [download] = await Promise.all([page.waitForEvent("download"), page.click("[data-download='3']")]);
    assert.equal(download.suggestedFilename(), "table-3-qr.png");
    const bytes = readFileSync((await download.path())!);
    assert.equal(bytes.subarray(1, 4).toString("latin1"), "PNG");
    await page.locator("text=QR image saved.").waitFor();
    const asked = (await requests("/qr/v1/create-qr-code")).map((r) =>
      new URLSearchParams(r.query).get("data"),
    );
    assert.ok(asked.some((data) => data?.includes("table=3")));
  });

  it("prints the selected codes from a layer that shows a markup tenant name as text and alone on paper", async () => {
    const name = '<img src=x onerror="window.__hit=1"><b>Bold</b> & Co';
    const other = await openStation(suite.browser, suite.server.url, "admin");
    try {
      await other.page.route("**/api/tenants/session*", async (route) => {
        const response = await route.fetch();
        const body = (await response.json()) as { currentTenant: { name: string } };
        body.currentTenant.name = name;
        await route.fulfill({ response, json: body });
      });
      await signInAs(other.page, "manager");
      await openGrowth(other.page, "Direct orders");
      await other.page.click(".cvl-gr [role=tab]:text-is('QR codes')");
      await other.page.locator("[data-testid=qr-count]:text-is('5 QR code(s) — one per table')").waitFor();
      await other.page.click("button:text-is('Select all')");
      await other.page.click("button:text-is('Print selected (5)')");
      const layer = other.page.locator("[data-qr-print]");
      await layer.waitFor({ state: "attached" });
      await other.page.emulateMedia({ media: "print" });
      const seen = await other.page.evaluate(() => {
        const root = document.querySelector<HTMLElement>("[data-qr-print]")!;
        return {
          heading: root.querySelector("h1")?.textContent,
          injected: root.querySelectorAll("b, h1 img").length,
          cards: root.querySelectorAll(".cvl-qr-print-card").length,
          images: [...root.querySelectorAll(".cvl-qr-print-card img")].map(
            (i) => (i as HTMLImageElement).width,
          ),
          title: document.title,
          columns: getComputedStyle(root.querySelector(".cvl-qr-print-grid")!).gridTemplateColumns.split(" ")
            .length,
          // Under print media the layer is the one child of the body shown.
          shown: [...document.body.children]
            .filter((e) => getComputedStyle(e).display !== "none")
            .map((e) => e === root),
        };
      });
      assert.deepEqual(seen, {
        heading: name,
        injected: 0,
        cards: 5,
        images: [140, 140, 140, 140, 140],
        title: "QR Menu",
        columns: 3,
        shown: [true],
      });
      assert.equal(await other.page.evaluate(() => (window as { __hit?: number }).__hit), undefined);
      // The layer goes 1.5 s after it came.
      await layer.waitFor({ state: "detached", timeout: 5000 });
    } finally {
      await other.close();
    }
  });
});
