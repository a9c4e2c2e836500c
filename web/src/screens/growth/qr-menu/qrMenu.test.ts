import { afterEach, describe, expect, it, vi } from "vitest";
import type { SiteInfo } from "../../../services/site";
import { PRINT_DELAY_MS, PRINT_WAIT_MS, REMOVE_DELAY_MS, printQrPage } from "./qrPrint";
import {
  appLink,
  menuLink,
  mirrorAddress,
  qrImageUrl,
  rebuildCodes,
  siteInfoAddress,
  tableNumbers,
  typedAddress,
} from "./qrRules";

describe("menu links", () => {
  it.each([
    ["https://kitchen.example/shop", "https://kitchen.example/shop/menu?table=3&tenant=T&restaurant=T"],
    ["https://kitchen.example/", "https://kitchen.example/menu?table=3&tenant=T&restaurant=T"],
    ["kitchen.example", "https://kitchen.example/menu?table=3&tenant=T&restaurant=T"],
    [
      "https://kitchen.example/order/menu",
      "https://kitchen.example/order/menu?table=3&tenant=T&restaurant=T",
    ],
    [
      "https://kitchen.example/?lang=en",
      "https://kitchen.example/menu?lang=en&table=3&tenant=T&restaurant=T",
    ],
    // No URL at all: the plain form, with "&" when the address already has a query.
    ["http://[bad", "http://[bad/menu?table=3&tenant=T"],
    ["http://[bad?x=1", "http://[bad?x=1/menu&table=3&tenant=T"],
  ])("%s → %s", (address, link) => {
    expect(menuLink(address, 3, "T")).toBe(link);
  });

  it("the app link opens the menu with the install hint, the old query dropped", () => {
    expect(appLink("https://kitchen.example/shop?x=1", "T")).toBe(
      "https://kitchen.example/menu?install=1&tenant=T&restaurant=T",
    );
  });

  it("the QR image asks the service for 280 pixels of the encoded link", () => {
    expect(qrImageUrl("http://127.0.0.1:9/qr/", "https://a.example/menu?table=1&tenant=T")).toBe(
      "http://127.0.0.1:9/qr/v1/create-qr-code/?size=280x280&data=https%3A%2F%2Fa.example%2Fmenu%3Ftable%3D1%26tenant%3DT",
    );
  });
});

describe("the site address", () => {
  it.each([
    [{ websiteUrl: "https://a.example//" }, "https://a.example"],
    [{ websiteUrl: "http://localhost:5173", restaurantWebsiteUrl: "https://b.example" }, "https://b.example"],
    [{ websiteUrl: "http://127.0.0.1:5000/", domain: "c.example" }, "https://c.example"],
    [{ site: { customDomain: "d.example" } }, "https://d.example"],
    [{ site: { subdomainUrl: "https://e.hosted.example/" } }, "https://e.hosted.example"],
    [{ websiteUrl: "http://localhost:5173" }, ""],
  ])("the mirror %j gives %s", (settings, address) => {
    expect(mirrorAddress(settings)).toBe(address);
  });

  const info = (patch: Partial<SiteInfo>): SiteInfo => ({
    customDomain: null,
    customDomainStatus: "none" as SiteInfo["customDomainStatus"],
    subdomainUrl: null,
    mode: null,
    embedEnabled: false,
    existingWebsite: null,
    theme: null,
    embed: null,
    dns: null,
    ...patch,
  });

  it.each([
    [info({ customDomain: "https://eat.example/", customDomainStatus: "active" }), "https://eat.example"],
    [
      info({
        customDomain: "eat.example",
        customDomainStatus: "pending" as SiteInfo["customDomainStatus"],
        subdomainUrl: "https://k.hosted.example",
      }),
      "https://k.hosted.example",
    ],
    [info({ subdomainUrl: "http://localhost:3000" }), "https://kitchen.hosted.example"],
  ])("the site information %j gives %s", (site, address) => {
    expect(siteInfoAddress(site, "kitchen", "hosted.example", "https://first.example")).toBe(address);
  });

  it("without a subdomain the first address stays", () => {
    expect(siteInfoAddress(info({}), "", "hosted.example", "https://first.example")).toBe(
      "https://first.example",
    );
  });

  it.each([
    ["  https://live.example/  ", { address: "https://live.example" }],
    ["http://localhost:5173", { problem: "qrMenu.localRefused" }],
    ["https://127.0.0.1/menu", { problem: "qrMenu.localRefused" }],
    // A blank field asks for the address, not about this computer.
    ["   ", { problem: "qrMenu.addressEmpty" }],
    ["/", { problem: "qrMenu.addressEmpty" }],
  ])("typing %j gives %j", (text, expected) => {
    expect(typedAddress(text)).toEqual(expected);
  });
});

