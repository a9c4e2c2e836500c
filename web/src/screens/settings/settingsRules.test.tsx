import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { RESTAURANT_SETTINGS_DEFAULTS, type RestaurantSettings } from "../../services/settings";
import { NumberField } from "../../ui/NumberField";
import {
  addAllOutcodes,
  fieldEdit,
  locationQuery,
  NUMBER_RULES,
  openingRecord,
  openStateAt,
  receiptPreviewLines,
  stripeFailure,
  toggleOutcode,
  vatExample,
  withoutUkSuffix,
  type NumberRule,
} from "./settingsRules";

const record = (over: Partial<RestaurantSettings>): RestaurantSettings => ({
  ...RESTAURANT_SETTINGS_DEFAULTS,
  ...over,
});

describe("opening record", () => {
  it("shows the first-start defaults and takes each auto-print flag from the loader, else print_settings, else true", () => {
    const opened = openingRecord(record({ autoPrintKiosk: true }), null, {
      autoPrintKiosk: false,
      autoPrintMobile: false,
    });
    expect([
      opened.terminalEnabled,
      opened.terminalType,
      opened.posServerPort,
      opened.terminalProvider,
    ]).toEqual([true, "stripe_s700", 8765, "none"]);
    expect([opened.autoPrintPOS, opened.autoPrintKiosk, opened.autoPrintMobile]).toEqual([true, true, false]);
  });
});

describe("fields that follow an edit", () => {
  it.each([
    ["the old name", "Old Grill", "Old Grill", "New Grill"],
    ["empty", "", "Old Grill", "New Grill"],
    ['"Corvella"', "Corvella", "Old Grill", "New Grill"],
    ['"Corvella Restaurant"', "Corvella Restaurant", "Old Grill", "New Grill"],
    ["a custom header", "Welcome!", "Old Grill", undefined],
  ])("a header that is %s", (_, header, oldName, follows) => {
    const edit = fieldEdit(
      record({ receiptHeader: header, restaurantName: oldName }),
      "restaurantName",
      "New Grill",
    );
    expect(edit.receiptHeader).toBe(follows);
  });

  it("clears the Stripe reader with the provider none, upper-cases Teya's currency and empties an unticked whitelist", () => {
    expect(fieldEdit(record({}), "terminalProvider", "none")).toEqual({
      terminalProvider: "none",
      terminalType: "",
      terminalId: "",
    });
    expect(fieldEdit(record({}), "teyaCurrency", "eur").teyaCurrency).toBe("EUR");
    const area = { radius: 3, postcodes: ["l1 6dt  "], postcodeFilterEnabled: true };
    expect(fieldEdit(record({}), "deliveryCheckArea", area).deliveryCheckArea).toEqual({
      ...area,
      postcodes: ["L1 6DT"],
    });
    expect(
      fieldEdit(record({}), "deliveryCheckArea", { ...area, postcodeFilterEnabled: false }).deliveryCheckArea,
    ).toEqual({
      ...area,
      postcodes: [],
      postcodeFilterEnabled: false,
    });
  });
});

describe("number fields", () => {
  afterEach(cleanup);

  function field(rule: NumberRule, initial: number) {
    const saved = vi.fn();
    render(
      <NumberField
        aria-label="n"
        value={initial}
        fallback={rule.fallback}
        emptyValue={0}
        clamp={rule.clamp}
        onChange={saved}
      />,
    );
    return { input: screen.getByLabelText("n"), saved };
  }

  it.each([
    ["port typed as 80", NUMBER_RULES.posServerPort, 8765, "80", 80, 1024],
    ["emptied port", NUMBER_RULES.posServerPort, 8765, "", "", 1024],
    ["port above the range", NUMBER_RULES.posServerPort, 8765, "70000.4", 70000.4, 65535],
    ["emptied VAT rate", NUMBER_RULES.vatRate, 20, "", "", 0],
    ["reset offset", NUMBER_RULES.resetOffset, 0, "130", 130, 120],
    ["radius", NUMBER_RULES.radius, 3, "0.2", 0.2, 0.5],
    ["half-typed minus", NUMBER_RULES.vatRate, 20, "-", "", 20],
    // A comma is the decimal point: never 125 for "12,5".
    ["VAT rate with a comma", NUMBER_RULES.vatRate, 20, "12,5", 12.5, 12.5],
    ["radius with a comma", NUMBER_RULES.radius, 3, "2,5", 2.5, 2.5],
    ["half-typed comma", NUMBER_RULES.radius, 3, "2,", 2, 2],
  ])("%s: saved while typing, settled on leaving", (_, rule, initial, typed, whileTyping, onLeaving) => {
    const { input, saved } = field(rule, initial);
    fireEvent.change(input, { target: { value: typed } });
    expect(saved).toHaveBeenLastCalledWith(whileTyping);
    fireEvent.blur(input);
    expect(saved).toHaveBeenLastCalledWith(onLeaving);
  });
});

