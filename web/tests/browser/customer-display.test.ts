// The customer display in Chromium over the stand-in: the board of the demo
// restaurant's orders, and the sale view following a till's basket through
// the storage event and, on its own, the broadcast channel.
import assert from "node:assert/strict";
import { after, before, it } from "node:test";
import type { Page } from "playwright-core";
import { openStation, signInAs, standinSuite, type OpenedPage } from "./browserHarness";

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
