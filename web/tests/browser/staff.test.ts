// The staff screen in Chromium against the stand-in, as the demo manager: the
// fixture's accounts and today's shifts are listed, an update that the cloud
// refuses by PUT and PATCH arrives as POST ".../update" (and a 404 there is
// the error shown), and shift writes keep a shift's status or the open form.
// With CVL_SCREENSHOT_DIR set, pictures of the tabs are written there.
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import type { Page } from "playwright-core";
import {
  openStation,
  signInAs,
  standinCall,
  standinSession,
  standinSuite,
  type OpenedPage,
} from "./browserHarness";

let opened: OpenedPage;
let page: Page;

// Registered before the suite, so it runs while the suite's browser is still open.
after(async () => {
  await opened?.close();
});

const suite = standinSuite();
const shots = process.env.CVL_SCREENSHOT_DIR;

async function shoot(name: string): Promise<void> {
  if (shots) await page.screenshot({ path: join(shots, name + ".png") });
}

async function tab(name: string): Promise<void> {
  await page.click(`.cvl-bo[data-screen=staff] > .cvl-bo-tabs [role=tab]:text-is("${name}")`);
}

async function control(path: string, body?: unknown, method = "POST"): Promise<void> {
  await fetch(suite.standin.url + "/__standin/" + path, {
    method,
    headers: { "Content-Type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
}

async function requestsSince(prefix: string): Promise<string[]> {
  const log = (await (await fetch(suite.standin.url + "/__standin/requests")).json()) as {
    method: string;
    path: string;
  }[];
  return log.filter((r) => r.path.startsWith(prefix)).map((r) => r.method + " " + r.path);
}

/** The hourly rate the stand-in keeps for the member with this e-mail. */
async function storedSalary(email: string): Promise<unknown> {
  const url = suite.standin.url;
  const r = await standinCall(url, await standinSession(url), "/staff");
  const staff = (await r.json()) as { email: string; salary?: unknown }[];
  return staff.find((m) => m.email === email)?.salary;
}

before(async () => {
  await suite.ready();
  if (shots) mkdirSync(shots, { recursive: true });
  opened = await openStation(suite.browser, suite.server.url, "admin");
  page = opened.page;
  await signInAs(page, "manager");
  await page.click("[data-nav=staff]");
  await page.waitForSelector("[data-staff=st-kiosk]", { timeout: 15000 });
});

describe("staff screen", () => {
  it("lists the nine demo accounts, today's shifts with their real status, and the permissions", async () => {
    assert.equal(await page.locator("[data-staff]").count(), 9);
    // Eight active accounts (Dana the driver is on a break, the two other couriers are not); three of
    // today's four shifts are still to start.
    assert.match((await page.textContent("[data-figure=active]")) ?? "", /8/);
    assert.match((await page.textContent("[data-figure=scheduled]")) ?? "", /3/);
    await shoot("staff-list");
    await tab("Today's Schedule");
    await page.waitForSelector("[data-shift=sh-demo-chef] >> text=In progress");
    assert.match((await page.textContent("[data-shift=sh-demo-late]")) ?? "", /18:00 – 02:00.*8 h/s);
    await shoot("staff-today");
    await tab("Individual Permissions");
    assert.match((await page.textContent("[data-permissions=st-waiter]")) ?? "", /MOBILE ORDERS/);
    await shoot("staff-permissions");
    await tab("Staff Members");
  });

  it("adds a member who opens nothing until the manager sets permissions", async () => {
    await page.click("text=+ Add staff member");
    await page.fill(".cvl-staff-form input[name=name]", "Ivy Lane");
    await page.fill(".cvl-staff-form input[name=email]", "ivy@demo.test");
    await page.fill(".cvl-staff-form input[name=password]", "ivy-pass");
    // Without a phone number the form cannot be saved.
    assert.equal(await page.isDisabled(".cvl-staff-form .cvl-bo-primary"), true);
    await page.fill(".cvl-staff-form input[name=phone]", "07700 900188");
    await page.fill(".cvl-staff-form input[name=salary]", "11.4");
    await shoot("staff-add");
    await page.click(".cvl-staff-form .cvl-bo-primary");
    await page.waitForSelector(".cvl-staff-form", { state: "detached" });
    await page.waitForSelector("text=Staff member added successfully!");
    const card = page.locator(".cvl-staff-card", { hasText: "Ivy Lane" });
    assert.match((await card.textContent()) ?? "", /Waiter.*£11\.40\/hour/s);

    await tab("Individual Permissions");
    const permissions = page.locator(".cvl-bo-card", { hasText: "Ivy Lane" });
    assert.match((await permissions.textContent()) ?? "", /No permissions assigned/);
    await permissions.locator("text=Edit permissions").click();
    await page.check(".cvl-bo-dialog input[name=mobile_orders]");
    await page.check(".cvl-bo-dialog input[name=tables]");
    await shoot("staff-permissions-dialog");
    await page.click(".cvl-bo-dialog .cvl-bo-primary");
    await page.waitForSelector("text=Permissions updated for Ivy Lane");
    await page.waitForFunction(() =>
      [...document.querySelectorAll("[data-permissions]")].some(
        (c) => c.textContent?.includes("Ivy Lane") && c.textContent.includes("MOBILE ORDERS"),
      ),
    );
    await tab("Staff Members");
  });

  it("saves an hourly rate typed with a decimal comma as that rate, and refuses a grouped one", async () => {
    await page.click("text=+ Add staff member");
    await page.fill(".cvl-staff-form input[name=name]", "Oona Reyes");
    await page.fill(".cvl-staff-form input[name=email]", "oona@demo.test");
    await page.fill(".cvl-staff-form input[name=password]", "oona-pass");
    await page.fill(".cvl-staff-form input[name=phone]", "07700 900189");
    const salary = page.locator(".cvl-staff-form input[name=salary]");
    // Key by key, as staff type it: a number input would drop or empty the comma.
    await salary.pressSequentially("1.234,50");
    await page.click(".cvl-staff-form .cvl-bo-primary");
    assert.equal(
      await page.locator(".cvl-staff-form [role=alert]").first().textContent(),
      "Enter the hourly rate as a number, such as 11.50.",
    );
    await salary.fill("");
    await salary.pressSequentially("12,50");
    assert.equal(await salary.inputValue(), "12,50");
    await shoot("staff-add-comma");
    await page.click(".cvl-staff-form .cvl-bo-primary");
    await page.waitForSelector(".cvl-staff-form", { state: "detached" });
    const card = page.locator(".cvl-staff-card", { hasText: "Oona Reyes" });
    await card.waitFor();
    assert.match((await card.textContent()) ?? "", /£12\.50\/hour/);
    assert.equal(await storedSalary("oona@demo.test"), 12.5);
  });

  it("sends the update as POST .../update when PUT and PATCH answer 405, and ends on a 404 there", async () => {
    await control("staff-update-post-only", { on: true });
    try {
      await control("requests", undefined, "DELETE");
      await page.click("[data-staff=st-waiter]");
      await page.click(".cvl-bo-dialog >> text=Edit");
      await page.fill(".cvl-staff-form input[name=name]", "Wren Patel-Shaw");
      await page.click(".cvl-staff-form .cvl-bo-primary");
      await page.waitForSelector(".cvl-staff-form", { state: "detached" });
      assert.deepEqual(await requestsSince("/api/staff/st-waiter"), [
        "PUT /api/staff/st-waiter",
        "PATCH /api/staff/st-waiter",
        "POST /api/staff/st-waiter/update",
      ]);
      await page.waitForSelector("[data-staff=st-waiter] >> text=Wren Patel-Shaw");

      await control("faults", { path: "/api/staff/st-cashier/update", method: "POST", status: 404 });
      await control("requests", undefined, "DELETE");
      await page.click("[data-staff=st-cashier]");
      await page.click(".cvl-bo-dialog >> text=Edit");
      await page.fill(".cvl-staff-form input[name=phone]", "07700 900777");
      await page.click(".cvl-staff-form .cvl-bo-primary");
      const alert = await page.waitForSelector(".cvl-staff-form [role=alert]");
      assert.equal(await alert.textContent(), "Failing on purpose");
      assert.equal(await page.inputValue(".cvl-staff-form input[name=phone]"), "07700 900777");
      assert.deepEqual(await requestsSince("/api/staff/st-cashier"), [
        "PUT /api/staff/st-cashier",
        "PATCH /api/staff/st-cashier",
        "POST /api/staff/st-cashier/update",
      ]);
      await shoot("staff-update-404");
      await page.click(".cvl-staff-form >> text=Cancel");
      await page.click(".cvl-staff-details >> text=Close");
    } finally {
      await control("faults", undefined, "DELETE");
      await control("staff-update-post-only", { on: false });
    }
  });

  it("keeps a running shift's status on an edit, and the form open when a create fails", async () => {
    await tab("Shift Manager");
    await page.waitForSelector("[data-shift-count] >> text=/^4 shifts on \\d{4}-\\d{2}-\\d{2}$/");
    await page.click("[data-shift=sh-demo-chef] >> text=Edit");
    await page.fill(".cvl-bo-dialog input[name=end_time]", "17:00");
    await page.click(".cvl-bo-dialog .cvl-bo-primary");
    await page.waitForSelector("[data-shift=sh-demo-chef] >> text=9 h");
    assert.match((await page.textContent("[data-shift=sh-demo-chef]")) ?? "", /In progress/);

    await control("faults", { path: "/api/staff/shifts", method: "POST", status: 500 });
    try {
      await page.click("text=+ Add shift");
      // The driver is on a break, so only active staff are offered.
      assert.equal(
        await page.locator(".cvl-bo-dialog select[name=staff_id] option[value=st-delivery]").count(),
        0,
      );
      await page.selectOption(".cvl-bo-dialog select[name=staff_id]", "st-chef");
      await page.click(".cvl-bo-dialog .cvl-bo-primary");
      await page.waitForSelector(".cvl-bo-dialog [role=alert]");
      await shoot("staff-shift-failed");
      await page.click(".cvl-bo-dialog >> text=Cancel");
    } finally {
      await control("faults", undefined, "DELETE");
    }
    assert.match((await page.textContent("[data-shift-count]")) ?? "", /^4 shifts/);
    assert.deepEqual(
      opened.problems.filter((p) => !/Failed to load resource/.test(p)),
      [],
    );
  });
});
