// The keyboard's settings, shared by the keyboard and the hardware panel's
// keyboard tab: cached in the page, announced on every change, re-read when
// another window of the page changes them.
import { getLanguage } from "../../i18n/i18nStore";

export const OSK_SETTINGS_KEY = "cvl.osk.settings.v1";
export const OSK_SETTINGS_EVENT = "cvl:osk-settings-changed";
export const TOUCH_FLAG_KEY = "cvl.touch.confirmed";

export type AutoOpen = "touch" | "always" | "never";
export type LetterLayout = "tr" | "en";
export type KeyboardSize = "compact" | "normal" | "large";

export interface OskSettings {
  enabled: boolean;
  autoOpen: AutoOpen;
  layout: LetterLayout;
  size: KeyboardSize;
}

export const KEY_HEIGHTS: Record<KeyboardSize, number> = { compact: 42, normal: 54, large: 66 };

function pick<T extends string>(value: unknown, allowed: readonly T[], fallback: T): T {
  return allowed.includes(value as T) ? (value as T) : fallback;
}

export function defaultOskSettings(): OskSettings {
  return { enabled: true, autoOpen: "touch", layout: getLanguage() === "tr" ? "tr" : "en", size: "normal" };
}

export function normaliseOskSettings(raw: unknown): OskSettings {
  const d = defaultOskSettings();
  const r = (raw && typeof raw === "object" ? raw : {}) as Record<string, unknown>;
  return {
    enabled: typeof r.enabled === "boolean" ? r.enabled : d.enabled,
    autoOpen: pick(r.autoOpen, ["touch", "always", "never"], d.autoOpen),
    layout: pick(r.layout, ["tr", "en"], d.layout),
    size: pick(r.size, ["compact", "normal", "large"], d.size),
  };
}

let cached: OskSettings | null = null;

export function readOskSettings(): OskSettings {
  if (cached === null) {
    let raw: unknown;
    try {
      raw = JSON.parse(localStorage.getItem(OSK_SETTINGS_KEY) ?? "null");
    } catch {
      raw = null;
    }
    cached = normaliseOskSettings(raw);
  }
  return cached;
}

export function updateOskSettings(change: Partial<OskSettings>): OskSettings {
  const next = normaliseOskSettings({ ...readOskSettings(), ...change });
  cached = next;
  try {
    localStorage.setItem(OSK_SETTINGS_KEY, JSON.stringify(next));
  } catch {
    // Kept for this page only.
  }
  window.dispatchEvent(new CustomEvent(OSK_SETTINGS_EVENT, { detail: next }));
  return next;
}

export function subscribeOskSettings(listener: (settings: OskSettings) => void): () => void {
  const onChange = () => listener(readOskSettings());
  const onStorage = (event: StorageEvent) => {
    if (event.key !== OSK_SETTINGS_KEY && event.key !== null) return;
    cached = null;
    listener(readOskSettings());
  };
  window.addEventListener(OSK_SETTINGS_EVENT, onChange);
  window.addEventListener("storage", onStorage);
  return () => {
    window.removeEventListener(OSK_SETTINGS_EVENT, onChange);
    window.removeEventListener("storage", onStorage);
  };
}

export function markTouchConfirmed(): void {
  for (const store of [sessionStorage, localStorage]) {
    try {
      store.setItem(TOUCH_FLAG_KEY, "1");
    } catch {
      // The flag is a hint only.
    }
  }
}

export function touchConfirmed(): boolean {
  try {
    return sessionStorage.getItem(TOUCH_FLAG_KEY) === "1" || localStorage.getItem(TOUCH_FLAG_KEY) === "1";
  } catch {
    return false;
  }
}

/** For tests: forget the cached settings. */
export function resetOskSettingsForTests(): void {
  cached = null;
}
