// Staff sign-in against the cloud stand-in in Chromium: each role on its
// station, the navigation it gets, sign-out, session expiry, and the one
// auth change and one fleet heartbeat of a sign-in. With CVL_SCREENSHOT_DIR
// set, pictures of the pos, kitchen and admin shells are written there.
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { before, describe, it } from "node:test";
import type { Page } from "playwright-core";
import { openStation as openHarnessStation, signInAs, standinSuite } from "./browserHarness";

const suite = standinSuite();
const shots = process.env.CVL_SCREENSHOT_DIR;

before(async () => {
  await suite.ready();
  if (shots) mkdirSync(shots, { recursive: true });
});

const VIEWPORT = { width: 1366, height: 800 };

async function calls(): Promise<{
  tenantSessions: number;
  fleetRegistrations: number;
  fleetHeartbeats: number;
}> {
  return (await fetch(suite.standin.url + "/__standin/calls")).json() as never;
}

function layoutOf(page: Page): Promise<string | null> {
  return page.evaluate(() => document.querySelector(".cvl-shell")?.getAttribute("data-layout") ?? null);
}

const signIn = signInAs;

function openStation(mode: string, init?: string) {
  return openHarnessStation(suite.browser, suite.server.url, mode, {
    viewport: VIEWPORT,
    init,
    setupTourDue: true,
  });
}

// Notes, in page time, when the gate card and the sign-in dialog first appear,
// so the dialog's delay is measured in the page rather than raced from here.
const STAMP_GATE_AND_DIALOG = `
  window.__cvlSeen = {};
  new MutationObserver(() => {
    const seen = window.__cvlSeen;
    const now = performance.now();
    if (seen.gate === undefined && document.querySelector(".cvl-gate-card")) seen.gate = now;
    if (seen.login === undefined && document.querySelector(".cvl-login")) seen.login = now;
  }).observe(document, { childList: true, subtree: true });
`;

function navIds(page: Page): Promise<string[]> {
  return page.$$eval("[data-nav]", (items) => items.map((item) => item.getAttribute("data-nav") ?? ""));
}

function currentScreen(page: Page): Promise<string | null> {
  return page.evaluate(() => document.querySelector(".cvl-shell")?.getAttribute("data-screen") ?? null);
}

describe("signing in on each station", () => {
  // who, station mode, layout, current screen, navigation offered
  const cases: [string, string, string, string, string[]][] = [
    [
      "manager",
      "admin",
      "standard",
      "pos",
      [
        "pos",
        "tables",
        "delivery",
        "mobile-order",
        "kiosk",
        "customer-display",
        "kitchen",
        "group-orders",
        "menu-manager",
        "growth",
        "guests",
        "communication",
        "hardware",
        "staff",
        "settings",
      ],
    ],
    ["cashier", "pos", "standard", "pos", ["pos", "tables", "all-orders", "hardware"]],
    ["waiter", "tablet", "standard", "mobile-order", ["mobile-order"]],
    // The Chef's first available screen (all-orders) is refused by the shell: kitchen opens.
    ["chef", "admin", "standard", "kitchen", ["all-orders", "kitchen"]],
    ["chef", "kitchen", "kitchen", "kitchen", []],
    ["delivery", "admin", "standard", "delivery", ["delivery"]],
    ["display", "customer", "customer", "customer-display", []],
    ["kiosk", "kiosk", "kiosk", "kiosk", []],
  ];
  for (const [who, mode, layout, screen, nav] of cases) {
    it(who + " on the " + mode + " station", async () => {
      const { page, problems, close } = await openStation(mode);
      await signIn(page, who);
      assert.equal(await layoutOf(page), layout);
      await page.waitForFunction(
        (s) => document.querySelector(".cvl-shell")?.getAttribute("data-screen") === s,
        screen,
      );
      // A screen's code may still be arriving; it must not stay on the loading text.
      await page.waitForFunction(() => !document.body.innerText.includes("Loading..."), undefined, {
        timeout: 10000,
      });
      // The point of sale draws the shell's compact toolbar itself, once its code is in.
      if (nav.length > 0) await page.waitForSelector("[data-nav]");
      assert.deepEqual(await navIds(page), nav);
      const tokens = await page.evaluate(() =>
        Object.keys(localStorage)
          .filter((key) => key.endsWith("auth_token"))
          .sort(),
      );
      assert.deepEqual(tokens, ["cvl.station." + mode + ".auth_token"]);
      // The update check meets the stand-in's 404 for an unknown channel; the browser logs that load.
      assert.deepEqual(
        problems.filter((p) => !p.startsWith("Failed to load resource")),
        [],
      );
      if (shots && (mode === "pos" || mode === "kitchen" || (mode === "admin" && who === "manager"))) {
        await page.waitForTimeout(300);
        await page.screenshot({ path: join(shots, "shell-" + mode + ".png") });
      }
      await close();
    });
  }
});

