import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { installCommandHost, removeCommandHost } from "../../../tests/fakeHostCommands";
import { LOCAL_HARDWARE_KEY, loadLocalHardwareConfig, saveLocalHardwareConfig } from "./localHardwareConfig";
import { printerManager } from "./printerManager";
import { DRAWER_NEEDS_LOCAL_PRINTER, isNetworkPrinterPort, resolveReceiptPrinterPort } from "./printerPorts";

beforeEach(() => localStorage.clear());
afterEach(removeCommandHost);

describe("the network printer test", () => {
  it.each([
    ["192.168.1.50", true],
    [" 192.168.1.50:9100 ", true],
    ["tcp://printer.local:9100", true],
    ["TCP://10.0.0.9", true],
    ["printer.local:9100", true],
    ["COM3", false],
    ["com3:9600", false],
    ["LPT1:", false],
    ["FILE:", false],
    ["USB001:", false],
    ["USB001", false],
    ["Microsoft Print to PDF", false],
    ["default", false],
    ["", false],
  ])("%j is network: %s", (port, expected) => {
    expect(isNetworkPrinterPort(port)).toBe(expected);
  });
});

describe("the cash drawer's receipt port", () => {
  it.each([
    ["the given port first", "COM3", { receiptPrinterPort: "USB002" }, "COM3"],
    ["then this station's setting", "default", { receiptPrinterPort: "USB002" }, "USB002"],
    ["then the print settings' port", " ", {}, "USB001"],
  ])("%s", (_name, port, local, expected) => {
    localStorage.setItem(LOCAL_HARDWARE_KEY, JSON.stringify(local));
    expect(resolveReceiptPrinterPort(port)).toBe(expected);
  });

  it("falls to the printer name in the print settings, or to nothing", () => {
    localStorage.setItem(LOCAL_HARDWARE_KEY, JSON.stringify({ receiptPrinterPort: "" }));
    localStorage.setItem("print_settings", JSON.stringify({ receiptPrinter: "EPSON TM-T20" }));
    expect(resolveReceiptPrinterPort()).toBe("EPSON TM-T20");
    localStorage.setItem("print_settings", JSON.stringify({ receiptPrinterPort: "default" }));
    expect(resolveReceiptPrinterPort()).toBeNull();
  });

  it("refuses a network port before the host is called, and opens through a COM port", async () => {
    const calls = installCommandHost({ open_cash_drawer: () => null });
    await expect(printerManager.openCashDrawer("192.168.1.50:9100")).rejects.toThrow(
      DRAWER_NEEDS_LOCAL_PRINTER,
    );
    expect(calls).toEqual([]);
    await printerManager.openCashDrawer("COM3");
    expect(calls).toEqual([{ name: "open_cash_drawer", args: { printerPort: "COM3" } }]);
  });

  it("passes the host's failure on", async () => {
    installCommandHost({
      open_cash_drawer: () => {
        throw "Printer port COM3 not found";
      },
    });
    await expect(printerManager.openCashDrawer("COM3")).rejects.toThrow("Printer port COM3 not found");
  });
});

describe("this station's hardware settings", () => {
  it("reads the print and restaurant settings until saved, then merges and copies ports", () => {
    localStorage.setItem("printSettings", JSON.stringify({ receiptPrinter: "POS-80" }));
    localStorage.setItem(
      "restaurant_settings",
      JSON.stringify({ terminalProvider: "pax", terminalPort: "COM5" }),
    );
    localStorage.setItem("station_id", "till-2");
    expect(loadLocalHardwareConfig()).toMatchObject({
      receiptPrinterPort: "POS-80",
      kitchenPrinterPort: "USB002",
      paymentProvider: "pax",
      paymentPort: "COM5",
      stationId: "till-2",
    });
    localStorage.setItem("print_settings", JSON.stringify({ copies: 2 }));
    const saved = saveLocalHardwareConfig({ kitchenPrinterPort: "USB009" });
    expect(saved.updatedAt).not.toBe("");
    expect(JSON.parse(localStorage.getItem("print_settings")!)).toEqual({
      copies: 2,
      kitchenPrinterPort: "USB009",
    });
    expect(loadLocalHardwareConfig()).toMatchObject({ kitchenPrinterPort: "USB009", paymentProvider: "pax" });
  });

  it("reads past an unreadable entry", () => {
    localStorage.setItem(LOCAL_HARDWARE_KEY, "{not json");
    expect(loadLocalHardwareConfig().receiptPrinterPort).toBe("USB001");
  });
});
