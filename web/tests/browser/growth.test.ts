// The growth screen in Chromium against the stand-in, as the demo manager on
// the admin entry: the overview of the fixture's orders around the excluded
// days, a slow answer to an older preset that must not replace a newer one,
// and the platform commission edit and stop. With CVL_SCREENSHOT_DIR set,
// pictures of the overview and the commissions are written there.
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import type { Page } from "playwright-core";
import { openStation, signInAs, standinSuite, type OpenedPage } from "./browserHarness";
import { until } from "./fakeHostPage";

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

async function control(path: string, body: unknown): Promise<void> {
  await fetch(suite.standin.url + "/__standin/" + path, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify(body),
  });
}

async function overviewQueries(): Promise<string[]> {
  const log = (await (
    await fetch(suite.standin.url + "/__standin/requests?path=/api/growth/overview")
  ).json()) as {
    query: string;
  }[];
  return log.map((r) => new URLSearchParams(r.query).get("preset") ?? "");
}

async function clearRequests(): Promise<void> {
  await fetch(suite.standin.url + "/__standin/requests", { method: "DELETE" });
}

before(async () => {
  await suite.ready();
  if (shots) mkdirSync(shots, { recursive: true });
  opened = await openStation(suite.browser, suite.server.url, "admin");
  page = opened.page;
  await signInAs(page, "manager");
  await page.click("[data-nav=growth]");
  await page.waitForSelector("[data-card=total]", { timeout: 15000 });
});

describe("growth screen", () => {
  it("shows the last 30 days from two requests around the excluded days", async () => {
    await clearRequests();
    await page.click("button:text-is('Last 30 days')");
    await page.waitForFunction(() =>
      /Uber Eats/.test(document.querySelector("[data-testid=growth-channels]")?.textContent ?? ""),
    );
    await page.waitForSelector("[data-testid=growth-commission] >> text=Configured");
    // The fixture excludes 11 to 13 days ago: the parts before and after it. The
    // default period's channels may already show, so the requests are waited for.
    await until(overviewQueries, (q) => q.length >= 2, "the two overview requests");
    assert.deepEqual(await overviewQueries(), ["custom", "custom"]);
    assert.match((await page.textContent("[data-card=platform]")) ?? "", /\d+\.\d% of sales · \d+ orders/);
    assert.match(
      (await page.textContent("[data-testid=growth-commission]")) ?? "",
      /Deliveroo.*Not configured/s,
    );
    // The analytics at the foot follow the period: 30 days asked as two parts around the excluded days.
    const summaries = (await (
      await fetch(suite.standin.url + "/__standin/requests?path=/api/analytics/summary")
    ).json()) as { query: string }[];
    assert.ok(summaries.length >= 2);
    const now = new Date();
    const first = new Date(now.getFullYear(), now.getMonth(), now.getDate() - 29).toISOString();
    assert.ok(
      summaries.some((r) => new URLSearchParams(r.query).get("from") === first),
      "the analytics asked for the overview's 30 days",
    );
    await page.locator("[data-testid=analytics-cards] >> text=Revenue").waitFor();
    // Embedded, every section shows one under another, the archive with the newest orders.
    await page.locator("[data-testid=analytics-bestsellers] li").first().waitFor();
    await page.locator("[data-testid=analytics-staff]").waitFor();
    await page.locator("[data-testid=analytics-archive] tbody tr").first().waitFor();
    await shoot("growth-overview");
    if (shots)
      await page.locator("[data-panel=analytics]").screenshot({ path: join(shots, "growth-analytics.png") });
  });

  it("ignores a slow older answer that arrives after a newer one", async () => {
    await control("growth-overview-delay", { today: 1500 });
    await clearRequests();
    await page.click("button:text-is('Today')");
    await page.click("button:text-is('Last 7 days')");
    await page.waitForSelector("[data-testid=growth-period]");
    // Wait until the slow answer for "today" has come and gone.
    await page.waitForTimeout(2000);
    assert.deepEqual(await overviewQueries(), ["today", "last_7_days"]);
    const shown = (await page.textContent("[data-card=total]")) ?? "";
    assert.notEqual(shown, "");
    // Last 7 days hold the Uber Eats and Deliveroo orders; today holds none of them.
    assert.match((await page.textContent("[data-testid=growth-channels]")) ?? "", /Deliveroo/);
    await control("growth-overview-delay", {});
  });

  it("sets a rate with a comma, refuses 101, and stops it keeping the history", async () => {
    await page.click("[data-card=commission] >> text=Set commission rate");
    const deliveroo = page.locator("[data-commission=deliveroo]");
    await deliveroo.locator("text=Not configured").waitFor();
    await deliveroo.locator("button:text-is('Set commission rate')").click();
    await deliveroo.locator("input[name=ratePercent]").fill("101");
    await deliveroo.locator("button:text-is('Save')").click();
    await deliveroo.locator("text=Enter a rate between 0 and 100.").waitFor();
    // On a slow cloud the save waits, once: the refusal's words go and the button takes no second press.
    await control("outage", { mode: "slow", delayMs: 1500 });
    await deliveroo.locator("input[name=ratePercent]").fill("12,5");
    await deliveroo.locator("button:text-is('Save')").click();
    const waiting = deliveroo.locator("button:text-is('Saving…')");
    await waiting.waitFor();
    await waiting.click({ force: true });
    assert.equal(await deliveroo.locator("text=Enter a rate between 0 and 100.").count(), 0);
    await deliveroo.locator("text=Saved.").waitFor();
    await control("outage", { mode: "none" });
    const saves = (await (
      await fetch(suite.standin.url + "/__standin/requests?path=/api/growth/commissions/deliveroo")
    ).json()) as { method: string }[];
    assert.equal(saves.filter((r) => r.method !== "OPTIONS").length, 1);
    await deliveroo.locator("text=/Current: 12.5%/").waitFor();
    await shoot("growth-commissions");
    await deliveroo.locator("button:text-is('Stop using this rate')").click();
    await deliveroo.locator("text=Stop using the Deliveroo rate from today? History is kept.").waitFor();
    await deliveroo.locator("button:text-is('Stop')").click();
    await deliveroo.locator("text=Not configured").waitFor();
    const history = (await page.textContent("[data-testid=commission-history]")) ?? "";
    assert.match(history, /Deliveroo\s*12.5%/);
    assert.match(history, /Uber Eats\s*30%.*open/s);
    assert.deepEqual(
      opened.problems.filter((p) => !/WebSocket|ERR_CONNECTION_REFUSED|Failed to load resource/.test(p)),
      [],
    );
  });

  it("shows the direct-order figures, and an opportunity's button opens the QR codes", async () => {
    await page.click("[role=tab] >> text=Direct orders");
    const direct = page.locator("[data-testid=growth-direct]");
    await direct.waitFor();
    assert.match(
      (await direct.locator("[data-direct=directOrderPercent]").textContent()) ?? "",
      /\d+(\.\d)?%/,
    );
    await direct.locator("text=/Marketplace share is [\\d.]+% of sales in this period./").waitFor();
    await shoot("growth-direct");
    await direct.locator("[data-opportunity=no_direct_qr] >> text=Create a QR code").click();
    await page.waitForSelector("[role=tab][aria-selected=true] >> text=QR");
  });
});
