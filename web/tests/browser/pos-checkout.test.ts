// The point-of-sale checkout in Chromium: the demo cashier sells through the
// real screen against the cloud stand-in, inside the recording fake host of
// the print pipeline. With CVL_SCREENSHOT_DIR set, the payment and QR dialogs
// are photographed there.
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import type { Page } from "playwright-core";
import { fakeHost, hostScript, until } from "./fakeHostPage";
import { openStation, signInAs, standinSuite, type OpenedPage } from "./browserHarness";

const TENANT = "3f6c1a52-8f1e-4c3b-9a57-2d1e6b0c9a10";
let opened: OpenedPage;
let page: Page;
let token = "";

// Registered before the suite, so it runs while the suite's browser is still open.
after(async () => {
  await opened?.close();
});

const suite = standinSuite();
const shots = process.env.CVL_SCREENSHOT_DIR;

async function cloud(
  path: string,
  method = "GET",
  body?: unknown,
): Promise<{ status: number; body: unknown }> {
  const response = await fetch(suite.standin.url + path, {
    method,
    headers: { "Content-Type": "application/json", ...(token ? { Authorization: "Bearer " + token } : {}) },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await response.text();
  return { status: response.status, body: text ? JSON.parse(text) : undefined };
}

type CloudOrder = {
  id: string;
  orderNumber: string;
  paymentReceived: boolean;
  paymentMethod: string;
  customerName: string;
};

async function cloudOrders(): Promise<CloudOrder[]> {
  return (await cloud("/api/orders?tenantId=" + TENANT + "&limit=200")).body as CloudOrder[];
}

before(async () => {
  await suite.ready();
  if (shots) mkdirSync(shots, { recursive: true });
  const login = await cloud("/api/auth/staff-login", "POST", {
    email: "manager@demo.test",
    password: "demo-manager",
    tenantId: null,
    clientProduct: "full",
  });
  token = (login.body as { token: string }).token;
  opened = await openStation(suite.browser, suite.server.url, "pos", {
    viewport: { width: 1366, height: 768 },
    init: hostScript(
      {},
      { print_settings: JSON.stringify({ receiptPrinterPort: "USB001", autoPrintPOS: true }) },
    ),
  });
  page = opened.page;
  await signInAs(page, "cashier");
  await page.waitForSelector(".cvl-pos .cvl-product");
});

const tile = (name: string) => page.locator(".cvl-pos .cvl-product", { hasText: name });
const dialog = () => page.locator(".cvl-checkout");
const payButton = () => page.locator(".cvl-checkout-pay");
const customerScreen = () =>
  page.evaluate(() => JSON.parse(localStorage.getItem("cvl.customer_screen") ?? "null")?.payment ?? null);
const seen = (text: string) =>
  until(
    () => page.locator("text=" + text).count(),
    (n) => n > 0,
    JSON.stringify(text),
  );

async function sellTo(name: string, phone: string, ...products: string[]): Promise<void> {
  for (const product of products) await tile(product).click();
  await page.fill(".cvl-pos-panel input[name=customer_name]", name);
  await page.fill(".cvl-pos-panel input[name=customer_phone]", phone);
}

async function openPayment(): Promise<void> {
  await page.click(".cvl-pos-pay");
  await dialog().waitFor();
}

async function chooseMethod(id: string): Promise<void> {
  await page.click(".cvl-checkout-method[data-method=" + id + "]");
}

describe("point-of-sale checkout", () => {
  it("matches the coupon to a campaign name whatever its case and blanks", async () => {
    await sellTo("Ada", "07700 900555", "Cola");
    await openPayment();
    await page.fill(".cvl-checkout input[name=coupon]", "  pizza WEEK ");
    const summary = page.locator(".cvl-checkout-summary");
    await until(
      () => summary.innerText(),
      (t) => /Coupon discount\s*-£0\.18/.test(t),
      "the coupon line",
    );
    assert.equal(await page.textContent("[data-testid=checkout-total]"), "£1.62");
    assert.equal(await page.locator(".cvl-checkout-nomatch").count(), 0);
    await page.fill(".cvl-checkout input[name=coupon]", "Pizza month");
    await seen("No matching active campaign");
    assert.equal(await page.textContent("[data-testid=checkout-total]"), "£1.80");
    await page.fill(".cvl-checkout input[name=coupon]", "");
    if (shots) {
      await page.screenshot({ path: join(shots, "pos-payment-dialog.png") });
      await page.click(".cvl-checkout-toggle input");
      await page.setViewportSize({ width: 1024, height: 768 });
      await page.screenshot({ path: join(shots, "pos-payment-split-1024.png") });
      await page.setViewportSize({ width: 1366, height: 768 });
      await page.click(".cvl-checkout-toggle input");
    }
  });

  it("sends a cash sale to the cloud as paid, prints it and kicks the drawer", async () => {
    await chooseMethod("cash");
    await payButton().click();
    const order = (
      await until(
        cloudOrders,
        (list) => list.some((o) => o.customerName === "Ada" && o.paymentReceived),
        "the paid cash order",
      )
    ).find((o) => o.customerName === "Ada") as CloudOrder;
    assert.equal(order.paymentMethod, "cash");
    const host = await until(
      () => fakeHost(page),
      (h) => h.drawerKicks.length === 1 && h.printJobs.some((j) => j.orderId === order.id),
      "the print job and the drawer",
    );
    assert.equal(host.printJobs.find((j) => j.orderId === order.id)?.status, "printed");
    assert.equal(await page.locator(".cvl-pos-line").count(), 0, "the cart was reset");
    assert.equal(
      await page.evaluate(() => (window as { __CVL_CHECKOUT_BUSY__?: boolean }).__CVL_CHECKOUT_BUSY__),
      false,
    );
  });

  it("prints a split bill paid wholly by wallet with the Cash tile behind, and leaves the drawer shut", async () => {
    const kicks = (await fakeHost(page)).drawerKicks.length;
    await sellTo("Bea", "07700 900556", "Cola");
    await openPayment();
    await chooseMethod("cash");
    await page.click(".cvl-checkout-toggle input");
    // One wallet part: the card part goes, the cash part becomes the wallet's.
    await page.locator(".cvl-split-leg .cvl-icon-button").nth(1).click();
    await page.locator(".cvl-split-leg select").first().selectOption("digital");
    await page.locator(".cvl-split-leg input").first().fill("1.80");
    await payButton().click();
    const order = (
      await until(
        cloudOrders,
        (list) => list.some((o) => o.customerName === "Bea" && o.paymentReceived),
        "the paid wallet order",
      )
    ).find((o) => o.customerName === "Bea") as CloudOrder;
    await until(
      () => fakeHost(page),
      (h) => h.printJobs.some((j) => j.orderId === order.id && j.status === "printed"),
      "the wallet sale's receipt",
    );
    // A cash sale after it: its drawer kick is the only one since the wallet sale's receipt.
    await sellTo("Cal", "07700 900557", "Cola");
    await openPayment();
    await chooseMethod("cash");
    await payButton().click();
    const cash = (
      await until(
        cloudOrders,
        (list) => list.some((o) => o.customerName === "Cal" && o.paymentReceived),
        "the paid cash order",
      )
    ).find((o) => o.customerName === "Cal") as CloudOrder;
    const host = await until(
      () => fakeHost(page),
      (h) => h.drawerKicks.length > kicks && h.printJobs.some((j) => j.orderId === cash.id),
      "the cash sale's receipt and drawer",
    );
    const steps = host.calls.map((c) =>
      c.name === "enqueue_print_job" ? "print " + String(c.args.orderId) : c.name,
    );
    const walletPrint = steps.indexOf("print " + order.id);
    const cashPrint = steps.indexOf("print " + cash.id);
    assert.ok(walletPrint >= 0 && cashPrint > walletPrint, steps.join(", "));
    assert.ok(!steps.slice(walletPrint, cashPrint).includes("open_cash_drawer"), steps.join(", "));
  });

  it("stops a cart holding an item removed from the menu, and the dialog works again at once", async () => {
    const before = (await cloudOrders()).length;
    await sellTo("Bea", "07700 900666", "Skin-on fries");
    assert.equal((await cloud("/api/menu/products/prd-fries?tenantId=" + TENANT, "DELETE")).status, 200);
    await openPayment();
    await payButton().click();
    await seen("Unknown menu item(s): Skin-on fries. Remove them from the cart and try again.");
    assert.equal((await cloudOrders()).length, before, "no order was created");
    await openPayment();
    assert.equal(await payButton().isEnabled(), true);
    assert.equal((await payButton().textContent())?.trim(), "Process Payment");
    await page.click(".cvl-checkout .cvl-button--ghost");
    await page.click(".cvl-pos-actions button:has-text('Clear Cart')");
  });

  it("creates a QR order unpaid and unprinted, and prints it with the visit QR once paid", async () => {
    await cloud("/__standin/payment-link", "POST", { available: false });
    await sellTo("Cem", "07700 900777", "Cola", "Cola");
    await openPayment();
    await chooseMethod("qr");
    await payButton().click();
    await seen("QR payment is not available on this server yet. Update the backend and try again.");
    const order = (
      await until(cloudOrders, (list) => list.some((o) => o.customerName === "Cem"), "the QR order")
    ).find((o) => o.customerName === "Cem") as CloudOrder;
    assert.equal(order.paymentReceived, false);
    assert.equal(order.paymentMethod, "qr");
    assert.equal(
      (await fakeHost(page)).printJobs.filter((j) => j.orderId === order.id).length,
      0,
      "not printed yet",
    );

    await cloud("/__standin/payment-link", "POST", { available: true });
    await page.click(".cvl-qrpay button:has-text('Try again')");
    const code = page.locator(".cvl-qrpay-code");
    await code.waitFor();
    assert.equal(await code.evaluate((img: HTMLImageElement) => img.naturalWidth), 240);
    assert.match(await page.innerText(".cvl-qrpay"), /£3\.60[\s\S]*Waiting for payment…/);
    assert.deepEqual(await until(customerScreen, (p) => p?.status === "awaiting", "awaiting"), {
      url: "https://pay.corvella.test/o/" + order.id + "?link=1",
      amount: 3.6,
      currency: "GBP",
      orderId: order.id,
      status: "awaiting",
    });
    if (shots) await page.screenshot({ path: join(shots, "pos-qr-dialog.png") });
    assert.equal((await fakeHost(page)).printJobs.filter((j) => j.orderId === order.id).length, 0);

    assert.equal((await cloud("/__standin/orders/" + order.id + "/qr-paid", "POST")).status, 200);
    await seen("Payment received");
    await until(customerScreen, (p) => p?.status === "paid", "paid on the customer screen");
    const host = await until(
      () => fakeHost(page),
      (h) => h.printJobs.some((j) => j.orderId === order.id && j.status === "printed"),
      "the QR order's print",
    );
    const job = host.printJobs.find((j) => j.orderId === order.id)!;
    assert.equal(JSON.parse(job.payload).receipt.__visitQr, true);
    const receipt = host.receipts.find(
      (r) => r.orderData.order_number === JSON.parse(job.payload).orderNumber,
    );
    assert.ok(receipt?.orderData.qr_payload, "the receipt carries its QR");
    await page.click(".cvl-qrpay button:has-text('Close')");
    await until(customerScreen, (p) => p === null, "the code taken off the customer screen");
  });
  it("keeps the paid state of a sale the cloud missed and sends it once the outbox drain created the order", async () => {
    await cloud("/__standin/faults", "POST", { path: "/api/orders", method: "POST", status: 503 });
    await sellTo("Dan", "07700 900888", "Cola");
    await openPayment();
    await chooseMethod("cash");
    await payButton().click();
    await seen("The payment could not be recorded in the cloud yet.");
    const local = await until(
      () => page.evaluate(() => JSON.parse(localStorage.getItem("cvl_pending_order_updates") ?? "[]")),
      (list: { local: boolean; extra: { payment_received?: boolean } }[]) =>
        list.length === 1 && list[0].local,
      "the payment kept under the local id",
    );
    assert.equal(local[0].extra.payment_received, true);
    assert.equal((await cloudOrders()).filter((o) => o.customerName === "Dan").length, 0);

    await cloud("/__standin/faults", "DELETE");
    // The connection is back: the drain creates the order, then the kept payment follows it.
    await page.evaluate(() => window.dispatchEvent(new Event("online")));
    const orders = await until(
      cloudOrders,
      (list) => list.some((o) => o.customerName === "Dan" && o.paymentReceived),
      "the drained order paid",
      40000,
    );
    assert.equal(orders.filter((o) => o.customerName === "Dan").length, 1);
    assert.equal(await page.evaluate(() => localStorage.getItem("cvl_pending_order_updates")), null);
  });
});
