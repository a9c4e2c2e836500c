// The incoming-order alerts in Chromium over the stand-in's demo restaurant: a
// website order and a reservation made in the cloud while a cashier works at
// the till glow the screen edge and show the banner; an order made at a till
// does not. With CVL_SCREENSHOT_DIR set, a picture of the banner is written there.
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import {
  openStation,
  signInAs,
  standinCall,
  standinSession,
  standinSuite,
  type OpenedPage,
} from "./browserHarness";

const suite = standinSuite();
const shots = process.env.CVL_SCREENSHOT_DIR;

before(async () => {
  await suite.ready();
  if (shots) mkdirSync(shots, { recursive: true });
});

async function cloud(path: string, body: unknown): Promise<Record<string, unknown>> {
  const url = suite.standin.url;
  const r = await standinCall(url, await standinSession(url), path, "POST", body);
  assert.ok(r.ok, path + " answered " + r.status);
  return (await r.json()) as Record<string, unknown>;
}

describe("incoming-order alerts at the till", () => {
  let opened: OpenedPage;

  before(async () => {
    opened = await openStation(suite.browser, suite.server.url, "pos");
    await signInAs(opened.page, "cashier");
  });
  after(async () => opened?.close());

  it("alerts for a website order and a reservation, never for a till's order", async () => {
    const { page } = opened;
    // The first poll only learns what exists; give it time to answer.
    await page.waitForTimeout(1500);
    assert.equal(await page.locator("[data-testid=incoming-alert-banner]").count(), 0);

    await cloud("/orders", { source: "pos", customerName: "Walk-in", items: [] });
    const order = await cloud("/orders", { source: "website", customerName: "Priya Shah", items: [] });
    const banner = page.locator("[data-testid=incoming-alert-banner]");
    await banner.waitFor({ timeout: 15000 });
    assert.match(
      await banner.innerText(),
      new RegExp("New online order[\\s\\S]*#" + order.orderNumber + " · Priya Shah"),
    );

    await cloud("/reservations", {
      customerName: "Tom Reid",
      customerPhone: "07700 900555",
      partySize: 4,
      reservationDate: "2026-12-24",
      reservationTime: "19:30",
    });
    await page.getByText("New reservation").waitFor({ timeout: 15000 });
    const text = await banner.innerText();
    assert.match(text, /Tom Reid · 4 guests · 2026-12-24 19:30/);
    assert.match(text, /\+1 more/);
    assert.equal(await page.locator("[data-testid=incoming-alert-strip]").count(), 1);
    if (shots) await page.screenshot({ path: join(shots, "incoming-alerts.png") });

    await page.getByRole("button", { name: "Clear all" }).click();
    await banner.waitFor({ state: "detached" });
    assert.deepEqual(
      opened.problems.filter((p) => !/WebSocket|ERR_CONNECTION_REFUSED|Failed to load resource/.test(p)),
      [],
    );
  });
});
