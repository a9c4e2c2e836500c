import { afterEach, describe, expect, it } from "vitest";
import { installCommandHost, removeCommandHost } from "../../../tests/fakeHostCommands";
import {
  detectedTerminalOf,
  isTerminalDevice,
  PosTerminalScanner,
  terminalStatusOf,
} from "./posTerminalScanner";

afterEach(removeCommandHost);

const device = (vendor: string, product: string, extra: Record<string, unknown> = {}) => ({
  vendor_id: "0801",
  product_id: "0002",
  vendor_name: vendor,
  product_name: product,
  device_type: "card_reader",
  connection_type: "usb",
  driver_status: "Installed",
  ...extra,
});

describe("detected terminals", () => {
  it.each([
    ["Installed", "ready"],
    ["Available", "needs_driver"],
    ["NeedsUpdate", "needs_driver"],
    ["Error", "error"],
    [{ Error: "driver crashed" }, "disconnected"],
    [undefined, "disconnected"],
  ])("driver status %j is %s", (status, expected) => {
    expect(terminalStatusOf(status)).toBe(expected);
  });

  it.each([
    ["Verifone", "VX820 chip reader", "verifone", true, 50],
    ["Ingenico", "iCT250", "ingenico", true, 30],
    ["Stripe", "WisePOS E", "stripe", false, 0],
    ["Square", "Reader", "square", false, 0],
    ["MagTek", "Dynamag swipe", "generic", true, 25],
  ])("%s %s", (vendor, product, type, offlineMode, offlineLimit) => {
    expect(detectedTerminalOf(device(vendor, product))).toMatchObject({ type, offlineMode, offlineLimit });
  });

  it("builds the id, name and capabilities", () => {
    expect(
      detectedTerminalOf(device("Verifone", "VX820 chip NFC display", { connection_type: "" })),
    ).toMatchObject({
      id: "0801_0002",
      name: "Verifone VX820 chip NFC display",
      connection: "unknown",
      capabilities: ["card", "contactless", "chip_pin", "nfc", "customer_display"],
    });
    expect(detectedTerminalOf({ vendor_id: "1", product_id: "2" }).name).toBe("Unknown Terminal");
  });

  it.each([
    [device("Epson", "TM-T20", { device_type: "printer" }), false],
    [device("Honeywell", "Voyager", { device_type: "scanner" }), false],
    [device("MagTek", "Dynamag", { device_type: "card_reader" }), true],
    [device("Generic", "EFTPOS unit", { device_type: "unknown" }), true],
  ])("%j is a terminal: %s", (d, expected) => {
    expect(isTerminalDevice(d)).toBe(expected);
  });
});

describe("charging a detected terminal", () => {
  const scanner = new PosTerminalScanner();

  it("refuses a reader whose driver is only available, without calling the host", async () => {
    const calls = installCommandHost({});
    const magtek = detectedTerminalOf(device("MagTek", "Dynamag", { driver_status: "Available" }));
    expect(magtek.status).toBe("needs_driver");
    expect(await scanner.processPayment(magtek, 5, "o")).toMatchObject({
      success: false,
      error: "Terminal MagTek Dynamag is not ready",
    });
    expect(calls).toEqual([]);
  });

  it.each([
    [25, true],
    [25.01, false],
  ])("an offline generic terminal and %s", async (amount, charged) => {
    const calls = installCommandHost({
      process_terminal_payment: () => ({ success: true, transaction_id: "T-9", error: null }),
    });
    const terminal = detectedTerminalOf(device("Acme", "Card terminal"));
    const result = await scanner.processPayment(terminal, amount, "o-7");
    if (charged) {
      expect(result).toMatchObject({
        success: true,
        transactionId: "T-9",
        method: "terminal",
        terminal: "Acme Card terminal",
      });
      expect(calls[0].args).toEqual({
        terminalId: "0801_0002",
        amount: 25,
        orderId: "o-7",
        offlineMode: true,
      });
    } else {
      expect(result.error).toBe("Amount £25.01 exceeds offline limit £25.00");
      expect(calls).toEqual([]);
    }
  });

  it("scans only inside the host and keeps the terminals", async () => {
    expect(await scanner.scanPOSTerminals()).toEqual([]);
    installCommandHost({
      scan_hardware_devices: () => [
        device("Epson", "TM-T20", { device_type: "printer" }),
        device("Ingenico", "Move 5000"),
      ],
    });
    const found = await scanner.scanPOSTerminals();
    expect(found.map((t) => t.name)).toEqual(["Ingenico Move 5000"]);
    installCommandHost({});
    expect(await scanner.scanPOSTerminals()).toEqual([]);
  });
});
