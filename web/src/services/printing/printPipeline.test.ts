// The print functions against the recording fake host and a fake cloud.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeHost, type FakeHostState } from "../../../tests/fakeHostOutbox";
import { setTransportForTests, tokenManager } from "../../clients/cloud/backendRequest";
import type { TransportResponse } from "../../clients/cloud/transport";
import { formatPaymentMethodLabel, printReceipt } from "./printReceipt";
import { panelSettings, sharedPart } from "./printSettings";
import { drainPrintQueue, enqueuePrintJob } from "./printQueue";
import { printerEntries } from "./printerList";
import { PRINTED_ORDERS_KEY, readPrintedList } from "./printerRouting";
import {
  printKitchenOrderUpdate,
  printPosOrderTickets,
  printStaffOrderTickets,
  resolveDaemonPrintPath,
} from "./tickets";

let host: FakeHostState;
let visitAnswer: () => Promise<TransportResponse>;

const store = (key: string, value: unknown) => localStorage.setItem(key, JSON.stringify(value));
const printed = () => host.receipts.map((r) => r.orderData);
const order = (extra: Record<string, unknown> = {}) => ({
  id: "ord-123456789",
  date: "2025-03-01T18:45:10.123Z",
  items: [{ name: "Burger", quantity: 2, price: 8.5 }],
  total: 17,
  ...extra,
});

beforeEach(() => {
  localStorage.clear();
  tokenManager.setTenantId("tenant-1");
  tokenManager.setToken("token-1");
  host = installFakeHost();
  visitAnswer = async () => ({
    status: 200,
    statusText: "OK",
    text: JSON.stringify({ available: true, qr_payload: "https://v/1" }),
  });
  setTransportForTests(async (request) => {
    if (request.url.includes("/visit-verification/issue")) return visitAnswer();
    return { status: 404, statusText: "Not Found", text: "" };
  });
});

afterEach(() => {
  vi.useRealTimers();
  setTransportForTests(null);
  delete (window as { __CVL_HOST__?: unknown }).__CVL_HOST__;
});

