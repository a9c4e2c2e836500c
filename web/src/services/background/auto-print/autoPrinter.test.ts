// Automatic printing over the recording fake host.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeHost, type FakeHostState } from "../../../../tests/fakeHostOutbox";
import { KITCHEN_PRINTED_ORDERS_KEY, readPrintedList } from "../../printing/printerRouting";
import { drainPrintQueue } from "../../printing/printQueue";
import { AutoPrinter, listedSince, readDaemonSettings, START_WINDOW_MS } from "./autoPrinter";

let host: FakeHostState;
const order = (id: string, source: string, status = "Pending") => ({
  id,
  source,
  status,
  items: [{ product_name: "Tea", quantity: 1, unit_price: 2 }],
});
const printedIds = () => host.receipts.map((r) => r.orderData.order_number);

beforeEach(() => {
  localStorage.clear();
  vi.useFakeTimers();
  host = installFakeHost();
});

afterEach(() => {
  vi.useRealTimers();
  delete (window as { __CVL_HOST__?: unknown }).__CVL_HOST__;
});

describe("AutoPrinter", () => {
  it("never prints what was listed at start, and prints eligible orders that come later", async () => {
    const printer = new AutoPrinter();
    await printer.listChanged([order("old-kiosk1", "kiosk")]);
    vi.advanceTimersByTime(START_WINDOW_MS + 1);
    await printer.listChanged([
      order("old-kiosk1", "kiosk"),
      order("new-kiosk2", "kiosk"),
      order("pos-order3", "pos"),
      order("tables-ord4", "tables"),
      order("done-order5", "website", "completed"),
    ]);
    expect(printedIds()).toEqual(["kiosk2"]);
    expect(readPrintedList()).toContain("new-kiosk2");
  });

  it("shares both printed lists with the kitchen: skips what the kitchen printed, marks what it prints in both", async () => {
    localStorage.setItem(KITCHEN_PRINTED_ORDERS_KEY, JSON.stringify(["kiosk-kit"]));
    const printer = new AutoPrinter();
    await printer.listChanged([]);
    vi.advanceTimersByTime(START_WINDOW_MS + 1);
    await printer.listChanged([order("kiosk-kit", "kiosk"), order("kiosk-new", "kiosk")]);
    expect(printedIds()).toEqual(["sk-new"]);
    expect(readPrintedList(KITCHEN_PRINTED_ORDERS_KEY)).toEqual(["kiosk-kit", "kiosk-new"]);
  });

  it("holds a kiosk card order back until its payment is received", async () => {
    const printer = new AutoPrinter();
    const card = { ...order("kiosk-card", "kiosk"), payment_method: "card" };
    const cash = { ...order("kiosk-cash", "kiosk"), payment_method: "cash" };
    await printer.orderCreated(card);
    await printer.orderCreated(cash);
    expect(printedIds()).toEqual(["k-cash"]);
    expect(printer.printed.has("kiosk-card")).toBe(false);
    await printer.orderCreated({ ...card, payment_received: true });
    expect(printedIds()).toEqual(["k-cash", "k-card"]);
  });

  it("leaves a hub order whose switch is off unprinted and unmarked", async () => {
    localStorage.setItem("print_settings", JSON.stringify({ autoPrintKiosk: false }));
    const printer = new AutoPrinter();
    await printer.orderCreated(order("hub-kiosk", "kiosk"));
    expect(host.receipts).toEqual([]);
    expect(printer.printed.has("hub-kiosk")).toBe(false);
  });

  it("prints a failed order again at the next list change", async () => {
    const printer = new AutoPrinter();
    await printer.listChanged([]);
    vi.advanceTimersByTime(START_WINDOW_MS + 1);
    host.printerOff = true;
    await printer.listChanged([order("web-1", "website")]);
    expect(readPrintedList()).toEqual([]);
    expect(host.receipts).toEqual([]);
    host.printerOff = false;
    await printer.listChanged([order("web-1", "website")]);
    // Kitchen and receipt printer are one here: its one ticket, once.
    expect(host.receipts.map((r) => [r.orderData.template, r.orderData.order_number])).toEqual([
      ["KITCHEN", "web-1"],
    ]);
    expect(readPrintedList()).toContain("web-1");
  });

  // A kiosk order over the LAN while the kitchen printer is off for two
  // minutes: the list keeps changing every 15 s and the queue drains every 45 s.
  it("prints each ticket of an order once when the kitchen printer is away for a while", async () => {
    localStorage.setItem(
      "print_settings",
      JSON.stringify({ receiptPrinterPort: "USB001", kitchenPrinterPort: "127.0.0.9:9100" }),
    );
    host.offPorts = ["127.0.0.9:9100"];
    const printer = new AutoPrinter();
    await printer.listChanged([]);
    vi.advanceTimersByTime(START_WINDOW_MS + 1);
    const lan = order("lan-kiosk-1", "kiosk");
    await printer.orderCreated(lan);
    for (let t = 15; t <= 6 * 60; t += 15) {
      if (t === 120) host.offPorts = [];
      await vi.advanceTimersByTimeAsync(15000);
      await printer.listChanged([lan]);
      await printer.orderCreated(lan);
      if (t % 45 === 0) await drainPrintQueue();
    }
    expect(host.receipts.map((r) => [r.orderData.template, r.printerPort])).toEqual([
      ["KIOSK", "USB001"],
      ["kitchen", "127.0.0.9:9100"],
    ]);
    expect(readPrintedList()).toContain("lan-kiosk-1");
  });

  it("prints one update ticket per edit in progress", async () => {
    localStorage.setItem("print_settings", JSON.stringify({ kitchenPrinterPort: "10.0.0.9:9100" }));
    const printer = new AutoPrinter();
    await printer.listChanged([order("ed-1", "website")]);
    const first = printer.orderEdited("ed-1");
    const second = printer.orderEdited("ed-1");
    await vi.advanceTimersByTimeAsync(700);
    expect([await first, await second]).toEqual([true, false]);
    expect(host.receipts.map((r) => r.orderData.banner)).toEqual(["*** ORDER UPDATED ***"]);
  });

  it("reads the restaurant's switches under this station's settings", () => {
    localStorage.setItem("restaurant_settings", JSON.stringify({ autoPrint: false, autoPrintKiosk: false }));
    localStorage.setItem("print_settings", JSON.stringify({ autoPrintKiosk: true, paperSize: "A4" }));
    expect(readDaemonSettings()).toMatchObject({
      autoPrintPOS: false,
      autoPrintReceipts: false,
      autoPrintKiosk: true,
      paperSize: "80mm",
    });
  });
});

describe("the order list's reach", () => {
  it.each([
    ["the evening: back to midnight", "2026-03-10T19:00:00Z", undefined, "2026-03-10T00:00:00.000Z"],
    ["just after midnight: 12 h back", "2026-03-10T01:00:00Z", undefined, "2026-03-09T13:00:00.000Z"],
    [
      "a daily reset at 03:30",
      "2026-03-10T19:00:00Z",
      { enabled: true, resetTime: "03:30" },
      "2026-03-10T03:30:00.000Z",
    ],
  ])("%s", (_name, now, dailyReset, since) => {
    expect(listedSince({ dailyReset, timezone: "Europe/London" }, new Date(now)).toISOString()).toBe(since);
  });
});
