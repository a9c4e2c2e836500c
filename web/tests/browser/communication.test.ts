// Caller ID on a signed-in admin station in Chromium against the stand-in:
// the connection chip in the header, and a call from the demo restaurant's
// loyalty customer and from an unknown number raised through the page's
// call-event hub. Screenshots go to COMMUNICATION_SCREENSHOT (default in /tmp).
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

const SHOT = process.env.COMMUNICATION_SCREENSHOT ?? "/tmp/cvl-communication.png";
const CHIP_SHOT = process.env.COMMUNICATION_CHIP_SCREENSHOT ?? "/tmp/cvl-communication-chip.png";

let standin: RunningStandin;
let build: BuiltPage;
let server: StaticServer;
let browser: Browser;
let opened: OpenedPage;

/** Raises an incoming call through the hub the shell gave the caller dialog. */
async function raiseCall(page: Page, phoneNumber: string, callId: string): Promise<void> {
  await page.evaluate(
    ({ phoneNumber, callId }) => {
      type Fiber = { memoizedProps?: Record<string, unknown>; child: Fiber | null; sibling: Fiber | null };
      const node = document.querySelector(".cvl-shell") as (Element & Record<string, unknown>) | null;
      const key = node && Object.keys(node).find((k) => k.startsWith("__reactFiber$"));
      const stack: Fiber[] = key ? [node[key] as Fiber] : [];
      while (stack.length) {
        const fiber = stack.pop() as Fiber;
        const hub = fiber.memoizedProps?.hub as { emitIncomingCall?: (e: unknown) => void } | undefined;
        if (hub?.emitIncomingCall && "onRepeatLastOrder" in (fiber.memoizedProps ?? {})) {
          hub.emitIncomingCall({
            eventId: "evt-" + callId,
            providerId: "generic_sip",
            callId,
            phoneNumber,
            direction: "inbound",
            state: "ringing",
            occurredAt: new Date().toISOString(),
          });
          return;
        }
        if (fiber.sibling) stack.push(fiber.sibling);
        if (fiber.child) stack.push(fiber.child);
      }
      throw new Error("no caller dialog host on the page");
    },
    { phoneNumber, callId },
  );
}

describe("caller ID on an admin station", () => {
  before(async () => {
    standin = await startStandin();
    build = await buildPage(standin.url + "/api");
    server = await serveFolder(build.outDir, { csp: true });
    browser = await launchChromium();
    opened = await openStation(browser, server.url, "admin", { viewport: { width: 1440, height: 860 } });
    try {
      await signInAs(opened.page, "manager");
    } catch (error) {
      await opened.page.screenshot({ path: SHOT });
      console.error(opened.problems.join("\n"));
      throw error;
    }
  });

  after(async () => {
    await opened?.close();
    await browser?.close();
    await server?.close();
    build?.remove();
    await standin?.stop();
  });

  it("shows the chip as caller ID off, and the card of a loyalty customer who calls", async () => {
    const { page } = opened;
    const chip = page.locator(".cvl-comm-chip");
    await chip.waitFor();
    assert.equal(await chip.getAttribute("data-comm-state"), "disabled");

    await raiseCall(page, "+447700900123", "browser-call-1");
    const card = page.locator(".cvl-caller[data-caller-state=known]");
    await card.waitFor({ timeout: 10000 });
    const text = await card.innerText();
    assert.match(text, /Ava Thompson/);
    assert.match(text, /£312\.40/);
    assert.match(text, /#7c41e2b9\b/);
    assert.match(text, /prd-margheri…, prd-lemonade/);

    await raiseCall(page, "07700 900999", "browser-call-2");
    await page.locator(".cvl-caller[data-caller-state=unknown]").waitFor({ timeout: 10000 });
    await page.screenshot({ path: SHOT });

    await card.getByText("Repeat Last Order").click();
    await page.waitForFunction(
      () => document.querySelector(".cvl-shell")?.getAttribute("data-screen") === "pos",
    );
    assert.deepEqual(
      opened.problems.filter((p) => !/favicon|Failed to load resource/.test(p)),
      [],
    );
  });

  it("offers Reconnect and Settings when caller ID is on but its provider is not running", async () => {
    const settings = JSON.stringify({
      enableCallerId: true,
      providerId: "generic_sip",
      autoReconnect: false,
      providerConfigs: { generic_sip: { server: "pbx.demo.test", extension: "201", transport: "udp" } },
    });
    const station = await openStation(browser, server.url, "admin", {
      viewport: { width: 1680, height: 860 },
      init: "localStorage.setItem('cvl_communication_settings_v1', " + JSON.stringify(settings) + ");",
    });
    try {
      await signInAs(station.page, "manager");
      const chip = station.page.locator(".cvl-comm-chip");
      await station.page.waitForFunction(
        () => document.querySelector(".cvl-comm-chip")?.getAttribute("data-comm-state") === "disconnected",
      );
      assert.ok(await chip.getByText("Reconnect").isVisible());
      const tooltip = await chip.locator(".cvl-comm-chip-main").getAttribute("title");
      assert.match(
        tooltip ?? "",
        /^Status: Disconnected\nProvider: (generic_sip|Generic SIP)\nExtension: 201\nServer: pbx.demo.test\nTransport: udp\nLast Register: —$/,
      );
      await station.page.screenshot({ path: CHIP_SHOT, clip: { x: 0, y: 0, width: 1680, height: 120 } });
      // The provider's start error shows as a toast that may lie over the header for a moment.
      await chip.getByText("Settings").dispatchEvent("click");
      await station.page.waitForFunction(
        () => document.querySelector(".cvl-shell")?.getAttribute("data-screen") === "communication",
      );
    } finally {
      await station.close();
    }
  });
});
