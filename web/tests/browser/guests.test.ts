// The guests screen in Chromium against the stand-in, as the demo manager.
// Closed (the normal build): the loyalty panel shows blurred under "Soon",
// takes no pointer input, is hidden from assistive technology, and only the
// loyalty endpoints are asked for. Opened (a build with CVL_GUESTS_OPEN):
// all four panels load and save through the stand-in. Then the nine
// switched-off screen ids, each selected through the shell's own navigate.
// Screenshots go to GUESTS_SCREENSHOT and GUESTS_OPEN_SCREENSHOT (defaults in /tmp).
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import type { Browser, Page } from "playwright-core";
import { startStandin, type RunningStandin } from "../standin";
import {
  buildPage,
  launchChromium,
  openStation,
  serveFolder,
  signInAs,
  type BuiltPage,
  type OpenedPage,
  type StaticServer,
} from "./browserHarness";

let standin: RunningStandin;
let closedBuild: BuiltPage;
let openBuild: BuiltPage;
let closedServer: StaticServer;
let openServer: StaticServer;
let browser: Browser;

async function requests(): Promise<{ method: string; path: string }[]> {
  return (await (await fetch(standin.url + "/__standin/requests")).json()) as {
    method: string;
    path: string;
  }[];
}

async function clearRequests(): Promise<void> {
  await fetch(standin.url + "/__standin/requests", { method: "DELETE" });
}

async function managerOn(server: StaticServer): Promise<OpenedPage> {
  const opened = await openStation(browser, server.url, "admin");
  await signInAs(opened.page, "manager");
  return opened;
}

/** Selects a screen id through the shell's navigate, as a navigation button would. */
async function select(page: Page, id: string): Promise<void> {
  await page.evaluate((screenId) => {
    const node = document.querySelector(".cvl-shell") as (Element & Record<string, unknown>) | null;
    const key = node && Object.keys(node).find((k) => k.startsWith("__reactFiber$"));
    type Fiber = {
      memoizedProps?: { shell?: { navigate(id: string): void } };
      return: Fiber | null;
      child: Fiber | null;
      sibling: Fiber | null;
    };
    // Walk down from the shell's node to the first component holding the shell state.
    const stack: Fiber[] = key ? [node[key] as Fiber] : [];
    while (stack.length) {
      const fiber = stack.pop() as Fiber;
      const shell = fiber.memoizedProps?.shell;
      if (shell && typeof shell.navigate === "function") return shell.navigate(screenId);
      if (fiber.sibling) stack.push(fiber.sibling);
      if (fiber.child) stack.push(fiber.child);
    }
    throw new Error("no shell state found");
  }, id);
}

before(async () => {
  standin = await startStandin();
  closedBuild = await buildPage(standin.url + "/api");
  process.env.CVL_GUESTS_OPEN = "true";
  try {
    openBuild = await buildPage(standin.url + "/api");
  } finally {
    delete process.env.CVL_GUESTS_OPEN;
  }
  closedServer = await serveFolder(closedBuild.outDir);
  openServer = await serveFolder(openBuild.outDir);
  browser = await launchChromium();
});

after(async () => {
  await browser?.close();
  await closedServer?.close();
  await openServer?.close();
  await standin?.stop();
  closedBuild?.remove();
  openBuild?.remove();
});

