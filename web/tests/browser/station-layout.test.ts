// Every screen of every launch mode at the station's own window (800 × 600)
// and at 1280 × 800, with the on-screen keyboard opening by itself as it does
// on a station: the focused field and the dialog's primary button are inside
// the window and not covered, and the document never scrolls sideways. One
// browser and one stand-in for the whole file; a screenshot of every step goes
// to test-artefacts/station-layout (git-ignored) for a person to look at.
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import type { Locator, Page } from "playwright-core";
import { BOARD_PAGE_MS } from "../../src/screens/customer-display/boardRules";
import { openStation, signInAs, standinSuite, WEB_DIR } from "./browserHarness";

const suite = standinSuite();
const SHOTS = process.env.CVL_SCREENSHOT_DIR ?? join(WEB_DIR, "test-artefacts", "station-layout");
mkdirSync(SHOTS, { recursive: true });

const SIZES = [
  { width: 800, height: 600 },
  { width: 1280, height: 800 },
] as const;

/** Why `target` is not usable where it is: outside the window, covered, or "" when fine. */
async function unreachable(target: Locator): Promise<string> {
  await target.waitFor({ state: "visible", timeout: 8000 });
  return target.evaluate((el) => {
    const r = el.getBoundingClientRect();
    const x = r.left + r.width / 2;
    const y = r.top + r.height / 2;
    const label = (el.textContent ?? "").trim().slice(0, 30) || el.getAttribute("name") || el.tagName;
    if (r.top < 0 || r.left < 0 || r.bottom > innerHeight + 1 || r.right > innerWidth + 1)
      return `"${label}" lies outside the window at ${Math.round(r.left)},${Math.round(r.top)}`;
    const hit = document.elementFromPoint(x, y);
    if (!hit || !(hit === el || el.contains(hit) || hit.contains(el)))
      return `"${label}" is covered by ${hit?.className || hit?.tagName}`;
    return "";
  });
}

/** What a station's run found wrong; the suite reports them all at once. */
let problems: string[] = [];

async function expectReachable(target: Locator, what: string): Promise<void> {
  const why = await unreachable(target).catch(
    (e: Error) => `"${what}" not found (${e.message.split("\n")[0]})`,
  );
  if (why) problems.push(what + ": " + why);
}

/** Controls in the window smaller than a fingertip (44 × 44 px). */
async function smallTargets(page: Page, where: string): Promise<void> {
  const small = await page.evaluate(() => {
    const found = new Set<string>();
    for (const el of document.querySelectorAll("button, [role=tab], select")) {
      // The keyboard's field button is the small one its design asks for.
      if (el.closest(".cvl-osk-open")) continue;
      const r = el.getBoundingClientRect();
      if (r.width === 0 || r.height === 0 || r.bottom < 0 || r.top > innerHeight) continue;
      if (getComputedStyle(el).visibility === "hidden") continue;
      if (r.width >= 43.5 && r.height >= 43.5) continue;
      const name = (el.className || el.tagName).toString().split(" ")[0];
      found.add(`${name} ${Math.round(r.width)}×${Math.round(r.height)}`);
    }
    // A box or a round choice is tapped through its label when it has one.
    for (const box of document.querySelectorAll<HTMLInputElement>(
      "input[type=checkbox], input[type=radio]",
    )) {
      // Boxes further down the screen count too: a scroll brings them up.
      const r = box.getBoundingClientRect();
      if (r.width === 0 || r.height === 0) continue;
      const label = box.closest("label") ?? box.labels?.[0];
      const t = label ? label.getBoundingClientRect() : r;
      const [width, height] = [
        Math.max(r.right, t.right) - Math.min(r.left, t.left),
        Math.max(r.bottom, t.bottom) - Math.min(r.top, t.top),
      ];
      if (width >= 43.5 && height >= 43.5) continue;
      const name = (label?.className || box.name || box.type).toString().split(" ")[0];
      found.add(`${name} ${Math.round(width)}×${Math.round(height)}`);
    }
    return [...found];
  });
  if (small.length > 0) problems.push(`${where}: small touch targets: ${small.join(", ")}`);
}

