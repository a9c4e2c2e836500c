// The built page in Chromium, served under the host's script policy, booting
// in each launch mode, with the cloud stand-in as its back end.
import assert from "node:assert/strict";
import { before, describe, it } from "node:test";
import type { Page } from "playwright-core";
import { openPage, standinSuite } from "./browserHarness";

let pageUrl: string;
const suite = standinSuite();

before(async () => {
  await suite.ready();
  pageUrl = suite.server.url;
});

/** Opens the page; `init` runs before the page's own scripts (as the host's scripts do). */
function open(path: string, init?: string) {
  return openPage(suite.browser, pageUrl + path, { init });
}

/** Waits for the sign-in gate (and, when given, the shell's entry) and reads the boot's results. */
async function booted(page: Page, entry?: string) {
  await page.waitForSelector('.cvl-shell[data-layout="sign-in"] .cvl-gate-card', { timeout: 10000 });
  if (entry) {
    await page.waitForFunction(
      (e) => document.querySelector(".cvl-shell")?.getAttribute("data-entry-mode") === e,
      entry,
    );
  }
  return page.evaluate(() => ({
    mode: window.__CVL_STATION_MODE__,
    stored: sessionStorage.getItem("cvl_session_station_mode"),
    entry: document.querySelector(".cvl-shell")?.getAttribute("data-entry-mode"),
    gate: document.querySelector(".cvl-gate-card h1")?.textContent,
    title: document.title,
  }));
}

describe("boot in a browser", () => {
  const cases: [string, string, string][] = [
    ["?mode=pos", "pos", "Corvella POS & Tables"],
    ["?mode=kitchen", "kitchen", "Corvella Kitchen Display"],
    ["?mode=customer", "customer", "Corvella Customer Display"],
    ["?mode=kiosk", "kiosk", "Corvella Kiosk"],
    ["?mode=tablet", "tablet", "Corvella Tablet"],
    ["?mode=admin", "admin", "Corvella Manager"],
  ];
  for (const [query, mode, title] of cases) {
    it("boots as " + mode + " under the script policy", async () => {
      const { page, problems } = await open(query);
      assert.deepEqual(await booted(page, mode), { mode, stored: mode, entry: mode, gate: title, title });
      assert.deepEqual(problems, []);
      await page.context().close();
    });
  }

  it("takes the fragment's mode for the station, the automatic entry for the shell", async () => {
    const { page } = await open("#/kitchen-screen");
    const state = await booted(page);
    assert.equal(state.mode, "kitchen");
    assert.equal(state.entry, "admin");
    await page.context().close();
  });

  it("keeps the mode over a reload without the query", async () => {
    const { page } = await open("?mode=customer");
    await booted(page);
    await page.goto(pageUrl);
    assert.equal((await booted(page)).mode, "customer");
    await page.context().close();
  });

  it("boots as admin in a plain browser without any source", async () => {
    const { page } = await open("");
    const state = await booted(page);
    assert.equal(state.mode, "admin");
    assert.equal(state.title, "Corvella Manager");
    await page.context().close();
  });
});

describe("boot inside a host", () => {
  const host = (answers: string) => `
    window.__CVL_HOST__ = {
      invoke: (name) => {
        const answers = ${answers};
        if (!(name in answers)) return Promise.reject("command " + name + " not found");
        const value = answers[name];
        return value === "never" ? new Promise(() => {}) : Promise.resolve(value);
      },
    };`;

  it("uses the host's page value", async () => {
    const { page } = await open("", host("{}") + "window.__CVL_LAUNCH_MODE__ = 'kiosk';");
    assert.equal((await booted(page)).mode, "kiosk");
    await page.context().close();
  });

  it("asks the host when the page values are missing", async () => {
    const { page } = await open(
      "",
      host(
        `{ get_station_package: { id: "till-2" }, get_device_mode: "", get_args: ["C:/corvella.exe", "--mode=pos"] }`,
      ),
    );
    const state = await booted(page, "pos");
    assert.equal(state.mode, "pos");
    assert.equal(state.entry, "pos");
    assert.equal(await page.evaluate(() => window.__CVL_STATION_PACKAGE__), "till-2");
    await page.context().close();
  });

  it("gives up on a host that never answers after 2.5 s", async () => {
    const { page } = await open("", host(`{ get_station_package: "never", get_device_mode: "never" }`));
    await page.waitForSelector("text=Starting station…");
    const started = Date.now();
    assert.equal((await booted(page)).mode, "admin");
    assert.ok(Date.now() - started >= 1500);
    await page.context().close();
  });
});

describe("languages and the back end", () => {
  it("turns the page right to left for Arabic, loading its dictionary", async () => {
    const { page, problems } = await open("?mode=pos", "localStorage.setItem('corvella_language', 'ar');");
    await booted(page);
    await page.waitForFunction(() =>
      document.querySelector(".cvl-gate-hint")?.textContent?.includes("أمين صندوق"),
    );
    assert.deepEqual(
      await page.evaluate(() => [
        document.documentElement.dir,
        document.documentElement.lang,
        document.body.className,
      ]),
      ["rtl", "ar", "cvl-rtl"],
    );
    assert.deepEqual(problems, []);
    await page.context().close();
  });

  it("reaches the stand-in from the page's origin with the client headers", async () => {
    const { page } = await open("?mode=pos");
    await booted(page);
    const answer = await page.evaluate(async (base) => {
      const response = await fetch(base + "/api/auth/staff-login", {
        method: "POST",
        headers: { "Content-Type": "application/json", "X-Cvl-Client": "full" },
        body: JSON.stringify({
          email: "manager@demo.test",
          password: "demo-manager",
          tenantId: null,
          clientProduct: "full",
        }),
      });
      return { status: response.status, role: (await response.json()).staff.role };
    }, suite.standin.url);
    assert.deepEqual(answer, { status: 200, role: "Manager" });
    await page.context().close();
  });
});