describe("guests behind its Soon card", () => {
  it("shows the loyalty preview inert and hidden, asks only for loyalty data, and ignores the tab bar", async () => {
    const opened = await managerOn(closedServer);
    const page = opened.page;
    try {
      await clearRequests();
      await page.click("[data-nav=guests]");
      await page.waitForSelector(".cvl-guests-soon-card >> text=Guest club");
      await page.waitForSelector("[data-panel=loyalty] [data-figure=activeMembers] strong:text-is('2')");
      await page.screenshot({ path: process.env.GUESTS_SCREENSHOT ?? "/tmp/guests.png" });

      const preview = page.locator(".cvl-guests-preview");
      assert.equal(await preview.getAttribute("inert"), "");
      assert.equal(await preview.getAttribute("aria-hidden"), "true");
      const tree = await page.locator(".cvl-guests").ariaSnapshot();
      assert.ok(tree.includes("Guest club"), tree);
      assert.ok(!tree.includes("Insights") && !tree.includes("Active members"), tree);

      // A click where the Insights tab sits lands on the preview, which takes none.
      const box = await page
        .locator(".cvl-guests-content > .cvl-bo-tabs [role=tab]:text-is('Insights')")
        .boundingBox();
      assert.ok(box);
      await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
      await page.waitForTimeout(400);
      assert.equal(
        await page.locator(".cvl-guests-content > .cvl-bo-tabs [role=tab][aria-selected=true]").textContent(),
        "Loyalty",
      );
      assert.equal(await page.locator("[data-panel=insights]").count(), 0);

      const guestPaths = (await requests()).map((r) => r.path).filter((p) => p.startsWith("/api/loyalty/"));
      assert.ok(guestPaths.includes("/api/loyalty/dashboard"), guestPaths.join());
      const others = guestPaths.filter((p) => /\/(insights|promotions|gourmet|moderation)\//.test(p + "/"));
      assert.deepEqual(others, []);
    } finally {
      await opened.close();
    }
  });
});

describe("guests opened by the build setting", () => {
  let opened: OpenedPage;
  let page: Page;
  const tab = (name: string) =>
    page.click(`.cvl-guests-content > .cvl-bo-tabs [role=tab]:text-is("${name}")`);
  const loyaltyTab = (name: string) =>
    page.click(`[data-panel=loyalty] > .cvl-bo-tabs [role=tab]:text-is("${name}")`);

  before(async () => {
    opened = await managerOn(openServer);
    page = opened.page;
    await page.click("[data-nav=guests]");
    await page.waitForSelector("[data-screen=guests][data-open=true]");
    assert.equal(await page.locator(".cvl-guests-soon").count(), 0);
  });
  after(async () => {
    await opened?.close();
  });

  it("loyalty: a customer's ledger, a new reward and a redeem the cloud refuses", async () => {
    await loyaltyTab("Customers");
    await page.click("tr:has-text('Ava Thompson')");
    await page.waitForSelector("[data-detail=customer] >> text=reward");
    await page.fill("input[name=redeemPhone]", "07700 900456");
    await page.fill("input[name=redeemPoints]", "lots");
    await page.click("[data-panel=loyalty] button:text-is('Redeem')");
    await page.waitForSelector(".cvl-bo-error >> text=Enter the points to use");
    await page.fill("input[name=redeemPoints]", "10");
    await page.click("[data-panel=loyalty] button:text-is('Redeem')");
    await page.waitForSelector("text=Redeemed points for discount 10 → £0.10");

    await loyaltyTab("Rewards");
    assert.equal(await page.inputValue("input[name=rewardCost]"), "100");
    await page.fill("input[name=rewardTitle]", "Free tiramisu");
    await page.click("[data-panel=loyalty] button:text-is('Save')");
    await page.waitForSelector("text=Reward saved");
    await page.waitForSelector("[data-reward] >> text=Free tiramisu");
  });

  it("insights, promotions and Vovarez load and save", async () => {
    await tab("Insights");
    await page.waitForSelector("[data-panel=insights] [data-figure=profileViews] strong:text-is('371')");
    await page.click("[data-panel=insights] button:text-is('7d')");

    await tab("Promotions");
    await page.waitForSelector("[data-promotion=promo-double]");
    await page.click("[data-promotion=promo-double] >> text=Notify");
    await page.waitForSelector("text=Notify queued 0 / audience 3 (prefs OFF — opt-in only)");
    await page.fill("input[name=promo-title]", "Quiz night");
    await page.click("[data-panel=promotions] button:text-is('Publish')");
    await page.waitForSelector("[data-panel=promotions] [role=status]:text-is('Published')");
    await page.waitForSelector("tr:has-text('Quiz night') >> text=Published");
    await page.screenshot({
      path: process.env.GUESTS_OPEN_SCREENSHOT ?? "/tmp/guests-open.png",
      fullPage: true,
    });

    await tab("Vovarez");
    await page.click("[data-panel=gourmet] [role=tab]:text-is('Invitations')");
    await page.click("[data-invitation=inv-elena] >> text=Cancel");
    await page.waitForSelector("[data-invitation=inv-elena] >> text=Cancelled");
    await page.click("[data-panel=gourmet] [role=tab]:text-is('Reviews')");
    await page.fill("[data-review=rev-marco] textarea", "Thank you, Marco — we have added a runner at nine.");
    await page.click("[data-review=rev-marco] >> text=Save response");
    await page.waitForSelector("[data-review=rev-marco] >> text=edited 0 times");
    await page.click("[data-review=rev-marco] >> text=Flag");
    await page.waitForSelector("text=Flagged for review");
    const flags = (await requests()).filter((r) => r.path === "/api/loyalty/moderation/flag");
    assert.equal(flags.length, 1);
  });
});

describe("switched-off screens", () => {
  const NOTICES: Record<string, string> = {
    inventory: "Inventory panel is disabled",
    analytics: "Analytics panel is disabled",
    "qr-menu": "QR Menu panel is disabled",
    integrations: "Integrations panel is disabled",
  };
  const GUEST_ALIASES = ["loyalty", "consumer-insights", "promotions", "gourmet"];

  it("shows each id's notice, the guests screen or nothing, and lists none in the navigation", async () => {
    const opened = await managerOn(closedServer);
    const page = opened.page;
    try {
      await page.waitForSelector("[data-nav=guests]");
      for (const id of [...Object.keys(NOTICES), ...GUEST_ALIASES, "ai-assistant"])
        assert.equal(await page.locator(`[data-nav="${id}"]`).count(), 0, id + " is in the navigation");

      for (const [id, notice] of Object.entries(NOTICES)) {
        await select(page, id);
        await page.waitForSelector(`[data-screen-slot="${id}"] >> text=${notice}`);
      }
      for (const id of GUEST_ALIASES) {
        await select(page, id);
        await page.waitForSelector(`[data-screen-slot="${id}"] [data-screen=guests] .cvl-guests-soon`);
      }
      await select(page, "ai-assistant");
      await page.waitForSelector("[data-screen-slot=ai-assistant]", { state: "attached" });
      assert.equal(await page.locator("[data-screen-slot=ai-assistant]").innerHTML(), "");
    } finally {
      await opened.close();
    }
  });
});