async function noSidewaysScroll(page: Page, where: string): Promise<void> {
  const [scroll, width] = await page.evaluate(() => [document.documentElement.scrollWidth, innerWidth]);
  if (scroll > width) problems.push(`${where}: the document scrolls sideways (${scroll} > ${width})`);
}

const keyboard = (page: Page) => page.locator(".cvl-osk");

/**
 * Focuses `field` the way a tap does, waits for the keyboard that opens by
 * itself and for the field's scroll into view, then checks the field and the
 * primary action.
 */
async function checkDialog(page: Page, where: string, field: Locator, primary?: Locator): Promise<void> {
  await field.focus();
  await keyboard(page).waitFor({ state: "visible", timeout: 5000 });
  await page.waitForTimeout(150);
  await expectReachable(field, where + ": focused field");
  if (primary) await expectReachable(primary, where + ": primary action");
  // The keyboard's room: every layer of the page ends at its top edge.
  const [shellBottom, keyboardTop] = await page.evaluate(() => [
    document.querySelector(".cvl-shell")!.getBoundingClientRect().bottom,
    document.querySelector(".cvl-osk")!.getBoundingClientRect().top,
  ]);
  if (Math.abs(shellBottom - keyboardTop) > 1)
    problems.push(`${where}: the page ends at ${shellBottom}, the keys start at ${keyboardTop}`);
}

/** Every corner of `target` inside the window and not covered, not only its middle. */
async function wholeInSight(target: Locator, what: string): Promise<void> {
  const why = await target.evaluate((el) => {
    const r = el.getBoundingClientRect();
    const inset = 8;
    const points = [
      [r.left + inset, r.top + inset],
      [r.right - inset, r.top + inset],
      [r.left + inset, r.bottom - inset],
      [r.right - inset, r.bottom - inset],
    ];
    for (const [x, y] of points) {
      if (y < 0 || x < 0 || y > innerHeight || x > innerWidth)
        return `a corner lies outside the window at ${Math.round(x)},${Math.round(y)}`;
      const hit = document.elementFromPoint(x, y);
      if (!hit || !(hit === el || el.contains(hit)))
        return `covered at ${Math.round(x)},${Math.round(y)} by ${hit?.className || hit?.tagName}`;
    }
    return "";
  });
  if (why) problems.push(what + ": " + why);
}

async function shot(page: Page, name: string): Promise<void> {
  await page.screenshot({ path: join(SHOTS, name + ".png") });
}

/** A call to the stand-in's cloud as the demo manager. */
async function cloud(path: string, body: unknown, method = "POST"): Promise<Record<string, unknown>> {
  const login = await fetch(suite.standin.url + "/api/auth/staff-login", {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ email: "manager@demo.test", password: "demo-manager", clientProduct: "full" }),
  });
  const { token, tenantId } = (await login.json()) as { token: string; tenantId: string };
  const r = await fetch(suite.standin.url + "/api" + path + "?tenantId=" + tenantId, {
    method,
    headers: { "Content-Type": "application/json", Authorization: "Bearer " + token },
    body: JSON.stringify(body),
  });
  assert.ok(r.ok, path + " answered " + r.status);
  return (await r.json()) as Record<string, unknown>;
}

/** Order lines of the till wholly in sight and not covered. */
const posLinesInSight = (page: Page) =>
  page.locator(".cvl-pos-line").evaluateAll(
    (els) =>
      els.filter((el) => {
        const r = el.getBoundingClientRect();
        return (
          r.top >= 0 &&
          r.bottom <= innerHeight &&
          document.elementFromPoint(r.left + 8, r.top + r.height / 2) !== null &&
          el.contains(document.elementFromPoint(r.left + 8, r.top + r.height / 2))
        );
      }).length,
  );

/** The board's cards now wholly inside the window and on top, by their order number. */
const boardCardsShown = (page: Page) =>
  page.locator(".cvl-cd-card").evaluateAll((els) =>
    els
      .filter((el) => {
        const r = el.getBoundingClientRect();
        const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
        return (
          r.top >= 0 && r.left >= 0 && r.bottom <= innerHeight && r.right <= innerWidth && el.contains(hit)
        );
      })
      .map((el) => el.querySelector(".cvl-cd-card-number")?.textContent ?? ""),
  );

