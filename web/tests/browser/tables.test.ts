// The tables screen in Chromium inside the recording fake host, over the
// stand-in's demo restaurant: taking orders into a table's open order or a new
// one, settling two orders with their receipts, a split bill, freeing a table
// with unpaid orders, and the seeding of a new restaurant's tables. With
// CVL_SCREENSHOT_DIR set, a picture of the floor is written there.
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import type { Dialog, Page } from "playwright-core";
import { openStation, signInAs, standinSession, standinSuite, type OpenedPage } from "./browserHarness";
import { fakeHost, hostScript, until } from "./fakeHostPage";

type Rec = Record<string, unknown>;

const suite = standinSuite();
const shots = process.env.CVL_SCREENSHOT_DIR;

before(async () => {
  await suite.ready();
  if (shots) mkdirSync(shots, { recursive: true });
});

const session = (email: string, password: string) => standinSession(suite.standin.url, email, password);

async function cloud(
  path: string,
  method = "GET",
  body?: unknown,
  who = session("manager@demo.test", "demo-manager"),
) {
  const { token, tenantId } = await who;
  const r = await fetch(
    suite.standin.url + "/api" + path + (path.includes("?") ? "&" : "?") + "tenantId=" + tenantId,
    {
      method,
      headers: { "Content-Type": "application/json", Authorization: "Bearer " + token },
      body: body === undefined ? undefined : JSON.stringify(body),
    },
  );
  return r.status === 204 ? null : ((await r.json()) as unknown);
}

