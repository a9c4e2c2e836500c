// The website editor and the growth screen's brand tab (where a manager opens
// the editor) in Chromium against
// the stand-in, as the demo manager on the admin entry: the demo restaurant's
// hosted site, review moderation, the custom domain and a save; the brand and
// its marketing images; the embed codes copied with clipboard permission.
// With CVL_SCREENSHOT_DIR set, pictures of the editor and the brand tab are
// written there.
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import type { Page } from "playwright-core";
import { openStation, signInAs, standinSuite, type OpenedPage } from "./browserHarness";

let opened: OpenedPage;
let page: Page;
let token: string;
let tenantId: string;

// Registered before the suite, so it runs while the suite's browser is still open.
after(async () => {
  await opened?.close();
});

const suite = standinSuite();
const shots = process.env.CVL_SCREENSHOT_DIR;

/** The screen scrolls inside the shell, so the picture is taken in a tall window. */
async function shoot(name: string): Promise<void> {
  if (!shots) return;
  const size = page.viewportSize();
  await page.setViewportSize({ width: 1366, height: 3600 });
  await page.screenshot({ path: join(shots, name + ".png") });
  if (size) await page.setViewportSize(size);
}

async function api<T>(path: string, method = "GET", body?: unknown): Promise<T> {
  const response = await fetch(suite.standin.url + "/api" + path + "?tenantId=" + tenantId, {
    method,
    headers: { "Content-Type": "application/json", Authorization: "Bearer " + token },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  return (await response.json()) as T;
}

async function openBrandTab(sub: "Profile" | "Materials"): Promise<void> {
  await page.click("[data-nav=growth]");
  await page.click("[role=tab]:text-is('Brand Centre')");
  await page.click(`[role=tab]:text-is('${sub}')`);
  await page.waitForSelector("[data-testid=brand-centre] [data-section]", { timeout: 15000 });
}

/** A manager reaches the website editor through the growth screen's brand tab. */
async function openEditor(): Promise<void> {
  await openBrandTab("Profile");
  await page.waitForSelector("[data-screen=website][data-site-mode]", { timeout: 15000 });
}

before(async () => {
  await suite.ready();
  if (shots) mkdirSync(shots, { recursive: true });
  const login = (await (
    await fetch(suite.standin.url + "/api/auth/staff-login", {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ email: "manager@demo.test", password: "demo-manager", tenantId: null }),
    })
  ).json()) as { token: string; tenantId: string };
  ({ token, tenantId } = login);
  opened = await openStation(suite.browser, suite.server.url, "admin");
  page = opened.page;
  await page.context().grantPermissions(["clipboard-read", "clipboard-write"], { origin: suite.server.url });
  await signInAs(page, "manager");
});