/**
 * Every card of the board is seen whole within the window, at once or page
 * by page as the board turns its pages, and the window itself never scrolls.
 */
async function everyBoardCardShown(page: Page, where: string): Promise<void> {
  const all = await page.locator(".cvl-cd-card .cvl-cd-card-number").allTextContents();
  if (all.length < 9) problems.push(`${where}: ${all.length} cards on the board, not 9 or more`);
  const pageCount = () =>
    page.locator(".cvl-cd-pages").evaluateAll((els) => Math.max(1, ...els.map((el) => el.childElementCount)));
  // Looks once a second through a full round of the pages (and one more page).
  const seen = new Set<string>();
  const started = Date.now();
  for (;;) {
    for (const n of await boardCardsShown(page)) seen.add(n);
    if (all.every((n) => seen.has(n))) break;
    if (Date.now() - started > ((await pageCount()) + 1) * BOARD_PAGE_MS + 2000) break;
    await page.waitForTimeout(1000);
  }
  const unseen = all.filter((n) => !seen.has(n));
  if (unseen.length > 0) problems.push(`${where}: cards never shown whole: ${unseen.join(", ")}`);
  const [height, inner] = await page.evaluate(() => [document.documentElement.scrollHeight, innerHeight]);
  if (height > inner) problems.push(`${where}: the display scrolls (${height} > ${inner})`);
}

/** A basket of `count` lines (every third with a note) as the till publishes it. */
function basket(count: number, payment: unknown = null) {
  const names = ["Margherita", "Cola", "Skin-on fries", "Harbour Burger", "Cloudy lemonade"];
  const lines = Array.from({ length: count }, (_, i) => ({
    id: "l" + i,
    name: names[i % names.length] + (i >= names.length ? " " + (i + 1) : ""),
    quantity: 1 + (i % 3),
    unitPrice: 3.5,
    lineTotal: 3.5 * (1 + (i % 3)),
    note: i % 3 === 0 ? "No onions, extra sauce" : null,
  }));
  const subtotal = lines.reduce((sum, l) => sum + l.lineTotal, 0);
  return {
    tenantId: null,
    lines,
    subtotal,
    discount: 2,
    tax: 7.35,
    total: subtotal - 2,
    payment,
    tableNumber: 4,
    updatedAt: Date.now(),
  };
}

/** The customer window's sale view over `state`, as the till's mini screen shows it. */
const saleView = (state: unknown) => async (page: Page) => {
  await page.evaluate((s) => localStorage.setItem("cvl.customer_screen", JSON.stringify(s)), {
    ...(state as object),
    updatedAt: Date.now(),
  });
  const url = new URL(page.url());
  url.searchParams.set("view", "sale");
  await page.goto(url.toString());
  await page.locator(".cvl-cd-lines li").first().waitFor({ timeout: 10000 });
};

/** Subtotal, Total and the newest line in sight, over the whole basket. */
async function totalsInSight(page: Page, where: string): Promise<void> {
  const totals = page.locator(".cvl-cd-totals");
  for (const label of ["Subtotal", "Total"]) {
    const term = totals.locator("dt", { hasText: new RegExp("^" + label + "$") });
    await expectReachable(term, `${where}: ${label}`);
    await expectReachable(term.locator("xpath=following-sibling::dd[1]"), `${where}: ${label} amount`);
  }
  await expectReachable(page.locator(".cvl-cd-lines li").last(), where + ": the newest line");
}

interface Step {
  /** Screenshot and message name. */
  name: string;
  /** Gets the page to the step (navigates, opens the dialog). */
  open(page: Page): Promise<void>;
  /** For a dialog: its first field and primary button. */
  dialog?: (page: Page) => { field: Locator; primary?: Locator };
  /** Extra checks of the step. */
  check?(page: Page, where: string): Promise<void>;
  /** Leaves the step (closes its dialog). */
  close?(page: Page): Promise<void>;
}

