// The head-office dashboard in Chromium against the stand-in, as the
// head-office account: today's branch figures, "Open branch" switching the
// tenant, an access switch whose save fails going back, and, for a head
// office without branches, "Open till & kitchen" opening its own screens;
// and a reload while the cloud refuses connections, which keeps the dashboard
// (not the head-office location's till) and brings its figures back once the
// cloud answers again. On fresh station storage the setup tour waits for a
// location rather than covering the dashboard.
// With CVL_SCREENSHOT_DIR set, pictures of the tabs are written there.
import assert from "node:assert/strict";
import { mkdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import type { Page } from "playwright-core";
import { londonDays } from "../../src/screens/head-office/londonDay";
import { openStation, signInAs, standinSuite, type OpenedPage } from "./browserHarness";

interface FixtureOrder {
  minutesAgo: number;
  status: string;
}
interface Office {
  tenant: { id: string; name: string };
  branches: { tenant: { id: string; name: string }; orders: FixtureOrder[] }[];
}
const fixture = JSON.parse(
  readFileSync(
    join(import.meta.dirname, "../../../tools/cloud-standin/fixtures/demo-restaurant.json"),
    "utf8",
  ),
) as { headOffices: Office[] };
const [group, solo] = fixture.headOffices;
const [clifton] = group.branches;

// The tours of these tenants count as done, so their backdrop leaves the dashboard free.
const TOURS_DONE = [group, solo, ...group.branches]
  .map(
    (o) =>
      "localStorage.setItem(" +
      JSON.stringify("cvl_onboarding_v1_" + o.tenant.id) +
      ", JSON.stringify({ completed: [], finishedAt: '2026-01-01T00:00:00.000Z' }));",
  )
  .join("");

// Registered before the suite, so it runs while the suite's browser is still open.
after(async () => {
  for (const o of opened) await o.close();
});

const suite = standinSuite();
const opened: OpenedPage[] = [];
const shots = process.env.CVL_SCREENSHOT_DIR;
const startedAt = Date.now();

async function shoot(page: Page, name: string): Promise<void> {
  if (shots) await page.screenshot({ path: join(shots, name + ".png"), fullPage: true });
}

async function signedIn(who: string): Promise<Page> {
  const station = await openStation(suite.browser, suite.server.url, "admin", { init: TOURS_DONE });
  opened.push(station);
  await signInAs(station.page, who);
  await station.page.waitForSelector("[data-screen=head-office] [data-tab=today]", { timeout: 15000 });
  return station.page;
}

async function tab(page: Page, name: string): Promise<void> {
  await page.click(`[data-screen=head-office] [role=tab]:text-is("${name}")`);
}

async function outage(mode: "refuse" | "none"): Promise<void> {
  const r = await fetch(suite.standin.url + "/__standin/outage", {
    method: "POST",
    body: JSON.stringify({ mode }),
  });
  assert.equal(r.status, 204);
}

async function faults(body: unknown, method = "POST"): Promise<void> {
  await fetch(suite.standin.url + "/__standin/faults", {
    method,
    headers: { "Content-Type": "application/json" },
    body: method === "POST" ? JSON.stringify(body) : undefined,
  });
}

/** The orders of today a branch's card should count: in the London day, not cancelled. */
function todaysOrders(orders: FixtureOrder[]): number {
  const { startOfToday } = londonDays(new Date());
  return orders.filter(
    (o) =>
      startedAt - o.minutesAgo * 60000 >= startOfToday.getTime() && o.status.toLowerCase() !== "cancelled",
  ).length;
}

before(async () => {
  await suite.ready();
  if (shots) mkdirSync(shots, { recursive: true });
});

describe("head-office dashboard", () => {
  it("shows today's figures of both branches as the head-office account", async () => {
    const page = await signedIn("hq");
    const card = page.locator(`[data-branch="${clifton.tenant.id}"]`);
    await card.waitFor();
    assert.equal(
      await card.locator("[data-value=orders]").textContent(),
      String(todaysOrders(clifton.orders)),
    );
    const expectedAll = group.branches.reduce((sum, b) => sum + todaysOrders(b.orders), 0);
    assert.equal(await page.textContent("[data-figure=orders] strong"), String(expectedAll));
    assert.ok(await page.isVisible("text=Quayside Kitchen"));
    assert.ok(await page.isVisible("text=Sales are the orders already received by Corvella today."));
    await shoot(page, "head-office-today");
    for (const [name, shot] of [
      ["Sales", "sales"],
      ["Analysis", "analysis"],
      ["Staff", "staff"],
      ["Reading", "reading"],
    ]) {
      await tab(page, name);
      await page.waitForSelector(`[data-tab=${shot}]`);
      await shoot(page, "head-office-" + shot);
    }
    assert.match((await page.textContent("[data-tab=reading]")) ?? "", /is the strongest branch today/);
    await page.click("button:text-is('Ask the assistant')");
    await page.waitForSelector(".cvl-hq-reply:has-text('Thanks for your message.')");

    // An order's lines come from its own branch.
    await tab(page, "Sales");
    await page.click(`[data-tab=sales] tr:has-text("Clifton Kitchen") button:text-is("Details")`);
    await page.waitForSelector(".cvl-hq-details .cvl-hq-lines li");
    assert.match((await page.textContent(".cvl-hq-details")) ?? "", /\d+ × /);
    await page.click(".cvl-hq-details button:text-is('Close')");
  });

  it("puts an access switch back when its save fails, and says why", async () => {
    const page = await signedIn("hq");
    await tab(page, "Access");
    const row = page.locator("[data-staff=st-clf-manager] input[role=switch]");
    await row.waitFor();
    assert.equal(await row.isChecked(), false);
    await faults({ path: "/api/tenants/" + group.tenant.id + "/branch-access", method: "PUT", status: 404 });
    try {
      await row.click();
      await page.waitForSelector(
        "text=The access switch needs the updated server. The list itself is already loaded.",
      );
      assert.equal(await row.isChecked(), false);
      assert.equal(await row.isDisabled(), true);
      await shoot(page, "head-office-access");
    } finally {
      await faults(undefined, "DELETE");
    }
  });

  it("switches to a branch with Open branch", async () => {
    const page = await signedIn("hq");
    await page.locator(`[data-branch="${clifton.tenant.id}"] button`, { hasText: "Open branch" }).click();
    await page.waitForSelector("[data-nav=pos]", { timeout: 15000 });
    assert.equal(await page.evaluate(() => localStorage.getItem("current_tenant_id")), clifton.tenant.id);
    assert.equal(await page.locator("[data-screen=head-office]").count(), 0);
  });

  it("keeps the dashboard through a reload while the cloud refuses, and its figures come back with the cloud", async () => {
    // Fresh station storage: the setup tour is due, at the station's own size.
    const station = await openStation(suite.browser, suite.server.url, "admin", {
      setupTourDue: true,
      viewport: { width: 800, height: 600 },
    });
    opened.push(station);
    const { page } = station;
    await signInAs(page, "hq");
    const orders = page.locator(`[data-branch="${clifton.tenant.id}"] [data-value=orders]`);
    const expected = String(todaysOrders(clifton.orders));
    await page.waitForFunction(
      ([sel, want]) => document.querySelector(sel)?.textContent === want,
      [`[data-branch="${clifton.tenant.id}"] [data-value=orders]`, expected] as const,
      { timeout: 15000 },
    );
    assert.equal(await page.locator(".cvl-tour").count(), 0, "no setup tour over the dashboard");
    await shoot(page, "head-office-800");

    await outage("refuse");
    try {
      await page.reload();
      await page.waitForSelector("[data-screen=head-office]", { timeout: 15000 });
      await page.waitForSelector(
        `[data-screen=head-office] :is(.cvl-bo-error, [data-branch="${clifton.tenant.id}"])`,
      );
      assert.equal(await page.locator("[data-nav=pos]").count(), 0, "no till, no sidebar");
      assert.equal(await page.locator(".cvl-tour").count(), 0);
      assert.notEqual(
        await orders.count().then((n) => (n ? orders.textContent() : null)),
        expected,
        "nothing is counted while the cloud is away",
      );
      // No branch's figures: the totals say they are unknown, not zero.
      await page.waitForFunction(() =>
        ["sales", "orders"].every(
          (figure) => document.querySelector(`[data-figure=${figure}] strong`)?.textContent === "—",
        ),
      );
      await shoot(page, "head-office-cloud-refusing");
    } finally {
      await outage("none");
    }
    await page.evaluate(() => window.dispatchEvent(new Event("online")));
    await page.waitForFunction(
      ([sel, want]) => document.querySelector(sel)?.textContent === want,
      [`[data-branch="${clifton.tenant.id}"] [data-value=orders]`, expected] as const,
      { timeout: 30000 },
    );
    assert.equal(await page.locator("[data-nav=pos]").count(), 0);
  });

  it("opens till & kitchen for a head office without branches", async () => {
    const page = await signedIn("solo");
    assert.ok(await page.isVisible("text=This is the head-office location"));
    await shoot(page, "head-office-no-branches");
    await page.click("button:text-is('Open till & kitchen')");
    await page.waitForSelector("[data-nav=pos]", { timeout: 15000 });
    const flag = await page.evaluate((id) => localStorage.getItem("cvl:operateHq:" + id), solo.tenant.id);
    assert.equal(flag, "1");
    assert.equal(await page.locator("[data-screen=head-office]").count(), 0);
  });
});
