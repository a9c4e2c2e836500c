// Panel help and the setup tour in Chromium against the stand-in, on a fake
// clock: the help strip only above screens with texts, with its help and
// close buttons; the tour postponed by four hours and due again after them
// (across reloads), and the ticks that enable "Finish setup" and close the tour.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import type { Page } from "playwright-core";
import { openStation, signInAs, standinSuite, type OpenedPage } from "./browserHarness";

const suite = standinSuite();

const START = Date.parse("2026-12-16T09:00:00Z");
const HOUR = 60 * 60 * 1000;
const DEMO_TOUR_KEY = "cvl_onboarding_v1_3f6c1a52-8f1e-4c3b-9a57-2d1e6b0c9a10";

describe("help and the setup tour for the demo manager", () => {
  let opened: OpenedPage;
  let page: Page;

  before(async () => {
    opened = await openStation(suite.browser, suite.server.url, "admin", { setupTourDue: true });
    page = opened.page;
    await page.clock.install({ time: START });
    await signInAs(page, "manager");
  });
  after(() => opened?.close());

  const tour = () => page.locator(".cvl-tour");
  const stored = () =>
    page.evaluate((key) => JSON.parse(localStorage.getItem(key) ?? "null"), DEMO_TOUR_KEY) as Promise<{
      completed: string[];
      finishedAt?: string;
      postponedUntil?: string;
    } | null>;
  // After a reload, the shell is signed in again and has had its turn to open the tour.
  async function reloadSignedIn(): Promise<void> {
    await page.reload();
    await page.waitForSelector(".cvl-sidebar-support");
    await page.waitForTimeout(300);
  }

  it("postpones the tour by four hours; it is due again once they are over", async () => {
    await tour().waitFor();
    await page.click("text=Remind me in 4 hours");
    await tour().waitFor({ state: "detached" });
    const until = Date.parse((await stored())?.postponedUntil ?? "");
    assert.ok(until >= START + 4 * HOUR && until < START + 4 * HOUR + 60_000, new Date(until).toISOString());

    await page.clock.fastForward(until - START - 2 * 60_000);
    await reloadSignedIn();
    assert.equal(await tour().count(), 0, "two minutes before the end it stays closed");
    await page.clock.fastForward(3 * 60_000);
    await reloadSignedIn();
    await tour().waitFor();
  });

  it("four required ticks enable Finish setup and keep the tour open; all six close it", async () => {
    const finish = page.locator(".cvl-tour-finish button");
    const tick = (id: string) => page.check(`.cvl-tour [data-step="${id}"] input[type=checkbox]`);
    assert.equal(await finish.isDisabled(), true);
    for (const id of ["menu", "settings", "website", "smtp"]) await tick(id);
    assert.equal(await finish.isDisabled(), false);
    assert.equal(await page.locator(".cvl-tour-progress").innerText(), "4 / 6 steps");
    assert.equal(await tour().count(), 1);
    await tick("pos");
    // The sixth tick closes the tour under the pointer, so it is a plain click.
    await page.click('.cvl-tour [data-step="tables"] input[type=checkbox]');
    await tour().waitFor({ state: "detached" });
    assert.ok((await stored())?.finishedAt);
    await reloadSignedIn();
    assert.equal(await tour().count(), 0, "a finished tour stays closed");
  });

  it("shows the help strip above a screen with texts and none above one without", async () => {
    await page.click("[data-nav=tables]");
    await page.waitForSelector('.cvl-help-strip[data-help="tables"]');
    const strip = page.locator('.cvl-help-strip[data-help="tables"]');
    assert.match(await strip.innerText(), /Every table with its live state/);
    // The "?" is the strip's help button: it opens the tips, whose own button closes them.
    await strip.getByRole("button", { name: "Help", exact: true }).click();
    await strip.locator(".cvl-help-tips li").first().waitFor();
    await strip.getByRole("button", { name: "Close tips" }).click();
    await strip.locator(".cvl-help-tips").waitFor({ state: "detached" });
    await page.click("[data-nav=guests]");
    await page.waitForFunction(
      () => document.querySelector(".cvl-shell")?.getAttribute("data-screen") === "guests",
    );
    assert.equal(await page.locator(".cvl-help-strip").count(), 0);
  });
});
