// The customer display in Chromium over the stand-in: the board of the demo
// restaurant's orders, and the sale view following a till's basket through
// the storage event and, on its own, the broadcast channel.
import assert from "node:assert/strict";
import { after, before, it } from "node:test";
import type { Page } from "playwright-core";
import {
  openStation,
  signInAs,
  standinCall,
  standinSession,
  standinSuite,
  type OpenedPage,
} from "./browserHarness";

let board: OpenedPage;
let sale: Page;

// Registered before the suite, so it runs while the suite's browser is still open.
after(async () => {
  await board?.close();
});

const suite = standinSuite();

before(async () => {
  await suite.ready();
  board = await openStation(suite.browser, suite.server.url, "customer", {
    viewport: { width: 1600, height: 900 },
  });
  await signInAs(board.page, "display");
  // A second window of the same station (one origin, shared storage), as the till's mini screen.
  sale = await board.page.context().newPage();
  await sale.goto(suite.server.url + "?mode=customer&view=sale");
});

it("shows preparing and ready orders on the board", async () => {
  const page = board.page;
  const ready = page.getByRole("region", { name: /YOUR ORDER IS READY/ });
  const preparing = page.getByRole("region", { name: /PREPARING/ });
  await ready.getByText("#W1003").waitFor({ timeout: 15000 });
  for (const n of ["#W1001", "#W1002", "#W1004"]) await preparing.getByText(n).waitFor();
  assert.match((await ready.textContent()) ?? "", /✓ READY — PLEASE COLLECT/);
  await page.screenshot({ path: process.env.BOARD_SCREENSHOT ?? "/tmp/customer-board.png" });
});

const basket = (lines: number, payment: unknown = null) => ({
  tenantId: "3f6c1a52-8f1e-4c3b-9a57-2d1e6b0c9a10",
  lines: Array.from({ length: lines }, (_, i) => ({
    id: "l" + i,
    name: ["Margherita", "Cola", "Skin-on fries"][i % 3],
    quantity: 1 + i,
    unitPrice: 3.5,
    lineTotal: 3.5 * (1 + i),
    note: i === 0 ? "No basil" : null,
  })),
  subtotal: 10.5,
  discount: 0,
  tax: 1.75,
  total: 10.5,
  payment,
  tableNumber: 4,
  updatedAt: Date.now(),
});

it("follows the till's basket over the storage event and over the broadcast channel alone", async () => {
  await sale.waitForSelector(".cvl-cd-sale-view");
  await board.page.evaluate(
    (state) => localStorage.setItem("cvl.customer_screen", JSON.stringify(state)),
    basket(1),
  );
  await sale.getByText("1×").waitFor();
  await sale.getByText("No basil").waitFor();
  // Only the channel this time: the stored state stays the one-line basket.
  await board.page.evaluate(
    (state) => {
      new BroadcastChannel("cvl-customer-screen").postMessage(
        JSON.stringify({ ...state, updatedAt: Date.now() }),
      );
    },
    basket(2, {
      url: "https://pay.example.test/p/abc",
      amount: 10.5,
      currency: "GBP",
      orderId: "o1",
      status: "awaiting",
    }),
  );
  await sale.getByText("2×").waitFor();
  await sale.getByText("Scan to pay").waitFor();
  // The code is drawn: the canvas holds dark modules, not just the light background.
  await sale.waitForFunction(() => {
    const c = document.querySelector<HTMLCanvasElement>("canvas.cvl-cd-qr");
    if (!c || c.width !== 240) return false;
    const data = c.getContext("2d")!.getImageData(0, 0, 240, 240).data;
    for (let i = 0; i < data.length; i += 4)
      if (data[i] === 0x0f && data[i + 1] === 0x17 && data[i + 2] === 0x2a) return true;
    return false;
  });
  await sale.setViewportSize({ width: 1024, height: 600 });
  await sale.screenshot({ path: process.env.SALE_SCREENSHOT ?? "/tmp/customer-sale.png" });
});

async function managerFetch(path: string, method: string, body?: unknown): Promise<Response> {
  const url = suite.standin.url;
  return standinCall(url, await standinSession(url), path, method, body);
}

type Box = { x: number; y: number; width: number; height: number };
const overlaps = (a: Box, b: Box) =>
  a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;

it("keeps the ready heading's count clear of its page dots at 800 × 600, in English and German", async () => {
  const page = board.page;
  await page.setViewportSize({ width: 800, height: 600 });
  const heading = page.locator(".cvl-cd-column--ready h2");
  const count = heading.locator(".cvl-cd-count");
  const shownCount = async () => Number(await count.textContent());
  const created: string[] = [];
  try {
    // Up to 15 ready orders: the demo's own ready ones and new ones made ready.
    const wanted = 15 - (await shownCount());
    for (let i = 0; i < wanted; i++) {
      const r = await managerFetch("/orders", "POST", {
        orderType: "takeaway",
        source: "kiosk",
        items: [{ productId: "prd-fries", quantity: 1 }],
      });
      const { id } = (await r.json()) as { id: string };
      created.push(id);
      await managerFetch(`/orders/${id}/status`, "PATCH", { status: "ready" });
    }
    for (const [language, title] of [
      ["en", "YOUR ORDER IS READY"],
      ["de", "IHRE BESTELLUNG IST FERTIG"],
    ]) {
      await page.evaluate((code) => localStorage.setItem("corvella_language", code), language);
      await page.reload();
      await heading.getByText(title).waitFor({ timeout: 15000 });
      await page.waitForFunction(
        () => document.querySelector(".cvl-cd-column--ready h2 .cvl-cd-count")?.textContent === "15",
        undefined,
        { timeout: 20000 },
      );
      const dots = heading.locator(".cvl-cd-pages");
      await dots.waitFor({ timeout: 10000 });
      const [titleBox, countBox, dotsBox] = await Promise.all(
        [heading.locator(".cvl-cd-column-title"), count, dots].map((l) => l.boundingBox()),
      );
      assert.ok(titleBox && countBox && dotsBox);
      assert.ok(
        !overlaps(countBox, dotsBox),
        `${language}: the count ${JSON.stringify(countBox)} and the dots ${JSON.stringify(dotsBox)}`,
      );
      assert.ok(!overlaps(titleBox, dotsBox), `${language}: the title and the dots`);
      assert.ok(!overlaps(titleBox, countBox), `${language}: the title and the count`);
      const headingBox = (await heading.boundingBox())!;
      assert.ok(
        dotsBox.x + dotsBox.width <= headingBox.x + headingBox.width,
        `${language}: the dots inside the heading`,
      );
      await page.screenshot({ path: `/tmp/customer-board-800x600-${language}.png` });
    }
  } finally {
    await page.evaluate(() => localStorage.setItem("corvella_language", "en"));
    for (const id of created) await managerFetch(`/orders/${id}/status`, "PATCH", { status: "served" });
  }
});