describe("printReceipt", () => {
  it.each([
    ["UBER_EATS", { autoPrintOnline: false }, false, null],
    ["UBER_EATS", { autoPrintOnline: false }, true, "ONLINE"],
    ["uber_eats", {}, false, "ONLINE"],
    ["kiosk", {}, false, "KIOSK"],
    ["kiosk", { autoPrintKiosk: false }, false, null],
    ["waiter", {}, false, "MOBILE"],
    ["tables", {}, false, "POS"],
    ["kitchen", { autoPrintReceipts: false }, false, null],
    [undefined, { autoPrintPOS: false }, false, null],
  ])("source %s with %o (force %s) prints %s", async (source, settings, force, template) => {
    store("print_settings", settings);
    const ok = await printReceipt(order({ source }), null, { force });
    expect(ok).toBe(template !== null);
    expect(printed().map((r) => r.template)).toEqual(template ? [template] : []);
  });

  it("builds the request from the order, its settings and the restaurant details", async () => {
    store("restaurant_settings", {
      restaurant_name: "  Demo Bistro ",
      receiptFooter: "See you soon",
      receiptTitleFontScale: 2.6,
    });
    store("print_settings", { receiptBodyFontScale: 7 });
    await printReceipt(
      order({
        number_of_people: 0,
        items: [
          {
            name: "Pizza",
            quantity: 1,
            pizza_ingredients: [{ name: "Olives", price: 0.5 }],
            removedInventoryItems: [{}],
          },
        ],
        appliedCampaigns: [{ name: "Happy hour", discountAmount: 2 }],
        payment_method: "pay_at_exit",
      }),
      null,
      { loyaltyReceiptLines: [" 3 stamps ", ""] },
    );
    const [r] = printed();
    expect(r).toMatchObject({
      order_number: "456789",
      date: "2025-03-01",
      time: "18:45:10",
      restaurant_name: "Demo Bistro",
      customer_name: "Customer",
      payment_method: "Pay at exit",
      discount_lines: [{ label: "Happy hour", amount: 2 }],
      footer_text: "3 stamps\nSee you soon",
      number_of_people: 1,
      title_font_scale: 3,
      body_font_scale: 3,
      items: [
        {
          name: "Pizza",
          quantity: 1,
          customized_inventory_items: [
            { inventory_item_name: "Olives", quantity: 1, customization_price: 0.5 },
          ],
          removed_inventory_items: [{ inventory_item_name: "Removed" }],
        },
      ],
    });
  });

  it.each([
    ["cash", "Cash"],
    [" Card_Terminal ", "Card"],
    ["teya", "Card (Teya)"],
    ["qr", "Card (QR)"],
    ["pay_at_exit", "Pay at exit"],
    ["INFO", "INFO"],
    ["Voucher", "Voucher"],
    [undefined, "Cash"],
  ])("labels the payment method %s as %s", (method, label) => {
    expect(formatPaymentMethodLabel(method)).toBe(label);
  });

  it.each([
    ["website without a site", { receiptQrMode: "website" }, {}, null],
    ["website", { receiptQrMode: "website", websiteUrl: "https://demo.test/" }, {}, "https://demo.test/"],
    [
      "loyalty from the site",
      { receiptQrMode: "loyalty", websiteUrl: "https://demo.test/" },
      {},
      "https://demo.test/loyalty",
    ],
    [
      "a kitchen ticket",
      { receiptQrMode: "website", websiteUrl: "https://demo.test" },
      { template: "kitchen" },
      null,
    ],
    ["corvella", { receiptQrMode: "corvella" }, {}, "https://v/1"],
  ])("QR code for %s", async (_name, restaurant, extra, payload) => {
    store("restaurant_settings", restaurant);
    await printReceipt(order(extra), "tenant-1");
    expect(printed()[0].qr_payload).toBe(payload);
  });

  it("leaves the visit QR off when the token comes late and reads a 400 as http_error", async () => {
    store("restaurant_settings", { receiptQrMode: "corvella" });
    vi.useFakeTimers();
    visitAnswer = () =>
      new Promise((resolve) =>
        setTimeout(() => resolve({ status: 200, statusText: "OK", text: "{}" }), 5000),
      );
    const late = printReceipt(order(), "tenant-1");
    await vi.advanceTimersByTimeAsync(2600);
    expect(await late).toBe(true);
    expect(printed()[0]).toMatchObject({ qr_payload: null, qr_caption: null });
    vi.useRealTimers();

    const { requestVisitToken } = await import("./visitToken");
    visitAnswer = async () => ({
      status: 400,
      statusText: "Bad Request",
      text: JSON.stringify({ error: "no visit" }),
    });
    expect(await requestVisitToken("ord-1", "tenant-1", false)).toMatchObject({
      available: false,
      reasonCode: "http_error",
    });
  });

  it("answers false outside the host and when the printer fails", async () => {
    host.failNext.print_receipt = 1;
    expect(await printReceipt(order())).toBe(false);
    delete (window as { __CVL_HOST__?: unknown }).__CVL_HOST__;
    expect(await printReceipt(order())).toBe(false);
  });
});

describe("ticket functions", () => {
  it("staff tickets on one printer print one lower-case kitchen ticket", async () => {
    store("print_settings", { receiptPrinterPort: "USB001", kitchenPrinterPort: "usb001" });
    expect(await printStaffOrderTickets(order())).toBe(true);
    expect(host.receipts.map((r) => [r.orderData.template, r.printerPort])).toEqual([["kitchen", "USB001"]]);
  });

  it("POS with the kitchen ticket on one printer prints twice there", async () => {
    store("print_settings", { posPrintKitchenTicket: true, receiptPrinterPort: "default" });
    expect(await printPosOrderTickets(order())).toBe(true);
    expect(host.receipts.map((r) => [r.orderData.template, r.printerPort])).toEqual([
      ["KITCHEN", "USB001"],
      ["POS", "USB001"],
    ]);
  });

  it("marks an order printed only after every ticket printed", async () => {
    store("print_settings", { posPrintKitchenTicket: true });
    host.failNext.print_receipt = 1;
    expect(await printPosOrderTickets(order())).toBe(false);
    expect(readPrintedList(PRINTED_ORDERS_KEY)).toEqual([]);
    expect(await printPosOrderTickets(order())).toBe(true);
    expect(readPrintedList(PRINTED_ORDERS_KEY)).toEqual(["ord-123456789"]);
  });

  it("prints an order update at most once in 12 s", async () => {
    vi.useFakeTimers();
    store("print_settings", { kitchenPrinterPort: "192.168.1.50:9100" });
    const update = { id: "ord-9", items: [{ product_name: "Soup", unit_price: 4 }] };
    expect(await printKitchenOrderUpdate(update)).toBe(true);
    vi.advanceTimersByTime(11000);
    expect(await printKitchenOrderUpdate(update)).toBe(false);
    vi.advanceTimersByTime(2000);
    expect(await printKitchenOrderUpdate(update)).toBe(true);
    expect(printed()).toHaveLength(2);
    expect(printed()[0]).toMatchObject({
      banner: "*** ORDER UPDATED ***",
      template: "KITCHEN",
      items: [{ name: "Soup", price: 4 }],
    });
    expect(host.receipts[0].printerPort).toBe("192.168.1.50:9100");
  });

  it.each([
    ["KIOSK", {}, "kiosk"],
    ["Uber_Eats", {}, "online"],
    ["website", { autoPrintKitchenOrders: false }, "receipt"],
    ["tables", {}, "staff"],
    [undefined, {}, "receipt"],
  ])("the daemon prints %s %o by %s", (source, settings, path) => {
    expect(resolveDaemonPrintPath(source, settings)).toBe(path);
  });
});

