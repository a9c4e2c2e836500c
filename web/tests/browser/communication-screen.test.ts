// The communication screen in Chromium, as the demo manager, against the cloud
// stand-in and the phone-system stand-in in its 3CX form: the setup wizard
// reaches "connected" and the stand-in's demo calls fill the history; the
// history's CSV download; an exported configuration imported again.
// Screenshots go to COMMUNICATION_SCREEN_SHOTS (default /tmp).
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import type { Page } from "playwright-core";
import type { Browser } from "playwright-core";
import { startPhoneStandin, type PhoneStandin } from "../../../tools/phone-standin/src/standin";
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

const SHOTS = process.env.COMMUNICATION_SCREEN_SHOTS ?? "/tmp";
const SETTINGS_KEY = "cvl_communication_settings_v1";

let standin: RunningStandin;
let phone: PhoneStandin;
let built: BuiltPage;
let server: StaticServer;
let browser: Browser;
let opened: OpenedPage;
let page: Page;

before(async () => {
  standin = await startStandin();
  // A demo call rings at once and then every 2 s, each for 1.5 s.
  phone = await startPhoneStandin({ firstCallAfterMs: 0, callEveryMs: 2000, ringForMs: 1500 });
  built = await buildPage(standin.url + "/api");
  server = await serveFolder(built.outDir);
  browser = await launchChromium();
  // The 3CX form has no poll-interval field yet: the stored configuration
  // brings one (the wizard keeps members it does not ask for), so calls come in.
  opened = await openStation(browser, server.url, "admin", {
    init:
      "if (!localStorage.getItem(" +
      JSON.stringify(SETTINGS_KEY) +
      ")) localStorage.setItem(" +
      JSON.stringify(SETTINGS_KEY) +
      ", JSON.stringify({ enableCallerId: false, providerId: '', autoReconnect: true, providerConfigs: { '3cx': { pollIntervalMs: 500 } } }));",
  });
  page = opened.page;
  await signInAs(page, "manager");
  await page.click("[data-nav=communication]");
  await page.waitForSelector("[data-screen=communication]");
});

after(async () => {
  const problems = opened?.problems.filter((p) => !/Failed to load resource/.test(p)) ?? [];
  await opened?.close();
  await browser?.close();
  await server?.close();
  built?.remove();
  await phone?.close();
  await standin?.stop();
  assert.deepEqual(problems, []);
});

const tab = (name: string) => page.click(`[role=tab]:has-text("${name}")`);
const wizard = "[data-section=wizard]";
const next = () => page.click(`${wizard} button:has-text("Next")`);

async function storedSettings(): Promise<unknown> {
  return page.evaluate((key) => JSON.parse(localStorage.getItem(key) ?? "null"), SETTINGS_KEY);
}