describe("website editor", () => {
  it("shows the demo restaurant's hosted site", async () => {
    await openEditor();
    assert.equal(await page.getAttribute("[data-screen=website]", "data-site-mode"), "hosted");
    assert.equal(
      await page.textContent("[data-testid=live-address]"),
      "https://harbour-street-kitchen.corvella.site",
    );
    assert.equal(await page.inputValue("input[name=heroTitle]"), "Pizza, pasta and sea air");
    assert.equal(await page.inputValue("input[name=restaurantName]"), "Harbour Street Kitchen");
    assert.equal(await page.inputValue("input[name=deal1Price]"), "£24.00");
    await page.waitForSelector("[data-review]");
    assert.deepEqual(
      await page.$$eval("[data-review]", (cards) => cards.map((c) => c.getAttribute("data-status"))),
      ["approved", "pending", "pending"],
    );
    assert.match((await page.textContent("[data-review=rev-2]")) ?? "", /Tom W\. · 4\/5.*Waiting/);
    await page.waitForSelector("[data-product]");
    assert.ok((await page.$$("[data-product]")).length >= 3);
    // The pizza theme's logo box, and no embed section on a hosted site.
    assert.match((await page.textContent("[data-section=brand]")) ?? "", /200 × 72 px/);
    assert.equal(await page.$("[data-section=embed]"), null);
    await page.waitForSelector("text=4 of 5 logo generations left");
    assert.ok(await page.$("[data-testid=brand-centre] [data-screen=website]"), "the editor is embedded");
    await shoot("website-editor");
  });

  it("approves a review, adds and verifies a custom domain, and saves the homepage title", async () => {
    await page.click("[data-review=rev-2] button:text-is('Approve')");
    await page.waitForSelector("[data-review=rev-2][data-status=approved]");
    assert.equal(await page.$("[data-review=rev-2] button:text-is('Approve')"), null);

    await page.fill("input[name=customDomain]", "  order.harbour.example ");
    await page.click("button:text-is('Add domain')");
    await page.waitForSelector("text=Domain saved — add the DNS record, then verify.");
    assert.equal(
      await page.textContent("[data-testid=dns-record]"),
      "CNAME order.harbour.example → sites.corvella.site",
    );
    // Still pending: the live address stays on the subdomain.
    assert.equal(
      await page.textContent("[data-testid=live-address]"),
      "https://harbour-street-kitchen.corvella.site",
    );
    await page.click("button:text-is('Verify DNS')");
    await page.waitForSelector("text=Domain is active. QR Menu will use it automatically.");
    assert.equal(await page.textContent("[data-testid=live-address]"), "https://order.harbour.example");
    // The brand card above the editor follows the site's new address.
    await page.waitForSelector(".cvl-br-site:text-is('https://order.harbour.example')");

    await page.fill("input[name=heroTitle]", "  Wood-fired by the water ");
    await page.click(".cvl-web-header button:text-is('Save')");
    await page.waitForSelector("text=Site settings saved", { timeout: 10000 });
    const settings = await api<{ siteContent: Record<string, string>; site: { mode: string } }>("/settings");
    assert.equal(settings.siteContent.heroTitle, "Wood-fired by the water");
    assert.equal(settings.siteContent.deal2Title, "Lunch box", "the other texts are kept");
    assert.equal(settings.site.mode, "hosted");
  });
});

async function logoPixels(selector: string): Promise<{ size: number[]; corner: number; centre: number }> {
  return page.$eval(selector, async (img) => {
    const picture = img as HTMLImageElement;
    await picture.decode();
    const canvas = document.createElement("canvas");
    canvas.width = picture.naturalWidth;
    canvas.height = picture.naturalHeight;
    const context = canvas.getContext("2d")!;
    context.drawImage(picture, 0, 0);
    const w = canvas.width;
    const h = canvas.height;
    return {
      size: [w, h],
      corner: context.getImageData(1, 1, 1, 1).data[3],
      centre: context.getImageData(Math.floor(w / 2), Math.floor(h / 2), 1, 1).data[3],
    };
  });
}

describe("logo", () => {
  it("fits an uploaded picture into the theme's box on transparency, and uses a generated one", async () => {
    await openEditor();
    // A wide opaque picture: fitted by its width, it leaves transparent bands above and below.
    const dataUrl = await page.evaluate(() => {
      const canvas = document.createElement("canvas");
      canvas.width = 1600;
      canvas.height = 400;
      const context = canvas.getContext("2d")!;
      context.fillStyle = "#1d4ed8";
      context.fillRect(0, 0, 1600, 400);
      return canvas.toDataURL("image/png");
    });
    await page.setInputFiles("input[name=logo]", {
      name: "logo.png",
      mimeType: "image/png",
      buffer: Buffer.from(dataUrl.split(",")[1], "base64"),
    });
    await page.waitForSelector("text=Logo uploaded (auto-resized)");
    const src = (await page.getAttribute(".cvl-web-logo-box img", "src")) ?? "";
    assert.match(src, /^data:image\/png;base64,/);
    assert.deepEqual(await logoPixels(".cvl-web-logo-box img"), { size: [200, 72], corner: 0, centre: 255 });

    await page.click("button:text-is('Remove logo')");
    await page.click("button:text-is('Generate a logo')");
    await page.waitForSelector("button:text-is('Use as logo')");
    assert.match((await page.textContent("[data-section=brand]")) ?? "", /3 of 5 logo generations left/);
    await page.click("button:text-is('Use as logo')");
    // The save geocodes first (over a second), so its running state is seen before it ends.
    await page.waitForSelector(".cvl-web-header button:text-is('Saving…')");
    await page.waitForSelector(".cvl-web-header button:text-is('Save')", { timeout: 10000 });
    await page.waitForSelector("text=Site settings saved");
    const stored = await api<{ siteContent: { logoUrl: string } }>("/settings");
    assert.match(stored.siteContent.logoUrl, /^data:image\/png;base64,/);
    await page.waitForSelector(".cvl-br-logo img");
    assert.deepEqual(await logoPixels(".cvl-web-logo-box img"), { size: [200, 72], corner: 0, centre: 255 });
  });
});

