import { beforeEach, describe, expect, it } from "vitest";
import { deleteBack, insertText, nextShift, opensByItself, type OpenContext } from "./oskRules";
import {
  OSK_SETTINGS_KEY,
  readOskSettings,
  resetOskSettingsForTests,
  updateOskSettings,
} from "./oskSettings";

const desk: OpenContext = {
  enabled: true,
  autoOpen: "touch",
  touchCapable: false,
  stationInstall: false,
  innerWidth: 1920,
  innerHeight: 1080,
};

describe("opening by itself", () => {
  it.each<[string, Partial<OpenContext>, boolean]>([
    ["a desk PC with a large window", {}, false],
    ["a touch screen", { touchCapable: true }, true],
    ["a station install", { stationInstall: true }, true],
    ["a window of 1280 × 900", { innerWidth: 1280, innerHeight: 900 }, true],
    ["a window of 1281 × 900", { innerWidth: 1281, innerHeight: 900 }, false],
    ["an unknown window size", { innerWidth: 0, innerHeight: 0 }, false],
    ["always", { autoOpen: "always" }, true],
    ["never, even on touch", { autoOpen: "never", touchCapable: true }, false],
    ["disabled, even always", { enabled: false, autoOpen: "always" }, false],
  ])("%s", (_, over, opens) => {
    expect(opensByItself({ ...desk, ...over })).toBe(opens);
  });
});

describe("editing", () => {
  it.each<[string, string, number, number, string, number, string, number]>([
    ["at the end", "ab", 2, 2, "c", -1, "abc", 3],
    ["over a selection", "abcd", 1, 3, "x", -1, "axd", 2],
    ["full at the end", "1234", 4, 4, "5", 4, "1234", 4],
    ["room for part of a paste", "12", 2, 2, "345", 4, "1234", 4],
    ["in the middle, full", "1234", 2, 2, "9", 4, "1234", 2],
    ["a selection frees room", "1234", 1, 3, "9", 4, "194", 2],
  ])("insert %s", (_, value, start, end, text, max, expected, caret) => {
    expect(insertText(value, start, end, text, max)).toEqual({ value: expected, caret });
  });

  it.each<[string, number, number, string, number]>([
    ["abc", 3, 3, "ab", 2],
    ["abc", 0, 0, "abc", 0],
    ["abc", 0, 2, "c", 0],
  ])("backspace in %s at %d-%d", (value, start, end, expected, caret) => {
    expect(deleteBack(value, start, end)).toEqual({ value: expected, caret });
  });

  it("shift cycles off, once, locked, off", () => {
    expect([nextShift("off"), nextShift("once"), nextShift("locked")]).toEqual(["once", "locked", "off"]);
  });
});

describe("settings", () => {
  beforeEach(() => {
    localStorage.clear();
    resetOskSettingsForTests();
  });

  it("replaces stored values outside their lists, merges changes and announces them", () => {
    localStorage.setItem(
      OSK_SETTINGS_KEY,
      JSON.stringify({ enabled: "yes", autoOpen: "sometimes", size: "large" }),
    );
    expect(readOskSettings()).toEqual({ enabled: true, autoOpen: "touch", layout: "en", size: "large" });
    let heard: unknown = null;
    const listen = (e: Event) => (heard = (e as CustomEvent).detail);
    window.addEventListener("cvl:osk-settings-changed", listen);
    updateOskSettings({ autoOpen: "never" });
    window.removeEventListener("cvl:osk-settings-changed", listen);
    expect(heard).toMatchObject({ autoOpen: "never", size: "large" });
    expect(JSON.parse(localStorage.getItem(OSK_SETTINGS_KEY)!)).toMatchObject({ autoOpen: "never" });
  });
});