describe("location query", () => {
  it.each([
    ["12 Dale St, Liverpool L1 6DT", "L1 6DT", "12 Dale St, Liverpool L1 6DT, UK"],
    ["12 Dale St, Liverpool l1 6dt", "L1 6DT", "12 Dale St, Liverpool l1 6dt, UK"],
    ["12 Dale St, Liverpool", "L1 6DT", "12 Dale St, Liverpool L1 6DT, UK"],
    ["12 Dale St, Liverpool, UK", "", "12 Dale St, Liverpool, UK"],
    ["12 Dale St, Liverpool uk", "", "12 Dale St, Liverpool uk"],
    ["12 Dale St, Liverpool", "", "12 Dale St, Liverpool, UK"],
  ])("%s with %s", (address, postcode, query) => {
    expect(locationQuery(address, postcode)).toBe(query);
  });

  it("drops the trailing country for the last attempt", () => {
    expect(withoutUkSuffix("12 Dale St, Liverpool L1 6DT, UK")).toBe("12 Dale St, Liverpool L1 6DT");
  });
});

describe("postcode areas", () => {
  it.each([
    [["l 1"], "L1", []],
    [["BS1"], "L1", ["BS1", "L1"]],
    [["bs1", "L1"], "BS 1", ["L1"]],
  ])("toggling %j with %s", (postcodes, outcode, after) => {
    expect(toggleOutcode(postcodes, outcode)).toEqual(after);
  });

  it("adds all suggestions not yet listed and keeps the non-empty entries", () => {
    const suggested = [
      { outcode: "L1", distanceMiles: 0.2 },
      { outcode: "L2", distanceMiles: 0.9 },
    ];
    expect(addAllOutcodes(["l 1", "", "L8"], suggested)).toEqual(["l 1", "L8", "L2"]);
  });
});

describe("receipt preview", () => {
  const rule = "=".repeat(28);
  it.each([
    [
      "defaults without QR",
      ["", "", "off", ""],
      [
        rule,
        "Restaurant",
        rule,
        "Order #1234",
        "1x Example item .... £9.99",
        rule,
        "TOTAL .............. £9.99",
        rule,
        "Thank you!",
      ],
    ],
    [
      "header, footer and a website QR",
      ["The Grill", "Come back soon", "website", "Scan me"],
      [
        rule,
        "The Grill",
        rule,
        "Order #1234",
        "1x Example item .... £9.99",
        rule,
        "TOTAL .............. £9.99",
        rule,
        "Come back soon",
        "",
        "[ QR: website ]",
        "Scan me",
      ],
    ],
  ])("%s", (_, [header, footer, mode, caption], lines) => {
    expect(receiptPreviewLines(header, footer, mode, caption)).toEqual(lines);
  });
});

describe("VAT example", () => {
  it.each([
    [20, true, { net: "83.33", vat: "16.67", total: "100.00" }],
    [0, true, { net: "83.33", vat: "16.67", total: "100.00" }],
    [20, false, { net: "100.00", vat: "20.00", total: "120.00" }],
    [5, false, { net: "100.00", vat: "5.00", total: "105.00" }],
  ])("rate %s, inclusive %s", (rate, inclusive, example) => {
    expect(vatExample(rate, inclusive)).toEqual(example);
  });
});

describe("open now", () => {
  const at = (hhmm: string) => Number(hhmm.slice(0, 2)) * 60 + Number(hhmm.slice(3));
  it.each([
    ["22:00", "02:00", "23:30", "open"],
    ["22:00", "02:00", "03:00", "closed"],
    ["22:00", "02:00", "01:59", "open"],
    ["09:00", "09:00", "04:00", "open"],
    ["11:00", "23:00", "23:00", "closed"],
    ["11:00", "", "12:00", "unset"],
  ])("%s to %s at %s", (open, close, now, state) => {
    expect(openStateAt(open, close, at(now))).toBe(state);
  });
});

describe("Stripe test failure", () => {
  it.each([
    ["Stripe secret key is not configured.", true, true],
    ["Stripe secret key is not configured.", false, false],
    ["Invalid API key provided", true, false],
  ])("%s (key entered %s)", (message, entered, saveFirst) => {
    expect(stripeFailure(message, entered)).toEqual({ msg: message, saveFirst });
  });
  it("defaults the message", () => expect(stripeFailure("", false).msg).toBe("Invalid API key"));
});
