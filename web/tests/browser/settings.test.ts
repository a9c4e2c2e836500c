// The settings screen in Chromium against the stand-in, as the demo manager:
// a first start without the cloud shows the defaults; the six tabs show the
// demo restaurant; a Stripe secret saved per field travels as "[ENCRYPTED]",
// sits in the vault and comes back after a reload, and never lands in the
// mirror; a refused save puts the old value back; postcode areas come from
// the cloud, else from the local search. With CVL_SCREENSHOT_DIR set,
// pictures of the tabs are written there.
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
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
let built: BuiltPage;
let server: StaticServer;
let browser: Browser;
let opened: OpenedPage;
let page: Page;
const shots = process.env.CVL_SCREENSHOT_DIR;
const SECRET = "sk_test_browser_4242";
/** Bodies of the page's settings PUTs, oldest first. */
const sent: Record<string, unknown>[] = [];

async function shoot(name: string): Promise<void> {
  if (shots) await page.screenshot({ path: join(shots, name + ".png"), fullPage: true });
}

async function tab(name: string): Promise<void> {
  await page.click(`.cvl-bo[data-screen=settings] > .cvl-bo-tabs [role=tab]:nth-child(${name})`);
}

async function control(path: string, body?: unknown, method = "POST"): Promise<void> {
  await fetch(standin.url + "/__standin/" + path, {
    method,
    headers: { "Content-Type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
}

async function openSettings(): Promise<void> {
  await page.click("[data-nav=settings]");
  await page.waitForSelector("[data-tab=general]", { timeout: 15000 });
}

function mirror(): Promise<Record<string, unknown>> {
  return page.evaluate(
    () => JSON.parse(localStorage.getItem("restaurant_settings") ?? "{}") as Record<string, unknown>,
  );
}

before(async () => {
  standin = await startStandin();
  const geo = standin.url + "/geo";
  process.env.CVL_GEOCODING_URL = geo + "/search";
  process.env.CVL_POSTCODES_URL = geo;
  built = await buildPage(standin.url + "/api");
  server = await serveFolder(built.outDir);
  browser = await launchChromium();
  if (shots) mkdirSync(shots, { recursive: true });
  opened = await openStation(browser, server.url, "admin");
  page = opened.page;
  page.on("request", (request) => {
    if (request.method() === "PUT" && new URL(request.url()).pathname === "/api/settings")
      sent.push(JSON.parse(request.postData() ?? "{}") as Record<string, unknown>);
  });
  await signInAs(page, "manager");
});

after(async () => {
  await opened?.close();
  await browser?.close();
  await server?.close();
  await standin?.stop();
  built?.remove();
});

describe("settings screen", () => {
  it("shows the defaults on a first start that the cloud does not answer", async () => {
    await control("faults", { path: "/api/settings", method: "GET" });
    await page.evaluate(() => localStorage.removeItem("restaurant_settings"));
    await openSettings();
    assert.equal(await page.inputValue("input[name=posServerPort]"), "8765");
    await tab("3");
    assert.equal(await page.isChecked("input[name=terminalEnabled]"), true);
    assert.equal((await mirror()).terminalType, "stripe_s700");
    await control("faults", undefined, "DELETE");
  });

  it("shows the demo restaurant on every tab", async () => {
    await page.reload();
    await openSettings();
    await page.waitForFunction(
      () => (document.querySelector("input[name=restaurantName]") as HTMLInputElement | null)?.value !== "",
    );
    assert.equal(await page.inputValue("input[name=restaurantName]"), "Harbour Street Kitchen");
    assert.equal(await page.inputValue("input[name=restaurantPostcode]"), "BS1 4QA");
    assert.match((await page.textContent("[data-open-state]")) ?? "", /Restaurant is (OPEN|CLOSED)/);
    await shoot("settings-general");
    // A generated station key is saved in the record and shown only by its end.
    await page.click("[data-testid=station-key] button:text-is('Generate station key')");
    await page.waitForSelector("[data-testid=station-key] button:text-is('Remove station key')");
    // The button shows the edit at once; the mirror takes it once the cloud has.
    await page.waitForFunction(() => {
      const stored = JSON.parse(localStorage.getItem("restaurant_settings") ?? "{}") as {
        stationKey?: unknown;
      };
      return typeof stored.stationKey === "string" && stored.stationKey !== "";
    });
    const key = String((await mirror()).stationKey ?? "");
    assert.match(key, /^[0-9a-f]{48}$/);
    const shown = (await page.textContent("[data-testid=station-key]")) ?? "";
    assert.ok(shown.includes("ends in " + key.slice(-4)) && !shown.includes(key), shown);
    if (shots)
      await page.locator("[data-testid=station-key]").screenshot({ path: join(shots, "station-key.png") });
    await tab("2");
    const preview = (await page.textContent("[data-receipt-preview]")) ?? "";
    assert.match(
      preview,
      /Harbour Street Kitchen[\s\S]*Thank you for dining with us![\s\S]*\[ QR: website \]/,
    );
    assert.equal(await page.textContent("[data-vat=net]"), "£83.33");
    await shoot("settings-pos");
    await tab("3");
    assert.equal(await page.inputValue("select[name=terminalProvider]"), "hardware");
    assert.equal(await page.inputValue("input[name=terminalPort]"), "/dev/ttyS0");
    await shoot("settings-terminal");
    await tab("4");
    assert.equal(await page.isChecked("input[name='paymentMethods.googlePay.enabled']"), true);
    // The methods that cannot complete a payment here say so beside their switch; PayPal while
    // nothing can load its buttons.
    const noted = await page.$$eval("[data-note=not-offered]", (els) =>
      els.map((e) => e.closest("[data-section]")?.getAttribute("data-section")),
    );
    assert.deepEqual(noted, ["pay-paypal", "pay-klarna", "pay-googlePay", "pay-applePay", "pay-amazonPay"]);
    await shoot("settings-payments");
    await tab("5");
    assert.equal(await page.inputValue("input[name='emailSettings.fromName']"), "Harbour Street Kitchen");
    await shoot("settings-notifications");
    await tab("6");
    assert.deepEqual(
      await page.$$eval("input[name^='deliveryCheckArea.postcodes.']", (els) =>
        els.map((e) => (e as HTMLInputElement).value),
      ),
      ["BS1", "BS2", "BS8"],
    );
    await shoot("settings-delivery");
  });

  it("keeps a Stripe secret in the vault: sent as the placeholder, shown again after a reload, never mirrored", async () => {
    await tab("3");
    await page.selectOption("select[name=terminalProvider]", "stripe");
    await page.fill("input[name=stripeSecretKey]", SECRET);
    await page.waitForFunction(() => localStorage.getItem("secure_stripeSecretKey") !== null);
    for (let i = 0; i < 50 && !sent.some((body) => "stripeSecretKey" in body); i++)
      await page.waitForTimeout(100);
    const secretSaves = sent.filter((body) => "stripeSecretKey" in body);
    assert.ok(secretSaves.length > 0);
    assert.ok(secretSaves.every((body) => body.stripeSecretKey === "[ENCRYPTED]"));
    assert.ok(!JSON.stringify(await mirror()).includes(SECRET));

    await page.reload();
    await openSettings();
    await tab("3");
    await page.waitForFunction(
      (secret) =>
        (document.querySelector("input[name=stripeSecretKey]") as HTMLInputElement | null)?.value === secret,
      SECRET,
    );

    // The Save button sends the real key to the cloud, and still leaves the mirror masked.
    const before = sent.length;
    await page.click(".cvl-bo[data-screen=settings] .cvl-bo-primary:text-is('Save')");
    await page.waitForSelector(".cvl-toast:has-text('Settings saved successfully!')");
    assert.equal(sent.slice(before).at(-1)?.stripeSecretKey, SECRET);
    assert.ok(!JSON.stringify(await mirror()).includes(SECRET));
  });

  it("tests the online payments, with the save hint when the cloud has no key but one is entered", async () => {
    await tab("4");
    await page.click("button:text-is('Test Stripe connection')");
    await page.waitForSelector(
      ".cvl-toast:has-text('✅ Stripe connection successful! Account: Stripe connection OK.')",
    );
    await control("online-payments-unconfigured", { unconfigured: true });
    await page.click("button:text-is('Test Stripe connection')");
    await page.waitForSelector(
      ".cvl-toast:has-text('❌ Stripe connection failed: Stripe secret key is not configured. Save settings first, then test again.')",
    );
    await control("online-payments-unconfigured", { unconfigured: false });
  });

  it("puts the previous value back with a notice when the cloud refuses a save", async () => {
    await tab("1");
    await control("faults", { path: "/api/settings", method: "PUT", status: 500 });
    await page.fill("input[name=restaurantPhone]", "0117 000 0000");
    await page.waitForSelector(".cvl-toast--error");
    await page.waitForFunction(
      () =>
        (document.querySelector("input[name=restaurantPhone]") as HTMLInputElement | null)?.value ===
        "0117 496 0321",
    );
    await control("faults", undefined, "DELETE");
  });

  it("saves a typed name once, and refuses a VAT rate out of bounds without sending it", async () => {
    await tab("1");
    const before = sent.length;
    await page.fill("input[name=restaurantName]", "");
    await page.type("input[name=restaurantName]", "Harbour Street Bistro", { delay: 30 });
    await page.waitForFunction(
      () =>
        (JSON.parse(localStorage.getItem("restaurant_settings") ?? "{}") as { restaurantName?: string })
          .restaurantName === "Harbour Street Bistro",
    );
    await page.click("input[name=restaurantPhone]");
    await page.waitForTimeout(800);
    const names = sent.slice(before).filter((body) => "restaurantName" in body);
    // The emptied field and the typed name: at most two saves, not one per keystroke.
    assert.ok(names.length <= 2, JSON.stringify(names));
    assert.equal(names.at(-1)?.restaurantName, "Harbour Street Bistro");

    await tab("2");
    const beforeVat = sent.length;
    await page.fill("input[name=vatRate]", "-5");
    await page.waitForSelector("text=The VAT rate must be between 0 and 100.");
    await page.click("[data-vat=net]");
    await page.waitForTimeout(800);
    assert.deepEqual(
      sent.slice(beforeVat).filter((body) => "vatRate" in body),
      [],
    );
    assert.equal(await page.inputValue("input[name=vatRate]"), "20");
    assert.equal(await page.textContent("[data-vat=net]"), "£83.33");
  });

  it("finds postcode areas from the cloud, else from the local search", async () => {
    await tab("6");
    await page.click("button:text-is('Find postcode areas in this radius')");
    await page.waitForSelector("[data-outcode=BS1]");
    assert.equal(await page.getAttribute("[data-outcode=BS1]", "aria-pressed"), "true");
    assert.equal(await page.getAttribute("[data-outcode=BS3]", "aria-pressed"), "false");
    assert.match((await page.textContent("[data-postcode-areas]")) ?? "", /Found 4 postcode areas nearby/);
    await page.click("[data-outcode=BS3]");
    await page.waitForFunction(
      () => document.querySelector("[data-outcode=BS3]")?.getAttribute("aria-pressed") === "true",
    );

    await control("faults", { path: "/api/settings/suggested-delivery-outcodes", method: "GET" });
    await page.reload();
    await openSettings();
    await tab("6");
    await page.click("button:text-is('Find postcode areas in this radius')");
    await page.waitForSelector("[data-outcode]", { timeout: 20000 });
    const local = await page.$$eval("[data-outcode]", (els) =>
      els.map((e) => e.getAttribute("data-outcode")),
    );
    assert.ok(local.includes("BS1"), "the local search finds the restaurant's own area: " + local.join(","));
    await control("faults", undefined, "DELETE");
    await shoot("settings-delivery-areas");
  });
});