async function control(path: string, method = "POST", body?: unknown): Promise<unknown> {
  const r = await fetch(suite.standin.url + path, {
    method,
    headers: { "Content-Type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  return r.status === 204 ? null : r.json();
}

const orders = async () => (await cloud("/orders?limit=200")) as Rec[];
const tableOrders = async (n: number) => (await orders()).filter((o) => o.tableNumber === n);
/** How many requests the stand-in saw with `method` on a path matching `path`. */
const requests = async (method: string, path: RegExp) =>
  ((await control("/__standin/requests?method=" + method, "GET")) as { path: string }[]).filter((r) =>
    path.test(r.path),
  ).length;

/** A station at the tables screen; confirm questions are answered by `answers`, every dialog text is kept. */
async function openTables(
  who: string,
  password?: string,
): Promise<{ opened: OpenedPage; dialogs: string[]; answers: boolean[] }> {
  // The kitchen printer is its own, so update tickets go to it.
  const opened = await openStation(suite.browser, suite.server.url, "pos", {
    init: hostScript({}, { print_settings: JSON.stringify({ kitchenPrinterPort: "USB002" }) }),
  });
  const dialogs: string[] = [];
  const answers: boolean[] = [];
  opened.page.on("dialog", (d: Dialog) => {
    dialogs.push(d.message());
    void (d.type() === "confirm" && answers.length > 0 && !answers.shift() ? d.dismiss() : d.accept());
  });
  if (password) {
    await opened.page.waitForSelector(".cvl-login input[name=email]", { timeout: 15000 });
    await opened.page.fill(".cvl-login input[name=email]", who);
    await opened.page.fill(".cvl-login input[name=password]", password);
    await opened.page.click(".cvl-login-submit");
  } else await signInAs(opened.page, who);
  await opened.page.locator("[data-nav=tables]").click();
  return { opened, dialogs, answers };
}

const card = (page: Page, n: number) => page.locator(`.cvl-table-card[data-table="${n}"]`);

async function takeOrder(page: Page, table: number, product: string): Promise<void> {
  await card(page, table).getByRole("button", { name: "Take Order" }).click();
  const dialog = page.getByRole("dialog", { name: "Take Order - Table " + table });
  await dialog.locator(".cvl-product", { hasText: product }).first().click();
  if (shots) await page.screenshot({ path: join(shots, "tables-take-order.png") });
  await dialog.getByRole("button", { name: "Confirm Order" }).click();
  await dialog.waitFor({ state: "detached" });
}

describe("the demo restaurant's floor", () => {
  let page: Page;
  let opened: OpenedPage;
  let dialogs: string[];
  let answers: boolean[];

  before(async () => {
    ({ opened, dialogs, answers } = await openTables("cashier"));
    page = opened.page;
    await until(
      () => page.locator(".cvl-table-card").count(),
      (n) => n === 5,
      "the five tables",
    );
  });
  after(() => opened?.close());

  it("shows the held reservation, the open order and the lock alert once", async () => {
    await card(page, 4).locator(".cvl-table-orders").waitFor();
    assert.equal(await card(page, 4).locator(".cvl-table-state").textContent(), "Occupied");
    assert.equal(await card(page, 2).locator(".cvl-table-state").textContent(), "Reserved");
    assert.match(await card(page, 2).locator(".cvl-table-next").innerText(), /🔒 .* · Ava Thompson/);
    assert.match(await page.locator(".cvl-tables-reservations").innerText(), /Noor Haddad/);
    await until(
      async () => dialogs.filter((d) => d.startsWith("Table 2 must be reserved!")).length,
      (n) => n === 1,
      "the lock alert",
    );
    if (shots) await page.screenshot({ path: join(shots, "tables-floor.png") });
  });

  it("adds a second order for table 4 to its open order with an update ticket; a served one gets a new order", async () => {
    await takeOrder(page, 4, "Cola");
    const [open] = await until(
      () => tableOrders(4),
      (l) => (l[0]?.items as Rec[]).length === 3,
      "the joined line",
    );
    assert.equal(open.id, "ord-demo-1");
    await until(
      async () =>
        (await fakeHost(page)).receipts.filter((r) => r.orderData.banner === "*** ORDER UPDATED ***").length,
      (n) => n === 1,
      "the kitchen update ticket",
    );
    await cloud("/orders/ord-demo-1/status", "PATCH", { status: "Served" });
    await until(
      async () => (await card(page, 4).innerText()).includes("Served"),
      Boolean,
      "the served order",
    );
    await takeOrder(page, 4, "Cloudy lemonade");
    const both = await until(
      () => tableOrders(4),
      (l) => l.length === 2,
      "the new order",
    );
    assert.deepEqual(
      (both.find((o) => o.id !== "ord-demo-1")!.items as Rec[]).map((i) => i.productId),
      ["prd-lemonade"],
    );
  });

  it("settles both open orders of table 4 with two receipts and one drawer opening", async () => {
    await until(
      async () => (await card(page, 4).innerText()).includes("2 Active Order(s)"),
      Boolean,
      "two orders on the card",
    );
    await card(page, 4).getByRole("button", { name: "Process Payment" }).click();
    await page
      .getByRole("dialog", { name: "Process Payment - Table 4" })
      .getByRole("button", { name: "Process Payment" })
      .click();
    const paid = await until(
      () => tableOrders(4),
      (l) => l.every((o) => o.paymentReceived === true),
      "both paid",
    );
    assert.deepEqual(
      paid.map((o) => o.paymentMethod),
      ["cash", "cash"],
    );
    // The receipts and the drawer follow the payments: wait for the drawer, which comes last.
    const host = await until(
      () => fakeHost(page),
      (h) => h.calls.some((c) => c.name === "open_cash_drawer"),
      "the drawer",
    );
    assert.equal(host.receipts.filter((r) => r.orderData.template === "POS").length, 2);
    assert.equal(host.calls.filter((c) => c.name === "open_cash_drawer").length, 1);
    await until(
      async () => card(page, 4).locator(".cvl-table-state").textContent(),
      (s) => s === "Available",
      "a free table",
    );
  });

  it("prints a £30 bill split cash 10 / card 20 for two people at £15.00 each", async () => {
    await cloud("/orders", "POST", {
      orderType: "dine_in",
      source: "tables",
      tableNumber: 1,
      // No campaign runs on these: the bill is the menu's £30.
      items: [
        { productId: "prd-burger", quantity: 2 },
        { productId: "prd-lemonade", quantity: 2 },
        { productId: "prd-salad", quantity: 1 },
      ],
    });
    await card(page, 1).getByRole("button", { name: "Process Payment" }).waitFor({ timeout: 20000 });
    await card(page, 1).getByRole("button", { name: "Process Payment" }).click();
    const dialog = page.getByRole("dialog", { name: "Process Payment - Table 1" });
    await dialog.getByText("Split Bill").click();
    await dialog.getByRole("textbox", { name: "Amount" }).first().fill("10");
    if (shots) await page.screenshot({ path: join(shots, "tables-payment.png") });
    await dialog.getByRole("button", { name: "Process Payment" }).click();
    const receipt = await until(
      async () => (await fakeHost(page)).receipts.find((r) => r.orderData.table_number === "1"),
      Boolean,
      "the split receipt",
    );
    assert.deepEqual(
      [
        receipt!.orderData.payment_method,
        receipt!.orderData.split_bill,
        receipt!.orderData.number_of_people,
        receipt!.orderData.per_person_amount,
      ],
      ["cash £10.00 / card £20.00", true, 2, 15],
    );
    const [order] = await tableOrders(1);
    assert.deepEqual(order.paymentLegs, [
      { method: "cash", amount: 10 },
      { method: "card", amount: 20 },
    ]);
  });

  it("asks before freeing a table with two unpaid orders, and a refusal changes nothing", async () => {
    const created: unknown[] = [];
    for (const productId of ["prd-cola", "prd-fries"])
      created.push(
        (
          (await cloud("/orders", "POST", {
            orderType: "dine_in",
            source: "tables",
            tableNumber: 3,
            items: [{ productId, quantity: 1 }],
          })) as { id: unknown }
        ).id,
      );
    await until(
      async () => (await card(page, 3).innerText()).includes("2 Active Order(s)"),
      Boolean,
      "two orders on table 3",
      20000,
    );
    const patches = await requests("PATCH", /^\/api\/orders\/[^/]+\/status$/);
    answers.push(false);
    await card(page, 3).getByRole("button", { name: "Free" }).click();
    await until(
      async () => dialogs.at(-1) ?? "",
      (d) => d.includes("2 unpaid"),
      "the question",
    );
    await page.waitForTimeout(500);
    assert.equal(
      dialogs.at(-1),
      "This table has 2 unpaid order(s). They will be recorded as paid in cash. Continue?",
    );
    assert.equal(await requests("PATCH", /^\/api\/orders\/[^/]+\/status$/), patches);
    // Table 3 also has a paid order of an earlier day; the two new ones stay unpaid.
    const mine = (await tableOrders(3)).filter((o) => created.includes(o.id));
    assert.equal(mine.length, 2);
    assert.ok(mine.every((o) => o.paymentReceived !== true));
    assert.equal(await card(page, 3).locator(".cvl-table-state").textContent(), "Occupied");
  });
  it("books a table for the nearest half hour and cancels a reservation", async () => {
    await card(page, 5).getByRole("button", { name: "Reservation" }).click();
    const dialog = page.getByRole("dialog", { name: "Reservations - Table 5" });
    await dialog.getByText("Leo Martin").waitFor();
    await dialog.getByLabel("Customer name").fill("Rosa Diaz");
    await dialog.getByLabel("Phone").fill("07700 900555");
    await dialog.getByLabel("Date & Time").fill("2030-07-17T19:16");
    await dialog.getByRole("button", { name: "Create New Reservation" }).click();
    const made = await until(
      async () => ((await cloud("/reservations")) as Rec[]).find((r) => r.customerName === "Rosa Diaz"),
      Boolean,
      "the new reservation",
    );
    assert.deepEqual(
      [
        made!.tableNumber,
        made!.partySize,
        made!.reservationDate,
        made!.reservationTime,
        made!.status,
        made!.depositPaid,
      ],
      [5, 2, "2030-07-17", "19:30:00", "Confirmed", true],
    );
    await dialog
      .locator("li", { hasText: "Leo Martin" })
      .getByRole("button", { name: "Cancel", exact: true })
      .click();
    await until(
      async () => ((await cloud("/reservations")) as Rec[]).find((r) => r.id === "res-demo-2")?.status,
      (s) => s === "Cancelled",
      "the cancelled reservation",
    );
    assert.ok(dialogs.includes("Are you sure you want to cancel the reservation (Leo Martin)?"));
    await until(
      async () => dialogs.at(-1),
      (d) => d === "Reservation cancelled.",
      "the cancel notice",
    );
    await dialog.getByRole("button", { name: "Close" }).click();
  });
});

describe("seeding a restaurant's tables", () => {
  it("gives a new restaurant tables 1 to 12 once", async () => {
    const quay = session("cashier@quay.test", "demo-quay");
    const { opened } = await openTables("cashier@quay.test", "demo-quay");
    try {
      await until(
        () => opened.page.locator(".cvl-table-card").count(),
        (n) => n === 12,
        "twelve tables",
        20000,
      );
      await opened.page.reload();
      await opened.page.locator("[data-nav=tables]").click();
      await until(
        () => opened.page.locator(".cvl-table-card").count(),
        (n) => n === 12,
        "twelve tables again",
        20000,
      );
      const tables = (await cloud("/tables", "GET", undefined, quay)) as Rec[];
      assert.deepEqual(
        tables.map((t) => t.tableNumber).sort((a, b) => Number(a) - Number(b)),
        [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12],
      );
    } finally {
      await opened.close();
    }
  });

  it("creates none after a failed first read", async () => {
    const before = await requests("POST", /^\/api\/tables$/);
    await control("/__standin/faults", "POST", { method: "GET", path: "/api/tables", times: 1 });
    const { opened } = await openTables("cashier");
    try {
      await until(
        () => opened.page.locator(".cvl-table-card").count(),
        (n) => n === 5,
        "the tables after the retry",
        20000,
      );
      assert.equal(await requests("POST", /^\/api\/tables$/), before);
    } finally {
      await opened.close();
      await control("/__standin/faults", "DELETE");
    }
  });
});
