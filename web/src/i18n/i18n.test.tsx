import { act, cleanup, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { en } from "./dictionaries/en";
import {
  getPanelLanguage,
  initI18n,
  loadLanguage,
  resetI18nForTests,
  setLanguage,
  setPanelLanguage,
  translateIn,
  LANGUAGE_STORAGE_KEY,
  PANEL_LANGUAGES_STORAGE_KEY,
} from "./i18nStore";
import { LANGUAGE_CODES, LANGUAGES } from "./languages";
import { translate, type DictionaryTree } from "./translate";
import { useTranslation } from "./useTranslation";

const english: DictionaryTree = {
  auth: { loginFailed: "Login failed: {message}", only: "Only English" },
  group: { a: "A" },
};
const german: DictionaryTree = { auth: { loginFailed: "Anmeldung fehlgeschlagen: {message}" } };

describe("translate", () => {
  it.each<[string, string, Record<string, string> | undefined, string]>([
    ["the language's text with a value", "auth.loginFailed", { message: "x" }, "Anmeldung fehlgeschlagen: x"],
    ["the English text for a key missing in the language", "auth.only", undefined, "Only English"],
    ["the key for a key that ends on a group", "group", undefined, "group"],
    ["the key for a key missing everywhere", "auth.nothing.here", undefined, "auth.nothing.here"],
  ])("%s", (_, key, values, expected) => {
    expect(translate(key, german, english, values)).toBe(expected);
  });

  it("fills only the first occurrence of each placeholder", () => {
    expect(translate("k", { k: "{n} and {n}, {m}" }, english, { n: 2, m: "x" })).toBe("2 and {n}, x");
  });

  it("English quoted texts", () => {
    expect(translateIn("en", "auth.loginFailed", { message: "x" })).toBe("Login failed: x");
  });
});

function collectKeys(tree: DictionaryTree, prefix = ""): string[] {
  return Object.entries(tree).flatMap(([key, value]) =>
    typeof value === "string" ? [prefix + key] : collectKeys(value, prefix + key + "."),
  );
}

describe("dictionaries", () => {
  it("lists the eight languages in order", () => {
    expect(LANGUAGE_CODES).toEqual(["en", "tr", "ckb", "ar", "es", "fr", "de", "it"]);
    expect(LANGUAGES[2].name).toBe("کوردی (سۆرانی)");
  });

  it.each(LANGUAGE_CODES.filter((code) => code !== "en"))(
    "%s has every English key, translated",
    async (code) => {
      const dictionary = (await import(`./dictionaries/${code}.ts`)).default as DictionaryTree;
      const keys = collectKeys(en);
      expect(collectKeys(dictionary).sort()).toEqual([...keys].sort());
      const same = keys.filter((key) => translate(key, dictionary, {}) === translate(key, en, {}));
      // Only words that are the same in both languages (such as "Kiosk") may match.
      expect(same.length).toBeLessThan(keys.length / 10);
    },
  );
});

describe("language state", () => {
  beforeEach(() => {
    localStorage.clear();
    resetI18nForTests();
  });
  afterEach(cleanup);

  it("turns the page for a right-to-left language and back", async () => {
    setLanguage("ar");
    expect(document.documentElement.dir).toBe("rtl");
    expect(document.documentElement.lang).toBe("ar");
    expect(document.body.classList.contains("cvl-rtl")).toBe(true);
    setLanguage("de");
    expect(document.documentElement.dir).toBe("ltr");
    expect(document.body.classList.contains("cvl-rtl")).toBe(false);
    expect(localStorage.getItem(LANGUAGE_STORAGE_KEY)).toBe("de");
  });

  it("ignores an unsupported code", () => {
    setLanguage("de");
    setLanguage("pt");
    expect(localStorage.getItem(LANGUAGE_STORAGE_KEY)).toBe("de");
    setPanelLanguage("kiosk", "pt");
    expect(getPanelLanguage("kiosk")).toBeUndefined();
  });

  it("loads a dictionary once, and falls back to English when loading fails", async () => {
    const loadDe = vi.fn(async () => ({ default: german }));
    resetI18nForTests({ de: loadDe, fr: () => Promise.reject(new Error("offline")) });
    await Promise.all([loadLanguage("de"), loadLanguage("de")]);
    await loadLanguage("de");
    expect(loadDe).toHaveBeenCalledTimes(1);
    await loadLanguage("fr");
    expect(translateIn("fr", "auth.loginFailed", { message: "x" })).toBe("Login failed: x");
  });

  it("starts from the stored language and panel choices", async () => {
    localStorage.setItem(LANGUAGE_STORAGE_KEY, "ckb");
    localStorage.setItem(
      PANEL_LANGUAGES_STORAGE_KEY,
      JSON.stringify({ kiosk: "tr", "customer-display": "xx" }),
    );
    await initI18n();
    expect(document.documentElement.dir).toBe("rtl");
    expect(getPanelLanguage("kiosk")).toBe("tr");
    expect(getPanelLanguage("customer-display")).toBeUndefined();
    expect(translateIn("ckb", "auth.email")).toBe("ئیمەیڵ");
  });

  it("a kiosk panel keeps its own language until set back to default", async () => {
    function Label() {
      const { t, language } = useTranslation("kiosk");
      return <p data-testid="label">{language + ":" + t("settings.panelLanguages.customerDisplay")}</p>;
    }
    render(<Label />);
    await act(async () => {
      setPanelLanguage("kiosk", "tr");
      await loadLanguage("tr");
    });
    expect(screen.getByTestId("label").textContent).toBe("tr:Müşteri ekranı");
    await act(async () => {
      setLanguage("de");
      await loadLanguage("de");
    });
    expect(screen.getByTestId("label").textContent).toBe("tr:Müşteri ekranı");
    act(() => setPanelLanguage("kiosk", "default"));
    expect(screen.getByTestId("label").textContent).toBe("de:Kundenanzeige");
    expect(JSON.parse(localStorage.getItem(PANEL_LANGUAGES_STORAGE_KEY)!)).toEqual({});
  });
});
