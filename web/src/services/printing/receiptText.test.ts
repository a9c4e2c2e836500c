import { describe, expect, it } from "vitest";
import { buildReceiptRequest } from "./printReceipt";
import { getPrintSettings } from "./printSettings";
import { printableReceiptRequest, receiptLine, receiptLines } from "./receiptText";

// Every control character but the line feed, and DEL.
const ALL_CONTROLS = Array.from({ length: 32 }, (_, i) => String.fromCharCode(i)).join("") + "\u007f";
// eslint-disable-next-line no-control-regex
const PRINTER_COMMAND = /[\u0000-\u0009\u000b-\u001f\u007f]/;

describe("receipt text", () => {
  it.each([
    ["open the drawer \u001bp\u0000\u0019\u0019", "open the drawer p"],
    ["cut \u001dV\u0000here", "cut Vhere"],
    ["two\nlines\r\nand\ta tab", "two lines and a tab"],
    ["Çiğ köfte – £4.50 🌶", "Çiğ köfte – £4.50 🌶"],
    [ALL_CONTROLS, "   "],
  ])("one line: %j", (text, expected) => {
    expect(receiptLine(text)).toBe(expected);
  });

  it.each([
    ["Thank you!\r\nSee you\u001bE soon", "Thank you!\nSee youE soon"],
    ["a\rb\tc\u007f", "a\nb c"],
  ])("lines the host splits: %j", (text, expected) => {
    expect(receiptLines(text)).toBe(expected);
  });

  it("leaves no printer command in any field of a request, and keeps the QR data", () => {
    const hostile = `Ann${ALL_CONTROLS}Lee`;
    const request = buildReceiptRequest(
      {
        id: "ord-1",
        customer_name: hostile,
        banner: hostile,
        items: [
          {
            name: hostile,
            quantity: 1,
            price: 2,
            notes: "\u001bp\u0000\u0019\u0019",
            customized_inventory_items: [{ name: hostile, quantity: 1, price: 0 }],
            removed_inventory_items: [{ name: hostile }],
          },
        ],
        discountLines: [{ label: hostile, amount: 1 }],
        staff_member: { name: hostile },
        total: 2,
      },
      "POS",
      getPrintSettings(),
      {
        name: hostile,
        address: hostile,
        phone: hostile,
        postcode: hostile,
        website: "",
        footer: "",
        qrMode: "none",
        qrCaption: "",
        loyaltyUrl: "",
        vatRate: 20,
        vatInclusive: true,
        showVat: true,
      },
      `line one\n${hostile}`,
      { qr_payload: "raw\u0001data", qr_caption: `scan\n${hostile}` },
    );
    const texts: string[] = [];
    const walk = (v: unknown, key: string) => {
      if (typeof v === "string" && key !== "qr_payload") texts.push(v);
      else if (typeof v === "object" && v !== null) for (const [k, x] of Object.entries(v)) walk(x, k);
    };
    walk(request, "");
    expect(texts.filter((t) => PRINTER_COMMAND.test(t))).toEqual([]);
    expect(request.customer_name).toBe("Ann   Lee");
    expect(request.footer_text).toBe("line one\nAnn \n\nLee");
    expect(request.qr_payload).toBe("raw\u0001data");
    expect(printableReceiptRequest({ n: 5, b: true, z: null })).toEqual({ n: 5, b: true, z: null });
  });
});
