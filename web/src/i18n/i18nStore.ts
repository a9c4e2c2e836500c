// The interface language, the panel languages and the loaded dictionaries.
// English is built in; the others load on first use.
import { en } from "./dictionaries/en";
import {
  DEFAULT_LANGUAGE,
  isLanguageCode,
  RTL_LANGUAGES,
  type LanguageCode,
  type PanelId,
} from "./languages";
import { translate, type DictionaryTree, type TranslationValues } from "./translate";

export const LANGUAGE_STORAGE_KEY = "corvella_language";
export const PANEL_LANGUAGES_STORAGE_KEY = "corvella_panel_languages";

type DictionaryModule = { default: DictionaryTree };

const defaultLoaders: Partial<Record<LanguageCode, () => Promise<DictionaryModule>>> = {
  tr: () => import("./dictionaries/tr"),
  ckb: () => import("./dictionaries/ckb"),
  ar: () => import("./dictionaries/ar"),
  es: () => import("./dictionaries/es"),
  fr: () => import("./dictionaries/fr"),
  de: () => import("./dictionaries/de"),
  it: () => import("./dictionaries/it"),
};

let loaders = defaultLoaders;
const dictionaries = new Map<string, DictionaryTree>([["en", en]]);
const pending = new Map<string, Promise<void>>();
const listeners = new Set<() => void>();
let version = 0;
let interfaceLanguage: LanguageCode = DEFAULT_LANGUAGE;
let panelLanguages: Record<string, LanguageCode> = {};

function notify(): void {
  version += 1;
  listeners.forEach((listener) => listener());
}

export function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/** Changes whenever a language, a panel language or a dictionary changes. */
export function getVersion(): number {
  return version;
}

export function isSupportedLanguage(code: unknown): code is LanguageCode {
  return isLanguageCode(code) && (code === "en" || loaders[code] !== undefined);
}

/** Loads a dictionary once; a failure leaves the English fallback. */
export function loadLanguage(code: string): Promise<void> {
  if (!isSupportedLanguage(code) || dictionaries.has(code)) return Promise.resolve();
  const inFlight = pending.get(code);
  if (inFlight) return inFlight;
  const load = loaders[code]!;
  const attempt = load()
    .then((mod) => {
      dictionaries.set(code, mod.default);
    })
    .catch(() => {})
    .finally(() => {
      pending.delete(code);
      notify();
    });
  pending.set(code, attempt);
  return attempt;
}

export function isLanguageLoaded(code: string): boolean {
  return dictionaries.has(code);
}

function readStorage(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

function writeStorage(key: string, value: string): void {
  try {
    localStorage.setItem(key, value);
  } catch {
    // The choice holds for this page even when it cannot be kept.
  }
}

function readPanelLanguages(): Record<string, LanguageCode> {
  try {
    const parsed: unknown = JSON.parse(readStorage(PANEL_LANGUAGES_STORAGE_KEY) ?? "{}");
    if (!parsed || typeof parsed !== "object" || Array.isArray(parsed)) return {};
    const result: Record<string, LanguageCode> = {};
    for (const [panel, code] of Object.entries(parsed)) if (isLanguageCode(code)) result[panel] = code;
    return result;
  } catch {
    return {};
  }
}

export function applyDirection(code: LanguageCode): void {
  const rtl = RTL_LANGUAGES.includes(code);
  document.documentElement.lang = code;
  document.documentElement.dir = rtl ? "rtl" : "ltr";
  document.body?.classList.toggle("cvl-rtl", rtl);
}

export function getLanguage(): LanguageCode {
  return interfaceLanguage;
}

export function setLanguage(code: string): void {
  if (!isSupportedLanguage(code)) return;
  interfaceLanguage = code;
  writeStorage(LANGUAGE_STORAGE_KEY, code);
  void loadLanguage(code);
  applyDirection(code);
  notify();
}

/** The panel's stored code when it is supported, else none. */
export function getPanelLanguage(panel: PanelId): LanguageCode | undefined {
  const code = panelLanguages[panel];
  return isSupportedLanguage(code) ? code : undefined;
}

/** "default" or an empty value removes the panel's choice; an unsupported code does nothing. */
export function setPanelLanguage(panel: PanelId, code: string | null | undefined): void {
  if (code === "default" || code === "" || code === null || code === undefined) {
    delete panelLanguages[panel];
  } else if (isSupportedLanguage(code)) {
    panelLanguages[panel] = code;
    void loadLanguage(code);
  } else {
    return;
  }
  panelLanguages = { ...panelLanguages };
  writeStorage(PANEL_LANGUAGES_STORAGE_KEY, JSON.stringify(panelLanguages));
  notify();
}

export function effectiveLanguage(panel?: PanelId): LanguageCode {
  return (panel !== undefined ? getPanelLanguage(panel) : undefined) ?? interfaceLanguage;
}

export function translateIn(language: string, key: string, values?: TranslationValues): string {
  return translate(key, dictionaries.get(language), en, values);
}

/** Reads the stored choices, loads the interface language and applies its direction. */
export function initI18n(): Promise<void> {
  const stored = readStorage(LANGUAGE_STORAGE_KEY);
  interfaceLanguage = isSupportedLanguage(stored) ? stored : DEFAULT_LANGUAGE;
  panelLanguages = readPanelLanguages();
  applyDirection(interfaceLanguage);
  return interfaceLanguage === "en" ? Promise.resolve() : loadLanguage(interfaceLanguage);
}

/** For tests: other dictionary loaders, and a clean state. */
export function resetI18nForTests(
  testLoaders: Partial<Record<LanguageCode, () => Promise<DictionaryModule>>> = defaultLoaders,
): void {
  loaders = testLoaders;
  dictionaries.clear();
  dictionaries.set("en", en);
  pending.clear();
  interfaceLanguage = DEFAULT_LANGUAGE;
  panelLanguages = {};
  notify();
}
