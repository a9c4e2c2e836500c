// The menu service in Chromium against the cloud stand-in, read through the
// stand-in's request log: the versioned product cache, the fallback when the
// version endpoint is down, the one-time category cleanup, and thumbnails
// drawn on a real canvas.
import assert from "node:assert/strict";
import { join } from "node:path";
import { before, beforeEach, describe, it } from "node:test";
import type { Page } from "playwright-core";
import type { menuService } from "../../src/services/catalogue/menuService";
import type { makeThumbnail } from "../../src/services/catalogue/thumbnail";
import { standinSuite } from "./browserHarness";

interface Harness {
  cvlCatalogue: {
    menuService: typeof menuService;
    makeThumbnail: typeof makeThumbnail;
    imageSize(url: string): Promise<[number, number]>;
  };
}

let page: Page;
let tenant: string;
const suite = standinSuite({ root: join(import.meta.dirname, "catalogue-harness"), csp: false });

async function control(path: string, init: RequestInit = {}): Promise<unknown> {
  const response = await fetch(suite.standin.url + "/__standin/" + path, {
    ...init,
    headers: { "Content-Type": "application/json" },
  });
  const text = await response.text();
  return text ? JSON.parse(text) : undefined;
}

/** How many requests the stand-in saw for each menu path since the log was last cleared. */
async function menuRequests(): Promise<Record<string, number>> {
  const log = (await control("requests")) as { method: string; path: string }[];
  const counts: Record<string, number> = {};
  for (const r of log) counts[r.method + " " + r.path] = (counts[r.method + " " + r.path] ?? 0) + 1;
  return counts;
}

before(async () => {
  await suite.ready();
  const session = (await (
    await fetch(suite.standin.url + "/api/auth/staff-login", {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ email: "manager@demo.test", password: "demo-manager", tenantId: null }),
    })
  ).json()) as { token: string; tenantId: string };
  tenant = session.tenantId;
  page = await suite.browser.newPage();
  await page.goto(suite.server.url);
  await page.waitForFunction(() => document.title === "ready");
  await page.evaluate((token) => localStorage.setItem("cvl.station.admin.auth_token", token), session.token);
});

beforeEach(async () => {
  await control("faults", { method: "DELETE" });
  await control("requests", { method: "DELETE" });
});

const PRODUCTS = "GET /api/menu/products";
const VERSION = "GET /api/menu/version";

describe("menu service", () => {
  it("answers the cache for an equal version, and fetches again after a menu write", async () => {
    const result = await page.evaluate(async (t) => {
      const { menuService } = (window as unknown as Harness).cvlCatalogue;
      menuService.invalidateLocalCache(t);
      const first = await menuService.getProducts(t);
      return { count: first.length, cached: menuService.getCachedProducts(t)?.length ?? 0 };
    }, tenant);
    assert.ok(result.count > 0);
    assert.equal(result.cached, result.count);
    assert.deepEqual(await menuRequests(), { [PRODUCTS]: 1, [VERSION]: 1 });

    await control("requests", { method: "DELETE" });
    await page.evaluate(
      (t) => (window as unknown as Harness).cvlCatalogue.menuService.getProducts(t),
      tenant,
    );
    assert.deepEqual(await menuRequests(), { [VERSION]: 1 });

    const written = await page.evaluate(async (t) => {
      const { menuService } = (window as unknown as Harness).cvlCatalogue;
      let events = 0;
      window.addEventListener("cvl:menu-changed", () => events++);
      const id = await menuService.createProduct(t, {
        name: "Soup of the day",
        price: 4.5,
        category_id: "cat-mains",
      });
      const cachedAfterWrite = menuService.getCachedProducts(t);
      const products = await menuService.getProducts(t);
      return { id, events, cachedAfterWrite, found: products.some((p) => p.id === id) };
    }, tenant);
    assert.ok(written.id.startsWith("prd-"));
    assert.equal(written.events, 1);
    assert.equal(written.cachedAfterWrite, null);
    assert.ok(written.found);
  });

  it("stores the current time as version while the version endpoint is down, and fetches again next time", async () => {
    await control("faults", { method: "POST", body: JSON.stringify({ path: "/api/menu/version" }) });
    const stored = await page.evaluate(async (t) => {
      const { menuService } = (window as unknown as Harness).cvlCatalogue;
      menuService.invalidateLocalCache(t);
      const before = Date.now();
      await menuService.getProducts(t);
      const record = JSON.parse(localStorage.getItem("cvl_menu_products_v2:" + t) ?? "null");
      return { before, after: Date.now(), version: record?.menuVersion };
    }, tenant);
    assert.ok(stored.version >= stored.before && stored.version <= stored.after, JSON.stringify(stored));

    await control("faults", { method: "DELETE" });
    await control("requests", { method: "DELETE" });
    await page.evaluate(
      (t) => (window as unknown as Harness).cvlCatalogue.menuService.getProducts(t),
      tenant,
    );
    assert.deepEqual(await menuRequests(), { [PRODUCTS]: 1, [VERSION]: 2 });
  });

  it("clears the old category keys once while the session flag is set", async () => {
    const result = await page.evaluate(async (t) => {
      const { menuService } = (window as unknown as Harness).cvlCatalogue;
      const old = ["cvl_menu_categories_v3:" + t, "cvl_category_parent_overrides_v1:" + t];
      sessionStorage.removeItem("cvl_category_hierarchy_cleanup_v1");
      for (const key of [...old, "cvl_menu_categories_v7:" + t]) localStorage.setItem(key, "{}");
      await menuService.getCategories(t);
      const firstRun = old.map((key) => localStorage.getItem(key));
      const flag = sessionStorage.getItem("cvl_category_hierarchy_cleanup_v1");
      for (const key of old) localStorage.setItem(key, "{}");
      const categories = await menuService.getCategories(t);
      return {
        firstRun,
        flag,
        secondRun: old.map((key) => localStorage.getItem(key)),
        untouched: localStorage.getItem("cvl_menu_categories_v7:" + t),
        categories: categories.length,
      };
    }, tenant);
    assert.deepEqual(result.firstRun, [null, null]);
    assert.equal(result.flag, "1");
    assert.deepEqual(result.secondRun, ["{}", "{}"]);
    assert.equal(result.untouched, "{}");
    assert.ok(result.categories > 0);
  });
});

