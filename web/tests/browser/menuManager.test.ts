// The menu manager in Chromium against the stand-in, as the demo manager:
// the fixture's menu and stock are listed, a large photo is stored within the
// size bounds, and a failed save keeps the form and shows why. With
// CVL_SCREENSHOT_DIR set, pictures of the tabs are written there.
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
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
  if (shots) await page.screenshot({ path: join(shots, name + ".png") });
}

async function tab(name: string): Promise<void> {
  await page.click(`.cvl-bo[data-screen=menu-manager] > .cvl-bo-tabs [role=tab]:text-is("${name}")`);
}

before(async () => {
  await suite.ready();
  if (shots) mkdirSync(shots, { recursive: true });
  opened = await openStation(suite.browser, suite.server.url, "admin");
  page = opened.page;
  await signInAs(page, "manager");
  await page.click("[data-nav=menu-manager]");
  await page.waitForSelector("[data-product=prd-margherita]", { timeout: 15000 });
});

async function faults(body: unknown, method = "POST"): Promise<void> {
  await fetch(suite.standin.url + "/__standin/faults", {
    method,
    headers: { "Content-Type": "application/json" },
    body: method === "POST" ? JSON.stringify(body) : undefined,
  });
}

describe("menu manager", () => {
  it("lists the demo menu, its category tree, the extras and the stock with its low-stock banner", async () => {
    await shoot("menu-products");
    assert.ok(await page.isVisible("[data-product=prd-burger-deal]"));
    await tab("Categories");
    const pizza = page.locator(".cvl-bo-card[data-depth='2']", { hasText: "Pizza" });
    assert.match((await pizza.textContent()) ?? "", /Mains · Order: 2/);
    await shoot("menu-categories");
    await tab("Extras");
    await page.waitForSelector("text=Extra cheese");
    await shoot("menu-extras");
    await tab("Stock");
    await page.waitForSelector("text=1 items are below reorder level or out of stock");
    assert.ok(await page.isVisible("text=Mozzarella (3 kg remaining)"));
    await shoot("menu-stock");
    await page.click('.cvl-bo-stock [role=tab]:text-is("Analytics")');
    await page.waitForSelector("td:text-is('Pizza dough')");
    await shoot("menu-stock-analytics");
    await tab("Products");
  });

  it("stores a noisy 3 MB photo at most 800 px wide and within 150 KB", async () => {
    // Random pixels barely compress, so the quality steps have real work to do.
    const png = await page.evaluate(async () => {
      const canvas = document.createElement("canvas");
      canvas.width = 1400;
      canvas.height = 1000;
      const context = canvas.getContext("2d")!;
      const pixels = context.createImageData(canvas.width, canvas.height);
      for (let i = 0; i < pixels.data.length; i++)
        pixels.data[i] = (i + 1) % 4 === 0 ? 255 : Math.random() * 256;
      context.putImageData(pixels, 0, 0);
      const blob: Blob = await new Promise((resolve) => canvas.toBlob((b) => resolve(b!), "image/png"));
      return Array.from(new Uint8Array(await blob.arrayBuffer()));
    });
    assert.ok(png.length > 3_000_000, "the photo is over 3 MB: " + png.length);
    await page.click("[data-product=prd-fries] >> text=Edit");
    await page.setInputFiles("input[type=file]", {
      name: "photo.png",
      mimeType: "image/png",
      buffer: Buffer.from(png),
    });
    await page.click(".cvl-bo-dialog .cvl-bo-primary");
    await page.waitForSelector(".cvl-bo-dialog", { state: "detached", timeout: 20000 }).catch(async (e) => {
      await shoot("menu-photo-failed");
      throw new Error(String(e) + " " + opened.problems.join(" | "));
    });
    // The card shows the image as the cloud now holds it (the menu is fetched afresh after a write).
    const url = (await page
      .waitForFunction(() => {
        const src = document.querySelector<HTMLImageElement>("[data-product=prd-fries] img")?.src ?? "";
        return src.startsWith("data:image/jpeg") ? src : null;
      })
      .then((h) => h.jsonValue())) as string;
    assert.match(url, /^data:image\/jpeg;base64,/);
    const size = await page.evaluate(async (src) => {
      const image = new Image();
      image.src = src;
      await image.decode();
      return { width: image.naturalWidth, bytes: atob(src.split(",")[1]).length };
    }, url);
    assert.equal(size.width, 800);
    assert.ok(size.bytes <= 150 * 1024, "stored " + size.bytes + " bytes");
  });

  it("keeps the form and shows the cloud's message when a save fails", async () => {
    await faults({ path: "/api/menu/products/prd-cola", method: "PUT", status: 500 });
    try {
      await page.click("[data-product=prd-cola] >> text=Edit");
      // A decimal comma, as staff type it in most of the station's languages.
      await page.fill(".cvl-bo-dialog input[name=price]", "2,20");
      await page.click(".cvl-bo-dialog .cvl-bo-primary");
      const alert = await page.waitForSelector(".cvl-bo-dialog [role=alert]");
      assert.ok(((await alert.textContent()) ?? "").length > 0);
      assert.equal(await page.inputValue(".cvl-bo-dialog input[name=price]"), "2,20");
      await shoot("menu-save-failed");
    } finally {
      await faults(null, "DELETE");
    }
    await page.click(".cvl-bo-dialog .cvl-bo-primary");
    await page.waitForSelector(".cvl-bo-dialog", { state: "detached" });
    // The list follows once the menu is fetched again after the write.
    await page.waitForFunction(
      () => document.querySelector("[data-product=prd-cola]")?.textContent?.includes("£2.20") ?? false,
    );
  });

  it("refuses a negative extra before it is sent, and an edited extra keeps its stock item's unit", async () => {
    const writes: { method: string; body: Record<string, unknown> }[] = [];
    const listen = (request: import("playwright-core").Request) => {
      if (new URL(request.url()).pathname.startsWith("/api/inventory") && request.method() !== "GET")
        writes.push({ method: request.method(), body: JSON.parse(request.postData() ?? "{}") });
    };
    page.on("request", listen);
    try {
      await tab("Extras");
      await page.waitForSelector("text=Extra cheese");
      const form = page.locator(".cvl-bo-extras .cvl-bo-section").nth(1);
      await form.locator("input[aria-label=Name]").fill("Chilli oil");
      await form.locator("input[aria-label=Price]").fill("-2");
      await form.locator("button:text-is('Add')").click();
      assert.equal(await form.locator("[role=alert]").textContent(), "The price cannot be negative.");
      await form.locator("input[aria-label=Price]").fill("");
      await form.locator("input[aria-label=Name]").fill(" extra CHEESE ");
      await form.locator("button:text-is('Add')").click();
      assert.equal(
        await form.locator("[role=alert]").textContent(),
        "“extra CHEESE” already exists here. Choose another name.",
      );
      assert.equal(writes.length, 0, JSON.stringify(writes));

      await page.locator("tr", { hasText: "Extra cheese" }).locator("button:text-is('Edit')").click();
      await form.locator("input[aria-label=Price]").fill("1.20");
      await form.locator("button:text-is('Update')").click();
      await page.waitForFunction(() =>
        [...document.querySelectorAll(".cvl-bo-extras tr")].some(
          (row) => row.textContent?.includes("Extra cheese") && row.textContent.includes("£1.20"),
        ),
      );
      assert.equal(writes.length, 1);
      assert.equal(writes[0].method, "PUT");
      assert.deepEqual(
        [
          writes[0].body.customizationPrice,
          writes[0].body.unit,
          writes[0].body.quantity,
          writes[0].body.category,
        ],
        [1.2, "portion", 80, "Toppings"],
      );
      assert.ok(await page.isVisible("text=80 portion"));
    } finally {
      page.off("request", listen);
      await tab("Products");
    }
  });
});