describe("shared print settings", () => {
  it("take the restaurant's switches and font scales and never its printers", () => {
    const cloud = {
      autoPrintKiosk: false,
      receiptTitleFontScale: 2,
      receiptPrinterPort: "192.168.9.9:9100",
      kitchenPrinterName: "Other station",
      copies: 3,
    };
    const station = { receiptPrinterPort: "USB003", kitchenPrinterName: "Grill" };
    const view = panelSettings(station, { printSettings: cloud });
    expect(view).toMatchObject({
      autoPrintKiosk: false,
      receiptTitleFontScale: 2,
      receiptPrinterPort: "USB003",
      kitchenPrinterName: "Grill",
      copies: 1,
    });
    expect(Object.keys(sharedPart({ ...view, receiptBodyFontScale: 2.4 })).sort()).toEqual(
      [
        "autoPrintKiosk",
        "autoPrintKitchenOrders",
        "autoPrintMobile",
        "autoPrintOnline",
        "autoPrintPOS",
        "posPrintKitchenTicket",
        "receiptBodyFontScale",
        "receiptTitleFontScale",
      ].sort(),
    );
  });
});

describe("print queue", () => {
  const request = (id: string) => ({
    orderId: id,
    orderNumber: id,
    template: "POS",
    dualPrint: true,
    tenantId: null,
    receipt: order({ id }),
  });

  it("two drains at once print each job once", async () => {
    for (const id of ["a", "b", "c"]) await hostEnqueue(id);
    const [first, second] = await Promise.all([drainPrintQueue(), drainPrintQueue()]);
    expect(first).toEqual({ attempted: 3, ok: 3, failed: 0 });
    expect(second).toEqual({ attempted: 0, ok: 0, failed: 0 });
    expect(printed().map((r) => r.order_number)).toEqual(["a", "b", "c"]);
  });

  it("a print answering false fails the job, and a job stops after five failures", async () => {
    await hostEnqueue("x");
    host.printerOff = true;
    for (let i = 0; i < 6; i++) await drainPrintQueue();
    const [job] = host.printJobs;
    expect(job).toMatchObject({ status: "failed", retries: 5, lastError: "Print failed" });
    expect(readPrintedList(PRINTED_ORDERS_KEY)).toEqual([]);
    host.printerOff = false;
    expect(await drainPrintQueue()).toEqual({ attempted: 0, ok: 0, failed: 0 });
  });

  // The kitchen printer is off for two minutes; drains run every 45 s.
  it("prints a POS receipt once when its kitchen ticket fails, and the ticket alone once it can", async () => {
    vi.useFakeTimers();
    store("print_settings", { posPrintKitchenTicket: true, kitchenPrinterPort: "127.0.0.9:9100" });
    host.offPorts = ["127.0.0.9:9100"];
    await enqueuePrintJob(request("sale-1"), () => undefined);
    for (let t = 45; t <= 120; t += 45) {
      await vi.advanceTimersByTimeAsync(45000);
      await drainPrintQueue();
    }
    host.offPorts = [];
    for (let t = 0; t < 8; t++) {
      await vi.advanceTimersByTimeAsync(45000);
      await drainPrintQueue();
    }
    expect(host.receipts.map((r) => [r.orderData.template, r.printerPort])).toEqual([
      ["POS", "USB001"],
      ["KITCHEN", "127.0.0.9:9100"],
    ]);
    expect(host.printJobs.map((j) => [j.template, j.status])).toEqual([
      ["POS", "printed"],
      ["KITCHEN", "printed"],
    ]);
    // Its own limit and back-off: far fewer attempts than drains while it was off.
    expect(host.printJobs[1].retries).toBeLessThan(3);
  });

  // Ten sales while the kitchen printer is unplugged leave ten kitchen tickets waiting.
  it("prints the next sale's receipt at once, and a due job before tickets in back-off", async () => {
    vi.useFakeTimers();
    store("print_settings", { posPrintKitchenTicket: true, kitchenPrinterPort: "127.0.0.9:9100" });
    host.offPorts = ["127.0.0.9:9100"];
    const sale = (id: string) => ({ ...request(id), receipt: order({ id, order_number: id }) });
    for (let i = 1; i <= 10; i++) {
      await enqueuePrintJob(sale("sale-" + i), () => undefined);
      await vi.advanceTimersByTimeAsync(30000);
      await drainPrintQueue();
    }
    const waiting = () => host.printJobs.filter((j) => j.template === "KITCHEN" && j.status !== "printed");
    expect(waiting()).toHaveLength(10);
    const receipts = () =>
      host.receipts.filter((r) => r.orderData.template === "POS").map((r) => r.orderData.order_number);
    expect(receipts()).toHaveLength(10);
    await enqueuePrintJob(sale("sale-11"), () => undefined);
    expect(receipts()).toContain("sale-11");
    // A job queued by another screen goes at the next pass, whatever the tickets wait for.
    await hostEnqueue("reprint-1");
    await drainPrintQueue();
    expect(host.printJobs.find((j) => j.orderId === "reprint-1")?.status).toBe("printed");
    expect(receipts()).toHaveLength(12);
  });

  // Twenty sales while the kitchen printer is unplugged, then one while the receipt printer is off too.
  it("prints a receipt that failed at its sale in the first pass after its printer is back, whatever tickets wait", async () => {
    vi.useFakeTimers();
    store("print_settings", { posPrintKitchenTicket: true, kitchenPrinterPort: "127.0.0.9:9100" });
    host.offPorts = ["127.0.0.9:9100"];
    const sale = (id: string) => ({ ...request(id), receipt: order({ id, order_number: id }) });
    for (let i = 1; i <= 20; i++) await enqueuePrintJob(sale("sale-" + i), () => undefined);
    host.offPorts = ["127.0.0.9:9100", "USB001"];
    await enqueuePrintJob(sale("sale-21"), () => undefined);
    // Long enough for every ticket's back-off: all twenty are due beside the receipt.
    await vi.advanceTimersByTimeAsync(600000);
    host.offPorts = ["127.0.0.9:9100"];
    expect(host.printJobs.filter((j) => j.template === "KITCHEN" && j.status !== "printed")).toHaveLength(20);
    await drainPrintQueue();
    expect(host.printJobs.find((j) => j.orderId === "sale-21")?.status).toBe("printed");
    expect(
      host.receipts.filter((r) => r.orderData.template === "POS").map((r) => r.orderData.order_number),
    ).toContain("sale-21");
  });

  it("enqueues and drains inside the host, and prints directly outside it", async () => {
    const fallback = vi.fn();
    await enqueuePrintJob(request("q1"), fallback);
    expect(host.printJobs[0]).toMatchObject({ orderId: "q1", status: "printed" });
    expect(fallback).not.toHaveBeenCalled();
    host.failNext.enqueue_print_job = 1;
    await enqueuePrintJob(request("q2"), fallback);
    expect(fallback).toHaveBeenCalledTimes(1);
  });

  async function hostEnqueue(id: string) {
    const bridge = (
      window as unknown as { __CVL_HOST__: { invoke(n: string, a: unknown): Promise<unknown> } }
    ).__CVL_HOST__;
    await bridge.invoke("enqueue_print_job", {
      orderId: id,
      orderNumber: id,
      template: "POS",
      payload: JSON.stringify(request(id)),
    });
  }
});

describe("printer list", () => {
  it("drops entries without a port, shows each port and name once, and names scan hits [Ethernet]", () => {
    const entries = printerEntries(
      [
        { name: "Epson TM", port: "USB001", connection: "usb" },
        { name: "EPSON tm", port: "usb001", connection: "usb" },
        { name: "Ghost", port: "", connection: "other" },
        { name: "Bar", port: "COM3", connection: "serial" },
      ],
      [{ name: "Kitchen printer 10.0.0.7", port: "10.0.0.7:9100", connection: "ethernet" }],
    );
    expect(entries.map((e) => [e.name, e.port, e.connection])).toEqual([
      ["Epson TM", "USB001", "usb"],
      ["Bar", "COM3", "serial"],
      ["Kitchen printer 10.0.0.7 [Ethernet]", "10.0.0.7:9100", "ethernet"],
    ]);
  });
});