describe("the signed-in station", () => {
  it("shows the gate first, with the dialog opening by itself", async () => {
    const { page, close } = await openStation("pos", STAMP_GATE_AND_DIALOG);
    await page.waitForSelector(".cvl-gate-card");
    await page.waitForSelector(".cvl-login", { timeout: 3000 });
    const seen = await page.evaluate(
      () => (window as unknown as { __cvlSeen: { gate?: number; login?: number } }).__cvlSeen,
    );
    assert.ok(seen.gate !== undefined && seen.login !== undefined, JSON.stringify(seen));
    // The dialog opens by itself half a second after the gate shows, never with it.
    assert.ok(seen.login - seen.gate >= 450, JSON.stringify(seen));
    assert.equal(
      await page.textContent(".cvl-gate-hint"),
      "Sign in with a Cashier, Waiter, or Manager staff account.",
    );
    await page.click(".cvl-login-submit");
    assert.equal(await page.textContent(".cvl-login-message"), "Email and password are required");
    await page.fill(".cvl-login input[name=email]", "cashier@demo.test");
    await page.fill(".cvl-login input[name=password]", "wrong");
    await page.click(".cvl-login-submit");
    await page.waitForSelector("text=Login failed: Invalid email or password");
    assert.equal(await page.inputValue(".cvl-login input[name=email]"), "cashier@demo.test");
    if (shots) await page.screenshot({ path: join(shots, "gate-pos.png") });
    await close();
  });

  it("keeps counter screens mounted, warns on a refused switch, and signs out to the gate", async () => {
    const { page, close } = await openStation("admin");
    await signIn(page, "chef");
    await page.click("[data-nav=all-orders]");
    await page.waitForSelector(
      ".cvl-toast--warning >> text=You do not have permission to access this screen",
    );
    assert.equal(await currentScreen(page), "kitchen");
    await page.click(".cvl-tool--logout");
    await page.waitForSelector(".cvl-gate-card");
    await page.waitForSelector(".cvl-login", { timeout: 3000 });
    const left = await page.evaluate(() =>
      Object.keys(localStorage).filter((k) => k.startsWith("cvl.station.admin.")),
    );
    assert.ok(
      !left.some((k) => /auth_token|refresh_token|current_staff|is_staff_logged_in/.test(k)),
      String(left),
    );

    await signIn(page, "cashier");
    await page.click("[data-nav=tables]");
    await page.click("[data-nav=pos]");
    assert.deepEqual(
      await page.$$eval("[data-screen-slot]", (slots) =>
        slots.map((s) => [s.getAttribute("data-screen-slot"), (s as HTMLElement).hidden]),
      ),
      [
        ["pos", false],
        ["tables", true],
      ],
    );
    await page.click(".cvl-tool--logout");
    await signIn(page, "cashier");
    assert.deepEqual(
      await page.$$eval("[data-screen-slot]", (slots) =>
        slots.map((s) => s.getAttribute("data-screen-slot")),
      ),
      ["pos"],
    );
    await close();
  });

  it("announces one auth change and sends one heartbeat per sign-in", async () => {
    const { page, close } = await openStation("admin");
    await page.waitForSelector(".cvl-login");
    const before = await calls();
    await signIn(page, "manager");
    await page.waitForTimeout(1000);
    const afterSignIn = await calls();
    assert.equal(afterSignIn.tenantSessions - before.tenantSessions, 1);
    assert.equal(afterSignIn.fleetHeartbeats - before.fleetHeartbeats, 1);
    assert.equal(afterSignIn.fleetRegistrations - before.fleetRegistrations, 1);
    await close();
  });

  it("carries out a command from the heartbeat once, posts its result, and sends the sign-in usage events", async () => {
    const { page, close } = await openStation("admin");
    await page.waitForSelector(".cvl-login");
    const control = (path: string, body?: unknown) =>
      fetch(suite.standin.url + "/__standin/" + path, {
        method: body === undefined ? "GET" : "POST",
        headers: { "Content-Type": "application/json" },
        body: body === undefined ? undefined : JSON.stringify(body),
      }).then((r) => (r.status === 204 ? null : r.json()));
    const commandId = "cmd-" + Date.now();
    await control("fleet-commands", {
      commands: [
        { id: commandId, commandType: "run_diagnostics" },
        { id: commandId + "-x", commandType: "FORMAT_DISK" },
      ],
    });
    await signIn(page, "manager");
    type Care = { fleetResults: Record<string, unknown>[]; events: { action: string }[] };
    let care: Care = { fleetResults: [], events: [] };
    const mine = () => care.fleetResults.filter((r) => String(r.commandId).startsWith(commandId));
    for (let i = 0; i < 50 && mine().filter((r) => r.call === "command-result").length < 2; i++) {
      await page.waitForTimeout(200);
      care = (await control("care")) as Care;
    }
    await page.waitForTimeout(500);
    care = (await control("care")) as Care;
    const results = mine().filter((r) => r.call === "command-result");
    assert.equal(results.length, 2, "each command once");
    const diagnostics = results.find((r) => r.commandId === commandId)!;
    assert.equal(diagnostics.status, "SUCCESS");
    assert.equal(
      (diagnostics.result as { checks: { name: string; status: string }[] }).checks[0].status,
      "PASS",
    );
    assert.equal(mine().filter((r) => r.call === "diagnostics").length, 1);
    assert.deepEqual(
      results.find((r) => r.commandId !== commandId),
      {
        call: "command-result",
        commandId: commandId + "-x",
        deviceId: diagnostics.deviceId,
        status: "FAILED",
        result: null,
        error: "command_not_allowed",
      },
    );
    assert.deepEqual(
      care.events.slice(-2).map((e) => e.action),
      ["first_launch", "login"],
    );
    await close();
  });

  it("opens the setup tour for the manager, and sends a support request with its footer", async () => {
    const { page, close } = await openStation("admin");
    await signIn(page, "manager");
    await page.waitForSelector(".cvl-tour");
    await page.click("text=Remind me in 4 hours");
    await page.waitForSelector(".cvl-tour", { state: "detached" });
    assert.ok(await page.locator(".cvl-help-strip").count(), "the help strip sits above the screen");
    await page.click(".cvl-sidebar-support");
    await page.fill(".cvl-support textarea[name=message]", "The receipt printer is silent");
    await page.fill(".cvl-support input[name=reply]", "manager.demo.test");
    await page.click("text=Send support request");
    await page.waitForSelector("text=Please enter a valid reply email.");
    const contacts = async () =>
      (
        (await (await fetch(suite.standin.url + "/__standin/care")).json()) as {
          contacts: Record<string, string>[];
        }
      ).contacts;
    const before = (await contacts()).length;
    await page.fill(".cvl-support input[name=reply]", "manager@demo.test");
    await page.click("text=Send support request");
    await page.waitForSelector(".cvl-support", { state: "detached" });
    const sent = (await contacts()).slice(before);
    assert.equal(sent.length, 1);
    assert.equal(sent[0].subject, "desktop-support:technical");
    assert.match(
      sent[0].message,
      /^The receipt printer is silent\n---\nSource: desktop-app\nApp version: \S+\nTenant ID: [0-9a-f-]{36}\nStaff role: Manager\nPlatform: \S/,
    );
    await close();
  });

  it("signs out when the session expires and cannot be refreshed", async () => {
    const { page, close } = await openStation("pos");
    await signIn(page, "cashier");
    await fetch(suite.standin.url + "/__standin/revoke-sessions", { method: "POST" });
    // Any cloud request now meets a 401 and a refused refresh; the tenant reload is one.
    await page.evaluate(() => window.dispatchEvent(new Event("cvl:auth-changed")));
    await page.waitForSelector(".cvl-gate-card", { timeout: 10000 });
    assert.equal(await page.evaluate(() => localStorage.getItem("cvl.station.pos.auth_token")), null);
    await close();
  });

  it("keeps the manager's header on one row at the station window's 800 × 600, with a drawn full-screen icon", async () => {
    const { page, close } = await openHarnessStation(suite.browser, suite.server.url, "admin", {
      viewport: { width: 800, height: 600 },
      setupTourDue: true,
    });
    await signIn(page, "manager");
    // The demo restaurant's setup tour opens by itself for the manager.
    await page.click(".cvl-tour .cvl-modal-close");
    await page.waitForSelector(".cvl-header");
    // Each header item's box, and whether the welcome's parts share one line.
    const measure = () =>
      page.evaluate(`(() => {
        const header = document.querySelector(".cvl-header").getBoundingClientRect();
        const items = [...document.querySelectorAll(".cvl-header-start > *, .cvl-header-end > *")]
          .filter((e) => e.getClientRects().length > 0)
          .map((e) => e.getBoundingClientRect());
        const parts = [...document.querySelectorAll(".cvl-welcome > *")]
          .filter((e) => e.getClientRects().length > 0)
          .map((e) => e.getBoundingClientRect());
        const button = document.querySelector(".cvl-floating-fullscreen button");
        return {
          headerHeight: header.height,
          itemsInside: items.every((r) => r.top >= header.top && r.bottom <= header.bottom),
          welcomeRows: new Set(parts.map((r) => Math.round(r.top + r.height / 2))).size,
          welcomeShown: parts.length > 0,
          iconDrawn: button !== null && button.querySelector("svg") !== null && button.textContent.trim() === "",
        };
      })()`) as Promise<{
        headerHeight: number;
        itemsInside: boolean;
        welcomeRows: number;
        welcomeShown: boolean;
        iconDrawn: boolean;
      }>;
    const open = await measure();
    assert.ok(open.headerHeight < 70, "header height " + open.headerHeight);
    assert.ok(open.itemsInside);
    assert.ok(open.iconDrawn);
    // With the sidebar narrowed the welcome returns, on one line.
    await page.click(".cvl-sidebar-brand button");
    await page.waitForSelector(".cvl-sidebar--narrow");
    const narrow = await measure();
    assert.ok(narrow.headerHeight < 70, "header height " + narrow.headerHeight);
    assert.ok(narrow.itemsInside);
    assert.ok(narrow.welcomeShown);
    assert.ok(narrow.welcomeRows <= 1, "welcome rows " + narrow.welcomeRows);
    await close();
  });
});
