import { describe, expect, it } from "vitest";
import de from "./dictionaries/de";
import { en } from "./dictionaries/en";
import tr from "./dictionaries/tr";
import { translate } from "./translate";
import { orderSourceText, orderStatusText } from "./translateKnown";

const inGerman = (key: string) => translate(key, de, en);
const inTurkish = (key: string) => translate(key, tr, en);

describe("values from outside the page", () => {
  it.each([
    ["JUST_EAT", de.delivery.sources.just_eat],
    ["uber_eats", de.delivery.sources.uber_eats],
    ["Kiosk", de.customerDisplay.sources.kiosk],
    // Unknown to the dictionaries: shown as it came.
    ["CALL_CENTRE", "CALL_CENTRE"],
  ])("source %s reads %s", (source, shown) => {
    expect(orderSourceText(inGerman, source)).toBe(shown);
  });

  it.each([
    ["Pending", tr.kitchen.status.pending],
    ["preparing", tr.kitchen.status.preparing],
    ["On hold", "On hold"],
    ["", ""],
  ])("status %s reads %s", (status, shown) => {
    expect(orderStatusText(inTurkish, status)).toBe(shown);
  });

  it("does not leave the English status in Turkish", () => {
    expect(orderStatusText(inTurkish, "Pending")).not.toBe("Pending");
  });
});