interface Station {
  mode: string;
  role: string;
  steps: Step[];
}

const nav = (id: string) => async (page: Page) => {
  const button = page.locator(`[data-nav="${id}"]`).first();
  await button.click();
  await page.waitForFunction(
    (s) => document.querySelector(".cvl-shell")?.getAttribute("data-screen") === s,
    id,
  );
};
const cancel = async (page: Page) => {
  await page.getByRole("button", { name: "Cancel", exact: true }).last().click();
};
// A tap on the dialog's close button while the keyboard is up must land on it,
// although the keyboard closes under the press and the dialog moves.
const closeButton = (selector: string) => async (page: Page) => {
  const button = page.locator(selector).first();
  await button.click();
  await button.waitFor({ state: "detached", timeout: 3000 });
};
const tile = (page: Page, name: string) => page.locator(".cvl-product", { hasText: name }).first();

const logoutReachable = async (page: Page, where: string) => {
  const logout = page.locator("button", { hasText: /Logout/ }).first();
  await expectReachable(logout, where + ": Logout");
  // The full header's tools, beside a long screen title, stay clear of the
  // floating full-screen button and inside the window.
  for (const tool of await page.locator(".cvl-header button:visible").all())
    await expectReachable(tool, where + ": header tool");
};

const STATIONS: Station[] = [
  {
    mode: "pos",
    role: "cashier",
    steps: [
      {
        name: "till",
        open: async (page) => {
          await tile(page, "Cola").waitFor();
          for (const name of ["Cola", "Skin-on fries", "Cloudy lemonade", "Cola"])
            await tile(page, name).click();
          await tile(page, "Margherita").click();
          await page.locator(".cvl-custom-actions .cvl-button--primary").click();
        },
        check: async (page, where) => {
          await logoutReachable(page, where);
          const lines = await posLinesInSight(page);
          if (lines < 4) problems.push(`${where}: ${lines} order lines in sight, not 4`);
          await expectReachable(
            page.locator(".cvl-product-name, .cvl-product-title").first(),
            where + ": a tile's name",
          );
          await expectReachable(page.locator(".cvl-pos-pay"), where + ": Pay");
        },
      },
      {
        name: "till-customer",
        open: async () => {},
        dialog: (page) => ({
          field: page.locator("input[name=customerName], .cvl-pos-customer input").first(),
        }),
      },
      {
        // Four website orders while the cashier works: the banner grows to
        // "+3 more" but never takes the order's fields and lines away, with
        // the keyboard up (it steps aside) or down.
        name: "online-orders",
        open: async (page) => {
          // The alerts' first poll only learns what exists.
          await page.waitForTimeout(1500);
          for (const name of ["Priya Shah", "Tomasz Wiśniewski-Kowalczyk", "Lena Fischer", "Ben Carter"])
            onlineOrders.push(
              String((await cloud("/orders", { source: "website", customerName: name, items: [] })).id),
            );
          await page.getByText("+3 more").waitFor({ timeout: 20000 });
        },
        dialog: (page) => ({
          field: page.locator("input[name=customerName], .cvl-pos-customer input").first(),
        }),
        check: async (page, where) => {
          await page.locator(".cvl-osk [aria-label='Close keyboard'], .cvl-osk-header button").last().click();
          await keyboard(page).waitFor({ state: "detached", timeout: 3000 });
          await page.locator("[data-testid=incoming-alert-banner]").waitFor();
          const lines = await posLinesInSight(page);
          if (lines < 4) problems.push(`${where}: ${lines} order lines in sight under the banner, not 4`);
          await expectReachable(
            page.locator("input[name=customerName], .cvl-pos-customer input").first(),
            where + ": the customer field under the banner",
          );
          await expectReachable(page.getByRole("button", { name: "Clear all" }), where + ": Clear all");
          await expectReachable(page.locator(".cvl-pos-pay"), where + ": Process Payment");
        },
        close: async (page) => {
          await page.getByRole("button", { name: "Clear all" }).click();
          // Done with: they leave the kitchen and customer boards of the stations after.
          for (const id of onlineOrders.splice(0))
            await cloud("/orders/" + id + "/status", { status: "completed" }, "PATCH");
        },
      },
      {
        name: "payment",
        open: async (page) => {
          await page.locator(".cvl-pos-pay").click();
          await page.locator(".cvl-checkout-buttons").waitFor();
        },
        check: async (page, where) => {
          await expectReachable(page.locator("[data-testid=checkout-total]"), where + ": Total Amount");
          await expectReachable(page.locator(".cvl-checkout-buttons button").last(), where + ": pay");
        },
        close: closeButton(".cvl-modal-backdrop .cvl-modal-close"),
      },
      {
        // A takeaway without a name: the dialog closes onto the field it asks for,
        // and the error toast leaves the order type and "Process Payment" free.
        name: "name-missing",
        open: async (page) => {
          await page.locator(".cvl-pos-pay").click();
          await page.locator(".cvl-checkout-buttons .cvl-button--primary").click();
          await page.locator(".cvl-modal-backdrop").waitFor({ state: "detached" });
          await page.locator(".cvl-toast").first().waitFor();
        },
        check: async (page, where) => {
          const focused = await page.evaluate(() => {
            const el = document.activeElement;
            return [el?.getAttribute("name"), el?.getAttribute("aria-invalid")].join(" ");
          });
          if (focused !== "customer_name true") problems.push(`${where}: the focus is on ${focused}`);
          await keyboard(page).waitFor({ state: "visible" });
          await expectReachable(page.locator("input[name=customer_name]"), where + ": the name field");
          await page.locator(".cvl-osk [aria-label='Close keyboard'], .cvl-osk-header button").last().click();
          for (const type of ["Dine In", "Takeaway", "Delivery"])
            await expectReachable(
              page.locator(".cvl-pos-types button", { hasText: type }),
              where + ": " + type,
            );
          await expectReachable(page.locator(".cvl-pos-pay"), where + ": Process Payment");
        },
        close: async (page) => {
          await page.locator(".cvl-toast-close").first().click();
        },
      },
      {
        name: "tables",
        open: nav("tables"),
        check: logoutReachable,
      },
      {
        name: "take-order",
        open: async (page) => {
          await page
            .locator(`.cvl-table-card[data-table="2"]`)
            .getByRole("button", { name: "Take Order" })
            .click();
          const dialog = page.getByRole("dialog", { name: "Take Order - Table 2" });
          await dialog.locator(".cvl-product", { hasText: "Cola" }).first().click();
        },
        check: async (page, where) => {
          const dialog = page.getByRole("dialog", { name: "Take Order - Table 2" });
          await expectReachable(
            dialog.getByRole("button", { name: "Confirm Order" }),
            where + ": Confirm Order",
          );
        },
        close: closeButton(".cvl-modal-backdrop .cvl-modal-close"),
      },
      {
        // The split-bill editor of a table's payment: the part amounts and "Process Payment".
        name: "split-bill",
        open: async (page) => {
          await page
            .locator(`.cvl-table-card[data-table="4"]`)
            .getByRole("button", { name: "Process Payment" })
            .click();
          await page
            .getByRole("dialog", { name: "Process Payment - Table 4" })
            .getByText("Split Bill")
            .click();
        },
        dialog: (page) => {
          const dialog = page.getByRole("dialog", { name: "Process Payment - Table 4" });
          return {
            field: dialog.getByRole("textbox", { name: "Amount" }).first(),
            primary: dialog.getByRole("button", { name: "Process Payment" }),
          };
        },
        close: closeButton(".cvl-modal-backdrop .cvl-modal-close"),
      },
      {
        name: "all-orders",
        open: async (page) => {
          await nav("all-orders")(page);
          await page.locator(".cvl-ao-row").first().waitFor();
        },
        check: logoutReachable,
      },
      {
        name: "order-edit",
        open: async (page) => {
          await page.locator(`.cvl-ao-row[data-order-id="ord-demo-1"]`).click();
          await page.locator(".cvl-ao-dialog").getByRole("button", { name: "Edit items" }).click();
        },
        dialog: (page) => ({
          field: page.locator(".cvl-ao-dialog .cvl-ao-edit-line input").first(),
          primary: page.locator(".cvl-ao-dialog").getByRole("button", { name: "Save changes" }),
        }),
        close: async (page) => {
          await page.locator(".cvl-ao-dialog").getByRole("button", { name: "Close" }).first().click();
        },
      },
      {
        name: "refund",
        open: async (page) => {
          await page.locator(`.cvl-ao-row[data-order-id="ord-past-2"]`).click();
          await page.locator(".cvl-ao-dialog").getByRole("button", { name: "Refund", exact: true }).click();
        },
        dialog: (page) => ({
          field: page.locator(".cvl-ao-dialog").getByLabel("Amount"),
          primary: page.locator(".cvl-ao-dialog").getByRole("button", { name: "Confirm refund" }),
        }),
        close: async (page) => {
          await page.locator(".cvl-ao-dialog").getByRole("button", { name: "Close" }).first().click();
        },
      },
      { name: "hardware", open: nav("hardware"), check: logoutReachable },
    ],
  },
  {
    mode: "admin",
    role: "manager",
    steps: [
      { name: "pos", open: nav("pos"), check: logoutReachable },
      {
        name: "staff-add",
        open: async (page) => {
          await nav("staff")(page);
          await page.click("text=+ Add staff member");
        },
        dialog: (page) => ({
          field: page.locator(".cvl-staff-form input").first(),
          primary: page.locator(".cvl-staff-form .cvl-bo-primary"),
        }),
        close: cancel,
      },
      {
        name: "product-edit",
        open: async (page) => {
          await nav("menu-manager")(page);
          await page.click("[data-product=prd-fries] >> text=Edit");
        },
        dialog: (page) => ({
          field: page.locator(".cvl-bo-dialog input").first(),
          primary: page.locator(".cvl-bo-dialog .cvl-bo-primary"),
        }),
        close: cancel,
      },
      {
        name: "category-new",
        open: async (page) => {
          await page.click(
            '.cvl-bo[data-screen=menu-manager] > .cvl-bo-tabs [role=tab]:text-is("Categories")',
          );
          await page.getByRole("button", { name: "Add Category" }).first().click();
        },
        dialog: (page) => ({
          field: page.locator(".cvl-bo-dialog input").first(),
          primary: page.locator(".cvl-bo-dialog .cvl-bo-primary"),
        }),
        close: cancel,
      },
      // Its first tab lists the campaigns with their on/off switches.
      { name: "group-orders", open: nav("group-orders") },
      {
        name: "group-order-new",
        open: async (page) => {
          await page.click('[role=tab]:text-is("Group Orders")');
          await page.click('button:text-is("Create Group Order")');
        },
        dialog: (page) => ({
          field: page.locator("[role=dialog] input").first(),
          primary: page.locator('[role=dialog] button:text-is("Create Group Order")'),
        }),
        close: cancel,
      },
      ...[
        "settings",
        "guests",
        "growth",
        "delivery",
        "communication",
        "tables",
        "kitchen",
        "customer-display",
        "mobile-order",
        "hardware",
      ].map((id): Step => ({ name: id, open: nav(id), check: logoutReachable })),
      {
        // The settings keep most of the station's switches, one tab at a time.
        name: "settings-tabs",
        open: nav("settings"),
        check: async (page, where) => {
          const tabs = page.locator(".cvl-settings [role=tab]");
          for (let i = 0; i < (await tabs.count()); i++) {
            await tabs.nth(i).click();
            await smallTargets(page, `${where} ${(await tabs.nth(i).textContent())?.trim()}`);
          }
        },
      },
      {
        name: "support",
        open: async (page) => {
          await page.locator(".cvl-sidebar-support").click();
        },
        dialog: (page) => ({
          field: page.locator(".cvl-support input, .cvl-support textarea").first(),
          primary: page.locator(".cvl-support-send"),
        }),
        // Typing the message with the keyboard up: the whole box, the send
        // button and the title stay in sight, none over another.
        check: async (page, where) => {
          await checkDialog(
            page,
            where + " message",
            page.locator(".cvl-support textarea[name=message]"),
            page.locator(".cvl-support-send"),
          );
          await wholeInSight(
            page.locator(".cvl-support textarea[name=message]"),
            where + ": the message box",
          );
          await wholeInSight(page.locator("#cvl-support-title"), where + ": the title");
          await wholeInSight(page.locator(".cvl-support-send"), where + ": the send button");
        },
        close: closeButton(".cvl-support .cvl-modal-close"),
      },
    ],
  },
  {
    mode: "kiosk",
    role: "kiosk",
    steps: [
      {
        name: "kiosk",
        check: async (page, where) => {
          // The order's totals sit above "Checkout", never under it.
          for (const row of [".cvl-kiosk-totals > div:first-child dd", ".cvl-kiosk-grand dd"])
            await expectReachable(page.locator(row), where + ": " + row);
          await expectReachable(page.locator(".cvl-kiosk-checkout"), where + ": Checkout");
        },
        open: async (page) => {
          await page.locator(".cvl-kiosk .cvl-menu-card").first().waitFor();
          // A tap on the card's name adds the product, as one on its picture does.
          await page
            .locator(".cvl-menu-card", { hasText: "Cloudy lemonade" })
            .locator("h3, .cvl-menu-card-name")
            .first()
            .click();
          await page.locator(".cvl-kiosk-line").first().waitFor({ timeout: 3000 });
        },
      },
      {
        name: "kiosk-phone",
        open: async () => {},
        dialog: (page) => ({
          field: page.locator("input[name=customerPhone]"),
          primary: page.locator(".cvl-kiosk-checkout"),
        }),
      },
      {
        name: "kiosk-pay",
        open: async (page) => {
          await page.fill("input[name=customerName]", "Ava");
          await page.fill("input[name=customerPhone]", "07700 900999");
          await page.click(".cvl-kiosk-checkout");
          await page.locator(".cvl-kiosk-method").first().waitFor();
        },
        check: async (page, where) => {
          await expectReachable(page.locator(".cvl-kiosk-place"), where + ": place the order");
        },
      },
    ],
  },
  {
    mode: "kitchen",
    role: "chef",
    steps: [{ name: "kitchen", open: async () => {}, check: logoutReachable }],
  },
  {
    mode: "customer",
    role: "display",
    steps: [
      {
        // The demo restaurant's board: three ready and nine preparing.
        name: "customer-display",
        open: async (page) => {
          await page.locator(".cvl-cd-card").nth(8).waitFor({ timeout: 15000 });
        },
        check: everyBoardCardShown,
      },
      { name: "long-basket", open: saleView(basket(14)), check: totalsInSight },
      {
        name: "long-basket-qr",
        open: saleView(
          basket(14, {
            url: "https://pay.example.test/p/abc",
            amount: 60.5,
            currency: "GBP",
            orderId: "o1",
            status: "awaiting",
          }),
        ),
        check: async (page, where) => {
          await totalsInSight(page, where);
          await expectReachable(page.locator("canvas.cvl-cd-qr"), where + ": the QR code");
        },
      },
    ],
  },
  {
    mode: "tablet",
    role: "waiter",
    steps: [
      {
        name: "staff-order",
        open: async (page) => {
          await page.selectOption(".cvl-waiter select[name=table]", "4");
          for (const name of ["Cola", "Skin-on fries", "Cloudy lemonade"])
            await page.locator(".cvl-menu-card", { hasText: name }).locator(".cvl-menu-card-add").click();
        },
        check: async (page, where) => {
          await expectReachable(page.locator(".cvl-waiter-place"), where + ": send the order");
        },
      },
    ],
  },
];

