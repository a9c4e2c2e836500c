import { useCallback, useEffect, useSyncExternalStore } from "react";
import {
  effectiveLanguage,
  getLanguage,
  getVersion,
  isLanguageLoaded,
  loadLanguage,
  setLanguage,
  subscribe,
  translateIn,
} from "./i18nStore";
import { LANGUAGE_CODES, type LanguageCode, type PanelId } from "./languages";
import type { TranslationValues } from "./translate";

export interface Translation {
  t: (key: string, values?: TranslationValues) => string;
  language: LanguageCode;
  changeLanguage: (code: string) => void;
  getAvailableLanguages: () => readonly LanguageCode[];
  getCurrentLanguage: () => LanguageCode;
}

/** Texts in the interface language, or in the panel's own language when one is set. */
export function useTranslation(panel?: PanelId): Translation {
  const version = useSyncExternalStore(subscribe, getVersion, getVersion);
  const language = effectiveLanguage(panel);

  useEffect(() => {
    if (!isLanguageLoaded(language)) void loadLanguage(language);
  }, [language]);

  const t = useCallback(
    (key: string, values?: TranslationValues) => translateIn(language, key, values),
    // The version changes when a dictionary arrives, so texts are looked up again.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [language, version],
  );

  return {
    t,
    language,
    changeLanguage: setLanguage,
    getAvailableLanguages: () => LANGUAGE_CODES,
    getCurrentLanguage: getLanguage,
  };
}