describe("communication screen", () => {
  it("sets up 3CX with the wizard to connected, and the demo calls reach the history", async () => {
    await page.screenshot({ path: join(SHOTS, "communication-dashboard-empty.png") });
    await page.click('[data-screen=communication] button:text-is("Setup wizard")');
    await page.click(`${wizard} [data-provider="3cx"]`);
    await page.screenshot({ path: join(SHOTS, "communication-wizard.png") });
    assert.match((await page.textContent(wizard)) ?? "", /Step 1 of 7/);
    await next();
    assert.equal(await page.inputValue(`${wizard} input[type=number]`), "443");
    await page.fill(`${wizard} input[type=text]`, phone.url);
    await next();
    await page.fill(`${wizard} input[type=text]`, phone.username);
    await next();
    await page.fill(`${wizard} input[type=password]`, "standin");
    await next();
    await page.click(`${wizard} button:has-text("Test Connection")`);
    await page.waitForSelector(`${wizard} [data-variant=login-only]`);
    await page.screenshot({ path: join(SHOTS, "communication-wizard-connected.png") });
    // The demo calls start once connected: on a busy machine the first one's
    // card can already sit over Next and Finish, so they are pressed directly.
    await page.locator(`${wizard} button:has-text("Next")`).dispatchEvent("click");
    await page.locator(`${wizard} button:has-text("Finish")`).dispatchEvent("click");
    await page.waitForSelector(wizard, { state: "detached" });

    // The dashboard shows the provider and, soon, a ringing demo call.
    await page.waitForFunction(
      () => document.querySelector("[data-section=calls] tbody tr") !== null,
      undefined,
      {
        timeout: 10000,
      },
    );
    assert.match((await page.textContent("[data-card=connectionStatus]")) ?? "", /Connected/);
    await page.screenshot({ path: join(SHOTS, "communication-dashboard.png") });

    await tab("Call History");
    const caller = phone.callers[0];
    await page.waitForFunction(
      () => {
        (document.querySelector(".cvl-comm-history button") as HTMLButtonElement | null)?.click();
        return document.querySelectorAll(".cvl-comm-history tbody tr").length > 1;
      },
      undefined,
      { timeout: 10000, polling: 500 },
    );
    const rows = await page.$$eval(".cvl-comm-history tbody tr", (trs) =>
      trs.map((tr) => tr.textContent ?? ""),
    );
    assert.ok(
      rows.some((r) => r.includes("3CX") && r.includes("Incoming")),
      rows.join("\n"),
    );
    assert.ok(caller.name === "" || rows.some((r) => r.includes(caller.name)), rows.join("\n"));
  });

  it("downloads the filtered history as CSV", async () => {
    await tab("Call History");
    await page.selectOption(".cvl-comm-history select >> nth=0", "incoming");
    const count = await page.$$eval(".cvl-comm-history tbody tr", (trs) => trs.length);
    const [download] = await Promise.all([
      page.waitForEvent("download"),
      page.click('.cvl-comm-history button:text-is("Export CSV")'),
    ]);
    assert.match(download.suggestedFilename(), /^call-history-\d{4}-\d{2}-\d{2}\.csv$/);
    const lines = readFileSync((await download.path())!, "utf8")
      .trimEnd()
      .split("\n");
    assert.equal(lines[0], "Time,Kind,Phone,Customer,Provider,Extension,DurationSeconds,CallId");
    assert.equal(lines.length - 1, count);
    assert.ok(
      lines.slice(1).every((l) => l.split(",")[1] === "incoming"),
      lines.join("\n"),
    );
  });

  it("exports the configuration and imports it again to the same settings", async () => {
    await tab("Settings");
    await page.screenshot({ path: join(SHOTS, "communication-settings.png"), fullPage: true });
    // Caller ID off first, so that no more caller dialogs open over the screen
    // (the events go to the controls themselves while one may be open).
    await page.locator('label:has-text("Enable Caller ID") input').dispatchEvent("click");
    await page.locator('.cvl-comm-settings button:text-is("Save")').dispatchEvent("click");
    await page.waitForSelector('[role=status]:has-text("Settings saved")');
    await page.waitForTimeout(1000);
    while ((await page.$(".cvl-caller-actions")) !== null)
      await page.click('.cvl-caller-actions button:text-is("Dismiss")');
    const before = (await storedSettings()) as { enableCallerId: boolean; autoReconnect: boolean };
    assert.equal(before.enableCallerId, false);

    const [download] = await Promise.all([
      page.waitForEvent("download"),
      page.click('.cvl-comm-settings button:text-is("Export")'),
    ]);
    assert.match(download.suggestedFilename(), /^cvl-communication-config-\d+\.json$/);
    const file = (await download.path())!;
    const exported = JSON.parse(readFileSync(file, "utf8")) as { version: number; settings: unknown };
    assert.equal(exported.version, 1);
    assert.deepEqual(exported.settings, before);

    // Auto-reconnect off and saved, then the file brings it back.
    await page.uncheck('label:has-text("Auto Reconnect") input');
    await page.click('.cvl-comm-settings button:text-is("Save")');
    await page.waitForFunction(
      (key) => JSON.parse(localStorage.getItem(key) ?? "{}").autoReconnect === false,
      SETTINGS_KEY,
    );
    await page.setInputFiles("[data-testid=comm-import-file]", file);
    await page.waitForSelector('[role=status]:has-text("Configuration imported")');
    assert.deepEqual(await storedSettings(), before);
    assert.equal(await page.isChecked('label:has-text("Auto Reconnect") input'), true);
    assert.equal(await page.inputValue("[data-testid=comm-import-file]"), "");
  });
});
