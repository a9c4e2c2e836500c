// The interface languages, in the order of the language chooser.

export const LANGUAGES = [
  { code: "en", name: "English" },
  { code: "tr", name: "Türkçe" },
  { code: "ckb", name: "کوردی (سۆرانی)" },
  { code: "ar", name: "العربية" },
  { code: "es", name: "Español" },
  { code: "fr", name: "Français" },
  { code: "de", name: "Deutsch" },
  { code: "it", name: "Italiano" },
] as const;

export type LanguageCode = (typeof LANGUAGES)[number]["code"];

export const LANGUAGE_CODES: readonly LanguageCode[] = LANGUAGES.map((l) => l.code);

export const LANGUAGE_NAMES: Readonly<Record<LanguageCode, string>> = Object.fromEntries(
  LANGUAGES.map((l) => [l.code, l.name]),
) as Record<LanguageCode, string>;

export const DEFAULT_LANGUAGE: LanguageCode = "en";

export const RTL_LANGUAGES: readonly LanguageCode[] = ["ckb", "ar"];

/** Panels that may show a language of their own, with the key of their label. */
export const LANGUAGE_PANELS = [
  { id: "customer-display", labelKey: "settings.panelLanguages.customerDisplay" },
  { id: "kiosk", labelKey: "settings.panelLanguages.kiosk" },
] as const;

export type PanelId = (typeof LANGUAGE_PANELS)[number]["id"] | (string & {});

export function isLanguageCode(code: unknown): code is LanguageCode {
  return typeof code === "string" && (LANGUAGE_CODES as readonly string[]).includes(code);
}