describe("thumbnail rule", () => {
  it("draws a 96 px JPEG from a 60,000-character image and keeps only that in local storage", async () => {
    const result = await page.evaluate(async (t) => {
      const { menuService, makeThumbnail, imageSize } = (window as unknown as Harness).cvlCatalogue;
      // Noise does not compress: a PNG of it is a long inline image.
      // 150 x 100 pixels of noise, which does not compress: about 60,000 characters as PNG.
      const canvas = document.createElement("canvas");
      canvas.width = 150;
      canvas.height = 100;
      const context = canvas.getContext("2d")!;
      const pixels = context.createImageData(150, 100);
      for (let i = 0; i < pixels.data.length; i++)
        pixels.data[i] = i % 4 === 3 ? 255 : Math.floor(Math.random() * 256);
      context.putImageData(pixels, 0, 0);
      const image = canvas.toDataURL("image/png");
      const thumb = await makeThumbnail(image);
      const id = await menuService.createProduct(t, { name: "Photo pizza", price: 10, image_url: image });
      const answered = (await menuService.getProducts(t)).find((p) => p.id === id);
      const stored = JSON.parse(localStorage.getItem("cvl_menu_products_v2:" + t) ?? "{}").items.find(
        (p: { id: string }) => p.id === id,
      );
      return {
        length: image.length,
        source: await imageSize(image),
        thumb: thumb.slice(0, 23),
        thumbSize: await imageSize(thumb),
        answeredFull: answered?.image_url === image,
        answeredThumb: answered?.image_thumb_url?.slice(0, 23),
        stored: {
          image_url: stored?.image_url,
          thumb: stored?.image_thumb_url?.slice(0, 23),
          uncached: stored?.image_uncached,
        },
        storedHasFull: (localStorage.getItem("cvl_menu_products_v2:" + t) ?? "").includes(
          image.slice(100, 200),
        ),
      };
    }, tenant);
    assert.ok(result.length > 58000 && result.length < 70000, String(result.length));
    assert.equal(result.thumb, "data:image/jpeg;base64,");
    const [w, h] = result.source;
    assert.deepEqual(result.thumbSize, [96, Math.max(1, Math.round((h * 96) / w))]);
    assert.equal(result.answeredFull, true);
    assert.equal(result.answeredThumb, "data:image/jpeg;base64,");
    assert.deepEqual(result.stored, { image_url: null, thumb: "data:image/jpeg;base64,", uncached: true });
    assert.equal(result.storedHasFull, false);
  });
});
