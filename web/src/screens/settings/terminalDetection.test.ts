// @vitest-environment node
import { describe, expect, it } from "vitest";
import { classifyTerminalDevice, formatUsbId, quickSetupFields } from "./terminalDetection";

const device = (over: Record<string, unknown>) => ({
  vendor_id: "",
  product_id: "",
  vendor_name: "",
  product_name: "",
  connection_type: "usb",
  ...over,
});

describe("terminal detection", () => {
  it.each([
    [1, "0x0001"],
    ["11ca", "0x11CA"],
    ["0x0b00", "0x0B00"],
    ["", ""],
  ])("writes the id %j as %s", (value, text) => {
    expect(formatUsbId(value)).toBe(text);
  });

  it.each([
    [
      "a known Verifone model by its ids",
      { vendor_id: "11ca", product_id: "0003" },
      {
        vendorName: "Verifone",
        productName: "Verifone P400",
        suggestedProvider: "verifone",
        confidence: "high",
      },
    ],
    [
      "another Ingenico product by its vendor id",
      { vendor_id: "0B00", product_id: "0999" },
      {
        vendorName: "Ingenico",
        productName: "Ingenico Terminal",
        suggestedProvider: "ingenico",
        confidence: "medium",
      },
    ],
    [
      "a hyphenated model name",
      { vendor_id: "1234", product_id: "0001", vendor_name: "Acme", product_name: "VX-520 serial" },
      {
        vendorName: "Acme",
        productName: "Verifone VX520",
        suggestedProvider: "verifone",
        confidence: "high",
      },
    ],
    [
      "an Ingenico model written i-wl250",
      { vendor_id: "1234", product_id: "0002", vendor_name: "", product_name: "i-wl250 base" },
      {
        vendorName: "Unknown Vendor",
        productName: "Ingenico iWL250",
        suggestedProvider: "ingenico",
        confidence: "high",
      },
    ],
    [
      "a bank pattern",
      { vendor_id: "2222", product_id: "0001", vendor_name: "Barclaycard", product_name: "Smartpay" },
      {
        vendorName: "Barclaycard",
        productName: "Barclays Terminal",
        suggestedProvider: "hardware",
        confidence: "high",
      },
    ],
    [
      "a payment word only",
      { vendor_id: "3333", product_id: "0001", vendor_name: "Generic", product_name: "Card Reader" },
      { productName: "Card Reader", suggestedProvider: "hardware", confidence: "medium" },
    ],
    [
      "a PAX device by its name",
      { vendor_id: "1eab", product_id: "0001", vendor_name: "PAX Technology", product_name: "A920" },
      { productName: "PAX A920", suggestedProvider: "pax", confidence: "high" },
    ],
  ])("%s", (_, over, expected) => {
    expect(classifyTerminalDevice(device(over))).toMatchObject(expected);
  });

  it.each([
    [
      "0x0F78 (not Verifone's id)",
      { vendor_id: "0f78", product_id: "0001", vendor_name: "Other", product_name: "Webcam" },
    ],
    [
      "0x0BDA (not Ingenico's id)",
      { vendor_id: "0bda", product_id: "0161", vendor_name: "Realtek", product_name: "USB Audio" },
    ],
    [
      "0x1EAB without a PAX name",
      { vendor_id: "1eab", product_id: "0001", vendor_name: "Newland", product_name: "Barcode scanner" },
    ],
    [
      "0x05AC without a Square name",
      { vendor_id: "05ac", product_id: "12a8", vendor_name: "Apple", product_name: "iPhone" },
    ],
  ])("the id %s alone makes no terminal", (_, over) => {
    expect(classifyTerminalDevice(device(over))).toBeNull();
  });

  it("quick setup writes the serial port or the USB ids", () => {
    const serial = classifyTerminalDevice(
      device({ vendor_id: "11ca", product_id: "0001", connection_type: "serial", port: "/dev/ttyUSB0" }),
    );
    const usb = classifyTerminalDevice(device({ vendor_id: "11ca", product_id: "0001" }));
    expect(quickSetupFields(serial!)).toEqual({
      terminalProvider: "verifone",
      terminalConnectionType: "serial",
      terminalBaudRate: 9600,
      terminalPort: "/dev/ttyUSB0",
    });
    expect(quickSetupFields(usb!)).toMatchObject({ terminalVendorId: "0x11CA", terminalProductId: "0x0001" });
  });
});