/** The website orders a step made, made done again when it ends. */
const onlineOrders: string[] = [];

describe("station layout", () => {
  for (const station of STATIONS) {
    for (const size of SIZES) {
      const label = `${station.mode}-${size.width}x${size.height}`;
      it(`${station.mode} as ${station.role} at ${size.width} × ${size.height}`, async () => {
        const opened = await openStation(suite.browser, suite.server.url, station.mode, { viewport: size });
        const { page } = opened;
        page.setDefaultTimeout(5000);
        problems = [];
        try {
          // Sign-in with the keyboard up over the dialog.
          await page.waitForSelector(".cvl-login input[name=email]", { timeout: 10000 });
          await checkDialog(
            page,
            label + " sign-in",
            page.locator(".cvl-login input[name=email]"),
            page.locator(".cvl-login-submit"),
          );
          await shot(page, label + "-sign-in");
          await page.fill(".cvl-login input[name=email]", station.role + "@demo.test");
          await page.fill(".cvl-login input[name=password]", "demo-" + station.role);
          await page.locator(".cvl-login-submit").click();
          await page.waitForFunction(
            () => {
              const layout = document.querySelector(".cvl-shell")?.getAttribute("data-layout");
              return layout !== "sign-in" && layout !== "loading";
            },
            undefined,
            { timeout: 20000 },
          );
          // The fields it typed into left with the dialog: so did the keyboard.
          await keyboard(page).waitFor({ state: "detached", timeout: 3000 });
          for (const step of station.steps) {
            const where = `${label} ${step.name}`;
            try {
              await step.open(page);
              await page.waitForTimeout(300);
              if (step.dialog) {
                const { field, primary } = step.dialog(page);
                await checkDialog(page, where, field, primary);
              }
              await step.check?.(page, where);
              await noSidewaysScroll(page, where);
              await smallTargets(page, where);
            } catch (error) {
              problems.push(`${where}: ${(error as Error).message.split("\n")[0]}`);
            }
            await shot(page, `${label}-${step.name}`);
            if (step.close)
              await step.close(page).catch((error: Error) => {
                problems.push(`${where}: closing: ${error.message.split("\n")[0]}`);
              });
            await page
              .locator("body")
              .click({ position: { x: 1, y: 1 } })
              .catch(() => {});
          }
        } catch (error) {
          await shot(page, label + "-failed");
          throw error;
        } finally {
          await opened.close();
        }
        assert.deepEqual(problems, []);
      });
    }
  }
});

