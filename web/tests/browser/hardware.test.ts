// The hardware screen in Chromium inside the recording fake host, against the
// cloud stand-in: the health summary reports the cloud's round trip, and the
// drawer tab kicks the drawer through the receipt port. With
// CVL_SCREENSHOT_DIR set, pictures of the status and cash-drawer tabs are
// written there.
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { before, describe, it } from "node:test";
import { openStation, signInAs, standinSuite } from "./browserHarness";
import { fakeHost, hostScript } from "./fakeHostPage";

const suite = standinSuite();
const shots = process.env.CVL_SCREENSHOT_DIR;

before(async () => {
  await suite.ready();
  if (shots) mkdirSync(shots, { recursive: true });
});

async function healthDelay(delayMs: number): Promise<void> {
  await fetch(suite.standin.url + "/__standin/health-delay", {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ delayMs }),
  });
}

describe("hardware screen", () => {
  it("shows the cloud's round trip, and opens the drawer through the receipt port", async () => {
    await healthDelay(120);
    const opened = await openStation(suite.browser, suite.server.url, "admin", {
      init: hostScript(
        { receiptPrinter: { name: "EPSON TM-T20III", connection: "usb" } },
        { print_settings: JSON.stringify({ receiptPrinterPort: "COM3" }) },
      ),
    });
    const { page } = opened;
    try {
      await signInAs(page, "manager");
      await page.click("[data-nav=hardware]");
      await page.waitForSelector(".cvl-hw-device[data-connected=true]");
      const backend = page
        .locator(".cvl-hw-health-row", { hasText: "Cloud" })
        .locator(".cvl-hw-health-value");
      await backend.waitFor();
      const label = (await backend.textContent()) ?? "";
      const match = /^Connected {2}(\d+) ms$/.exec(label);
      assert.ok(match, "the cloud's label: " + JSON.stringify(label));
      assert.ok(Number(match[1]) >= 120, "the round trip includes the cloud's 120 ms: " + label);
      if (shots) await page.screenshot({ path: join(shots, "hardware-status.png"), fullPage: true });

      await page.click('.cvl-hw [role=tab]:text-is("Cash drawer")');
      await page.waitForSelector("text=Receipt port: COM3");
      await page.waitForSelector("[data-drawer-ready=true]");
      await page.click('.cvl-hw-drawer button:text-is("Open drawer")');
      await page.waitForSelector("text=Cash drawer opened (COM3)");
      assert.deepEqual((await fakeHost(page)).drawerKicks, ["COM3"]);
      await page.waitForSelector(".cvl-hw-history tr[data-type=open]");
      if (shots) await page.screenshot({ path: join(shots, "hardware-cash-drawer.png"), fullPage: true });

      await page.click('.cvl-hw [role=tab]:text-is("Stations")');
      assert.equal(await page.locator("[data-installer]").count(), 5);
      if (shots) await page.screenshot({ path: join(shots, "hardware-stations.png"), fullPage: true });
      await page.click('.cvl-hw [role=tab]:text-is("Keyboard")');
      await page.selectOption(".cvl-hw-keyboard label:has-text('Key size') select", "large");
      const osk = await page.evaluate(() => JSON.parse(localStorage.getItem("cvl.osk.settings.v1") ?? "{}"));
      assert.equal(osk.size, "large");
      if (shots) await page.screenshot({ path: join(shots, "hardware-keyboard.png"), fullPage: true });
    } finally {
      await opened.close();
      await healthDelay(0);
    }
  });
});
