// The campaign orders screen and the online orders' integrations tab in
// Chromium, as the demo manager over the stand-in: the demo's group order and
// campaigns, a group opened with its link copied, and a webhook address copied.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import type { Dialog, Page } from "playwright-core";
import { openStation, signInAs, standinSuite, type OpenedPage } from "./browserHarness";

let opened: OpenedPage;
let page: Page;

// Registered before the suite, so it runs while the suite's browser is still open.
after(async () => {
  await opened?.close();
});

const suite = standinSuite();
const dialogs: string[] = [];

async function nextDialog(action: () => Promise<void>): Promise<string> {
  const count = dialogs.length;
  await action();
  const deadline = Date.now() + 10000;
  while (dialogs.length === count && Date.now() < deadline) await new Promise((r) => setTimeout(r, 50));
  return dialogs[dialogs.length - 1] ?? "";
}

const tab = (name: string) => page.click(`[role=tab]:text-is("${name}")`);
const clipboard = () => page.evaluate(() => navigator.clipboard.readText());

before(async () => {
  await suite.ready();
  opened = await openStation(suite.browser, suite.server.url, "admin");
  page = opened.page;
  await page.context().grantPermissions(["clipboard-read", "clipboard-write"], { origin: suite.server.url });
  page.on("dialog", (d: Dialog) => {
    dialogs.push(d.message());
    void d.accept(d.type() === "prompt" ? "" : undefined);
  });
  await signInAs(page, "manager");
  await page.click("[data-nav=group-orders]");
  await page.locator(".cvl-go").waitFor({ timeout: 15000 });
});

describe("campaign orders", () => {
  it("lists the demo's running campaign and, under All, the disabled one", async () => {
    const active = page.locator("[data-campaign-id=cmp-pizza-week]");
    await active.waitFor();
    assert.match(
      (await active.textContent()) ?? "",
      /Pizza weekACTIVE.*10% Discount.*1 selected product\(s\)/,
    );
    await page.screenshot({ path: process.env.CAMPAIGNS_SCREENSHOT ?? "/tmp/group-orders-campaigns.png" });
    await page.click('button:text-is("All")');
    const off = page.locator("[data-campaign-id=cmp-big-order]");
    await off.waitFor();
    assert.match(
      (await off.textContent()) ?? "",
      /Minimum order: £40\.00.*🚚 Delivery Orders Only.*Priority: 2.*⚠️ Disabled/,
    );
  });

  it("shows the open group with its members and totals, and copies a new group's link", async () => {
    await tab("Group Orders");
    const card = page.locator("[data-group-code=HSK7QX]");
    await card.waitFor();
    const text = (await card.textContent()) ?? "";
    // 9.50 + 11.00 + 2 × 3.50 = 27.50, 10 % off from £20.
    assert.match(text, /2 members.*Ready.*Subtotal:£27\.50.*Total:£24\.75.*You saved £2\.75!/);
    await page.screenshot({ path: process.env.GROUP_ORDERS_SCREENSHOT ?? "/tmp/group-orders-groups.png" });

    await page.click('button:text-is("Create Group Order")');
    await page.fill('[role=dialog] label:has-text("Host name") input', "Ann Lee");
    await page.fill('[role=dialog] label:has-text("Host phone") input', "0117 496 0999");
    const said = await nextDialog(() => page.click('[role=dialog] button:text-is("Create Group Order")'));
    assert.equal(said, "Group link copied to clipboard!");
    assert.match(
      await clipboard(),
      /^https:\/\/harbourstreetkitchen\.example\/group\/[A-Z0-9]{6}\?tenant=3f6c1a52-8f1e-4c3b-9a57-2d1e6b0c9a10$/,
    );
    await page.locator("[data-group-code]").nth(1).waitFor();
  });

  it("shows the analytics and the settings tabs", async () => {
    await tab("Analytics");
    await page.getByText("Campaign Performance").waitFor();
    await page.screenshot({
      path: process.env.GROUP_ANALYTICS_SCREENSHOT ?? "/tmp/group-orders-analytics.png",
    });
    await tab("Settings");
    await page.getByText("Basic Settings").waitFor();
    assert.equal(await page.locator('label:has-text("Time Limit (minutes)") input').inputValue(), "30");
    await page.screenshot({
      path: process.env.GROUP_SETTINGS_SCREENSHOT ?? "/tmp/group-orders-settings.png",
    });
  });
});

describe("the integrations tab", () => {
  it("shows the platform cards and copies a webhook address", async () => {
    await page.click("[data-nav=delivery]");
    await page.click('.cvl-del [role=tab]:text-is("Integrations")');
    const deliveroo = page.locator("[data-platform=deliveroo]");
    await deliveroo.waitFor({ timeout: 10000 });
    assert.match((await deliveroo.textContent()) ?? "", /DeliverooP2Ready/);
    await page.screenshot({
      path: process.env.INTEGRATIONS_SCREENSHOT ?? "/tmp/integrations.png",
      fullPage: true,
    });
    await page.locator("[data-platform=justEat] .cvl-int-hooks").scrollIntoViewIfNeeded();
    await page.screenshot({
      path: process.env.INTEGRATIONS_HOOKS_SCREENSHOT ?? "/tmp/integrations-hooks.png",
    });
    await deliveroo.locator(".cvl-int-hook").nth(1).locator("button").click();
    await page.getByText("Webhook URL copied.").waitFor();
    assert.equal(await clipboard(), "https://api.corvella.app/api/webhooks/deliveroo-menu");
  });
});
