// The menu service with a 1,000-product menu (five products with inline
// images of about 60,000 characters), in Chromium against the cloud stand-in:
// time until the products source first answers from the cache (the stored
// list read back, and getProducts with an unchanged version) and from a cold
// fetch, and the size of the stored records. Figures are printed only.
// Usage (from web/): node --import tsx ../bench/menu_catalogue.mts [runs]
import { readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { menuService } from "../web/src/services/catalogue/menuService";
import {
  buildPage,
  freePort,
  launchChromium,
  serveFolder,
} from "../web/tests/browser/browserHarness";
import { startStandin } from "../web/tests/standin";

const runs = Math.max(1, Number(process.argv[2] ?? "7") || 7);
const PRODUCTS = 1000;
const IMAGES = 5;
const here = import.meta.dirname;

type Service = typeof menuService;
type Page = Awaited<ReturnType<Awaited<ReturnType<typeof launchChromium>>["newPage"]>>;

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

async function noiseImages(page: Page, count: number): Promise<string[]> {
  return page.evaluate((n) => {
    const images: string[] = [];
    const canvas = document.createElement("canvas");
    canvas.width = 150;
    canvas.height = 100;
    const context = canvas.getContext("2d")!;
    for (let k = 0; k < n; k++) {
      const pixels = context.createImageData(150, 100);
      for (let i = 0; i < pixels.data.length; i++)
        pixels.data[i] = i % 4 === 3 ? 255 : Math.floor(Math.random() * 256);
      context.putImageData(pixels, 0, 0);
      images.push(canvas.toDataURL("image/png"));
    }
    return images;
  }, count);
}

const port = await freePort();
const built = await buildPage(
  "http://127.0.0.1:" + port + "/api",
  join(here, "..", "web", "tests", "browser", "catalogue-harness"),
);
const server = await serveFolder(built.outDir, { csp: false });
const browser = await launchChromium();
const fixturePath = join(tmpdir(), "cvl-bench-menu-" + process.pid + ".json");
let standin: Awaited<ReturnType<typeof startStandin>> | undefined;
try {
  const page = await browser.newPage();
  await page.goto(server.url);
  await page.waitForFunction(() => document.title === "ready");

  const images = await noiseImages(page, IMAGES);
  const fixture = JSON.parse(
    readFileSync(
      join(
        here,
        "..",
        "tools",
        "cloud-standin",
        "fixtures",
        "demo-restaurant.json",
      ),
      "utf8",
    ),
  ) as {
    products: Record<string, unknown>[];
    categories: { id: string; name: string }[];
  };
  const template = fixture.products;
  fixture.products = Array.from({ length: PRODUCTS }, (_, i) => {
    const base = template[i % template.length];
    const category = fixture.categories[i % fixture.categories.length];
    return {
      ...base,
      id: "prd-bench-" + i,
      name: String(base.name) + " " + (i + 1),
      categoryId: category.id,
      categoryName: category.name,
      sortOrder: i,
      ...(i % (PRODUCTS / IMAGES) === 0
        ? { imageUrl: images[(i / (PRODUCTS / IMAGES)) % IMAGES] }
        : {}),
    };
  });
  writeFileSync(fixturePath, JSON.stringify(fixture));
  standin = await startStandin({
    CVL_STANDIN_PORT: String(port),
    CVL_STANDIN_FIXTURE: fixturePath,
  });
  const session = (await (
    await fetch(standin.url + "/api/auth/staff-login", {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({
        email: "manager@demo.test",
        password: "demo-manager",
        tenantId: null,
      }),
    })
  ).json()) as { token: string; tenantId: string };
  await page.evaluate(
    (token) => localStorage.setItem("cvl.station.admin.auth_token", token),
    session.token,
  );

  const figures = await page.evaluate(
    async ({ tenant, n }) => {
      const service = (
        window as unknown as { cvlCatalogue: { menuService: Service } }
      ).cvlCatalogue.menuService;
      const cold: number[] = [];
      const versioned: number[] = [];
      const stored: number[] = [];
      let count = 0;
      for (let r = 0; r < n; r++) {
        service.invalidateLocalCache(tenant);
        let t = performance.now();
        count = (await service.getProducts(tenant)).length;
        cold.push(performance.now() - t);
        t = performance.now();
        service.getCachedProducts(tenant);
        stored.push(performance.now() - t);
        t = performance.now();
        await service.getProducts(tenant);
        versioned.push(performance.now() - t);
      }
      await service.getCategories(tenant);
      return {
        count,
        cold,
        stored,
        versioned,
        productsRecord: (
          localStorage.getItem("cvl_menu_products_v2:" + tenant) ?? ""
        ).length,
        categoriesRecord: (
          localStorage.getItem("cvl_menu_categories_v6:" + tenant) ?? ""
        ).length,
      };
    },
    { tenant: session.tenantId, n: runs },
  );
  const products = (
    await (
      await fetch(standin.url + "/api/menu/products", {
        headers: { Authorization: "Bearer " + session.token },
      })
    ).text()
  ).length;

  const ms = (values: number[]) =>
    median(values).toFixed(1) +
    " ms (min " +
    Math.min(...values).toFixed(1) +
    ")";
  console.log(
    "menu: " +
      figures.count +
      " products, " +
      IMAGES +
      " with inline images of " +
      images[0].length +
      " characters",
  );
  console.log("runs: " + runs + " (median, in the page)");
  console.log(
    "cold fetch (no cache): getProducts          " + ms(figures.cold),
  );
  console.log(
    "from cache: stored list read back           " + ms(figures.stored),
  );
  console.log(
    "from cache: getProducts, version unchanged  " + ms(figures.versioned),
  );
  console.log(
    "cloud answer /menu/products                 " +
      (products / 1024).toFixed(0) +
      " KiB",
  );
  console.log(
    "stored products record                      " +
      (figures.productsRecord / 1024).toFixed(0) +
      " KiB (characters)",
  );
  console.log(
    "stored categories record                    " +
      (figures.categoriesRecord / 1024).toFixed(1) +
      " KiB (characters)",
  );
} finally {
  await browser.close();
  await server.close();
  await standin?.stop();
  built.remove();
  rmSync(fixturePath, { force: true });
}
