// The update check's local-storage keys and the dismissal rule.
import { type UpdateInfo } from "./updateInfo";

export const DISMISSED_VERSION_KEY = "update_dismissed_version";
export const DISMISSED_TIMESTAMP_KEY = "update_dismissed_timestamp";
export const DOWNLOADED_VERSION_KEY = "update_downloaded_version";
export const DOWNLOADED_TIMESTAMP_KEY = "update_downloaded_timestamp";
export const APP_VERSION_KEY = "app_version";

/** How long a dismissal holds before both keys are deleted again. */
export const DISMISSAL_MS = 60 * 60 * 1000;

function storage(): Storage | null {
  try {
    return typeof window !== "undefined" ? window.localStorage : null;
  } catch {
    return null;
  }
}

export function readKey(key: string): string | null {
  try {
    return storage()?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

export function writeKey(key: string, value: string): void {
  try {
    storage()?.setItem(key, value);
  } catch {
    // A full or blocked storage only loses the reminder.
  }
}

export function removeKey(key: string): void {
  try {
    storage()?.removeItem(key);
  } catch {
    // Nothing to do.
  }
}

/** A stored moment: a date text when it contains "T" or "-", else milliseconds. */
function storedMoment(text: string): number {
  return text.includes("T") || text.includes("-") ? Date.parse(text) : Number(text);
}

/** Whether the user has dismissed `info`. */
export function isDismissed(info: UpdateInfo, now: number = Date.now()): boolean {
  if (info.mandatory) return false;
  if (readKey(DISMISSED_VERSION_KEY) !== info.version) return false;
  const stamp = readKey(DISMISSED_TIMESTAMP_KEY);
  if (stamp === null) return true;
  const moment = storedMoment(stamp);
  // The hour counts here too, so a reload does not keep a dismissal forever.
  if (now - moment > DISMISSAL_MS) return false;
  return !(Date.parse(info.releaseDate) > moment);
}

export function storeDismissal(version: string, now: number = Date.now()): void {
  writeKey(DISMISSED_VERSION_KEY, version);
  writeKey(DISMISSED_TIMESTAMP_KEY, String(now));
}

export function clearDismissal(): void {
  removeKey(DISMISSED_VERSION_KEY);
  removeKey(DISMISSED_TIMESTAMP_KEY);
}

export function storeDownloaded(version: string, now: number = Date.now()): void {
  writeKey(DOWNLOADED_VERSION_KEY, version);
  writeKey(DOWNLOADED_TIMESTAMP_KEY, String(now));
}

export function clearDownloaded(): void {
  removeKey(DOWNLOADED_VERSION_KEY);
  removeKey(DOWNLOADED_TIMESTAMP_KEY);
}