// A newer version in the cloud brings the update banner over whatever the
// station shows; its close and download buttons are on top at every size
// (the floating full-screen button once lay over the close button), and the
// close button dismisses it.
describe("update banner", () => {
  const publish = (release: unknown) =>
    fetch(suite.standin.url + "/__standin/versions", {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ platform: "linux", release }),
    });
  before(async () => {
    await suite.ready();
    const r = await publish({
      version: "9.1.0",
      releasedAt: "2026-12-01T09:00:00Z",
      downloadUrl: "https://updates.example.test/corvella-9.1.0.exe",
      releaseNotes: "Faster tills and a clearer kitchen board",
      isMandatory: false,
    });
    assert.ok(r.ok);
  });
  after(() => publish(null));

  const SIZES_WITH_BANNER = [...SIZES, { width: 1024, height: 768 }, { width: 1366, height: 800 }];
  for (const [mode, role] of [
    ["admin", "manager"],
    ["pos", "cashier"],
  ] as const) {
    for (const size of SIZES_WITH_BANNER) {
      const label = `${mode}-${size.width}x${size.height}-update`;
      it(`on the ${mode} station as ${role} at ${size.width} × ${size.height}`, async () => {
        const { page, close } = await openStation(suite.browser, suite.server.url, mode, { viewport: size });
        page.setDefaultTimeout(5000);
        problems = [];
        try {
          await signInAs(page, role);
          const banner = page.locator(".cvl-update-banner");
          await banner.waitFor({ timeout: 15000 });
          await page.waitForTimeout(300);
          await expectReachable(banner.locator(".cvl-update-close"), label + ": ×");
          await expectReachable(
            banner.getByRole("button", { name: "Download update" }),
            label + ": Download update",
          );
          await noSidewaysScroll(page, label);
          await shot(page, label);
          await banner.locator(".cvl-update-close").click();
          await banner.waitFor({ state: "detached", timeout: 3000 });
        } finally {
          await close();
        }
        assert.deepEqual(problems, []);
      });
    }
  }
});