describe("brand centre", () => {
  it("shows and saves the brand, with the website editor below it", async () => {
    await openBrandTab("Profile");
    assert.equal(await page.textContent("[data-testid=brand-name]"), "Harbour Street Kitchen");
    assert.equal(await page.inputValue("input[name=primaryColor]"), "#9A3412");
    await shoot("brand-profile");
    await page.fill("input[name=tagline]", "Pizza by the harbour");
    await page.click("button:text-is('Save brand')");
    await page.waitForSelector("[data-section=brand-profile] >> text=Saved.");
    assert.equal((await api<{ tagline: string }>("/growth/brand")).tagline, "Pizza by the harbour");
  });

  it("draws each marketing image at its size, with the band and stripe colours, and downloads it", async () => {
    await openBrandTab("Materials");
    // Only the two active codes are offered.
    assert.equal((await page.$$("select[name=qr] option")).length, 2);
    const sizes = {
      table_card: [1080, 1480],
      package_sticker: [1080, 1080],
      flyer_a5: [1240, 1754],
      instagram_post: [1080, 1080],
      instagram_story: [1080, 1920],
    };
    for (const [kind, [width, height]] of Object.entries(sizes)) {
      await page.selectOption("select[name=kind]", kind);
      await page.waitForSelector(`canvas[data-kind=${kind}]`);
      const band = Math.round(0.18 * height);
      const qrLeft = Math.round((width - 0.42 * Math.min(width, height)) / 2);
      const points = [
        [8, 8], // the band
        [width - 8, band + 6], // the accent stripe
        [8, band + 14], // the background below it
        // A dark module of the QR code's finder pattern, inside its one-module margin.
        [qrLeft + 20, Math.round(0.42 * height) + 20],
      ];
      const drawn = await page.$eval(
        "canvas[data-testid=marketing-image]",
        (canvas, at) => {
          const c = canvas as HTMLCanvasElement;
          const context = c.getContext("2d")!;
          return {
            size: [c.width, c.height],
            colours: at.map(([x, y]) => [...context.getImageData(x, y, 1, 1).data]),
          };
        },
        points,
      );
      const [bandColour, stripe, below, qrCorner] = drawn.colours;
      assert.deepEqual(drawn.size, [width, height], kind);
      assert.deepEqual(bandColour, [0x9a, 0x34, 0x12, 255], kind + " band");
      assert.deepEqual(stripe, [0xf5, 0x9e, 0x0b, 255], kind + " stripe");
      assert.deepEqual(below, [0xff, 0xf7, 0xed, 255], kind + " background");
      assert.ok(qrCorner[0] < 80, kind + " QR finder pattern");
    }
    await shoot("brand-materials");
    const [download] = await Promise.all([
      page.waitForEvent("download"),
      page.click("button:text-is('Download PNG')"),
    ]);
    assert.equal(download.suggestedFilename(), "instagram_story.png");
  });
});

describe("embed mode", () => {
  it("shows only the embed section and copies each code", async () => {
    await api("/settings", "PUT", {
      site: { embedEnabled: true, existingWebsite: "https://harbourstreetkitchen.example" },
    });
    await page.reload();
    await openEditor();
    assert.equal(await page.getAttribute("[data-screen=website]", "data-site-mode"), "embed");
    for (const section of ["brand", "deposit", "reviews", "content", "products", "domain"])
      assert.equal(await page.$(`[data-section=${section}]`), null, section);
    assert.equal(await page.getAttribute(".cvl-web-preview iframe", "height"), "520");
    for (const [name, label] of [
      ["menu", "Menu embed code"],
      ["reservation", "Reservation embed code"],
    ]) {
      await page.click(`[data-embed-code=${name}] button:text-is('Copy')`);
      await page.waitForSelector(`text=${label} copied`);
      const copied = await page.evaluate(() => navigator.clipboard.readText());
      assert.equal(copied, await page.textContent(`[data-embed-code=${name}] pre`));
      assert.match(copied, /^<iframe src="http:\/\/127\.0\.0\.1:\d+\/site-embed\//);
    }
    await shoot("website-embed");
  });
});