describe("codes from the tables", () => {
  it("keeps numbers above 0 once each, ascending, from any of the four spellings", () => {
    const tables = [
      { table_number: 3 },
      { tableNumber: 1 },
      { number: "3" },
      { name: "Bar" },
      { table_number: 0 },
      { name: "7" },
    ];
    expect(tableNumbers(tables)).toEqual([1, 3, 7]);
    expect(tableNumbers([{ table_number: 3 }, { tableNumber: 1 }, { number: 3 }, { name: "Bar" }])).toEqual([
      1, 3,
    ]);
  });

  it("makes one code per table, keeping a stored code's creation time", () => {
    const stored = rebuildCodes([3], [], "https://old.example", "T", "http://qr", "2026-01-01T00:00:00.000Z");
    const codes = rebuildCodes(
      [1, 3],
      stored,
      "https://a.example",
      "T",
      "http://qr",
      "2026-06-01T00:00:00.000Z",
    );
    expect(codes.map((c) => [c.id, c.table_number, c.created_at])).toEqual([
      ["qr_T_1", 1, "2026-06-01T00:00:00.000Z"],
      ["qr_T_3", 3, "2026-01-01T00:00:00.000Z"],
    ]);
    expect(codes[1].menu_url).toBe("https://a.example/menu?table=3&tenant=T&restaurant=T");
  });

  it("without tables an address change rewrites every saved code's link", () => {
    const stored = rebuildCodes(
      [2, 5],
      [],
      "https://old.example",
      "T",
      "http://qr",
      "2026-01-01T00:00:00.000Z",
    );
    for (const tables of [null, []]) {
      const codes = rebuildCodes(
        tables,
        stored,
        "https://new.example/shop",
        "T",
        "http://qr",
        "2026-06-01T00:00:00.000Z",
      );
      expect(codes.map((c) => c.menu_url)).toEqual([
        "https://new.example/shop/menu?table=2&tenant=T&restaurant=T",
        "https://new.example/shop/menu?table=5&tenant=T&restaurant=T",
      ]);
      expect(
        codes.every((c) => c.qr_code_url.includes(encodeURIComponent("https://new.example/shop/menu"))),
      ).toBe(true);
    }
  });
});

describe("the print page", () => {
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it("shows a name and links made of markup as text, prints the window, then goes", () => {
    vi.useFakeTimers();
    const print = vi.spyOn(window, "print").mockImplementation(() => undefined);
    document.title = "Corvella";
    const name = '<img src=x onerror="alert(1)"><b>Bold</b>';
    const layer = printQrPage({
      title: "QR Menu",
      heading: name,
      subtitle: "Scan to open the menu",
      imageSize: 140,
      cards: [1, 2, 3, 4].map((n) => ({
        image: "data:image/png;base64,AA==",
        title: "Table " + n,
        caption: "Scan for menu",
      })),
      footer: '"><script>alert(2)</script>',
    });
    expect(layer.parentElement).toBe(document.body);
    expect(layer.querySelector("h1")?.textContent).toBe(name);
    expect(layer.querySelector(".cvl-qr-print-footer")?.textContent).toBe('"><script>alert(2)</script>');
    expect(layer.querySelectorAll("b, script")).toHaveLength(0);
    // Only the four QR pictures, 140 pixels square.
    expect([...layer.querySelectorAll("img")].map((i) => [i.width, i.height])).toEqual(
      Array(4).fill([140, 140]),
    );
    expect(document.title).toBe("QR Menu");

    vi.advanceTimersByTime(PRINT_DELAY_MS - 1);
    expect(print).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(print).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(REMOVE_DELAY_MS);
    expect(layer.isConnected).toBe(false);
    expect(document.title).toBe("Corvella");
  });
  it("inside the station keeps the layer until the print is made, and a new print clears one never made", () => {
    vi.useFakeTimers();
    vi.spyOn(window, "print").mockImplementation(() => undefined);
    document.title = "Corvella";
    const page = { title: "QR Menu", heading: "Kitchen", subtitle: "", imageSize: 140, cards: [] };
    const station = { printsAfterReturn: true };

    const made = printQrPage(page, document, station);
    vi.advanceTimersByTime(PRINT_DELAY_MS + REMOVE_DELAY_MS * 3);
    expect(made.isConnected).toBe(true);
    window.dispatchEvent(new Event("afterprint"));
    vi.advanceTimersByTime(REMOVE_DELAY_MS);
    expect(made.isConnected).toBe(false);
    expect(document.title).toBe("Corvella");

    // A cancelled dialog: no print comes, the layer goes after the longest wait.
    const cancelled = printQrPage(page, document, station);
    vi.advanceTimersByTime(PRINT_DELAY_MS + PRINT_WAIT_MS - 1);
    expect(cancelled.isConnected).toBe(true);
    vi.advanceTimersByTime(1);
    expect(cancelled.isConnected).toBe(false);

    const lingering = printQrPage(page, document, station);
    vi.advanceTimersByTime(PRINT_DELAY_MS);
    const next = printQrPage({ ...page, title: "QR Menu 2" }, document, station);
    expect(lingering.isConnected).toBe(false);
    expect(document.querySelectorAll("[data-qr-print]")).toHaveLength(1);
    vi.advanceTimersByTime(PRINT_DELAY_MS + PRINT_WAIT_MS);
    expect(next.isConnected).toBe(false);
    expect(document.title).toBe("Corvella");
  });
});
