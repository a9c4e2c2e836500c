// Whether the kitchen takes new orders. The settings mirror's `kitchenOpen`
// wins; `kitchen_status` is the older, standalone form of the same flag.
import { useCallback, useEffect, useRef, useSyncExternalStore } from "react";
import {
  announceSettingsChanged,
  mergeRestaurantSettingsLocal,
  readRestaurantSettingsLocal,
  RESTAURANT_SETTINGS_KEY,
  SETTINGS_CHANGED_EVENT,
  updateRestaurantSettings,
  useRestaurantSettings,
} from "../settings";

export const KITCHEN_STATUS_KEY = "kitchen_status";
export const KITCHEN_OPEN_POLL_MS = 15000;

export function readKitchenOpen(): boolean {
  try {
    const settings = readRestaurantSettingsLocal();
    if (typeof settings?.kitchenOpen === "boolean") return settings.kitchenOpen;
    const text = localStorage.getItem(KITCHEN_STATUS_KEY);
    if (text === null) return true;
    const value: unknown = JSON.parse(text);
    return typeof value === "boolean" ? value : true;
  } catch {
    return true;
  }
}

// One watcher per page, started by its first subscriber and stopped by its last.
const listeners = new Set<() => void>();
let current = true;
let stopWatcher: (() => void) | null = null;

function recheck(): void {
  const next = readKitchenOpen();
  if (next === current) return;
  current = next;
  for (const l of [...listeners]) l();
}

function startWatcher(): () => void {
  current = readKitchenOpen();
  const onStorage = (e: StorageEvent) => {
    if (e.key === null || e.key === RESTAURANT_SETTINGS_KEY || e.key === KITCHEN_STATUS_KEY) recheck();
  };
  const timer = setInterval(() => {
    if (typeof document === "undefined" || document.visibilityState !== "hidden") recheck();
  }, KITCHEN_OPEN_POLL_MS);
  window.addEventListener("storage", onStorage);
  window.addEventListener(SETTINGS_CHANGED_EVENT, recheck);
  return () => {
    clearInterval(timer);
    window.removeEventListener("storage", onStorage);
    window.removeEventListener(SETTINGS_CHANGED_EVENT, recheck);
  };
}

export function subscribeKitchenOpen(listener: () => void): () => void {
  listeners.add(listener);
  if (!stopWatcher) stopWatcher = startWatcher();
  return () => {
    listeners.delete(listener);
    if (listeners.size === 0 && stopWatcher) {
      stopWatcher();
      stopWatcher = null;
    }
  };
}

function snapshot(): boolean {
  return stopWatcher ? current : readKitchenOpen();
}

/** Writes the flag to both local forms and tells the page. */
export function writeKitchenOpenLocal(open: boolean): void {
  try {
    localStorage.setItem(KITCHEN_STATUS_KEY, JSON.stringify(open));
  } catch {
    // A full or blocked storage: the settings mirror below still carries it.
  }
  mergeRestaurantSettingsLocal({ kitchenOpen: open });
  announceSettingsChanged();
  recheck();
}

/**
 * Saves the flag to the cloud. When the cloud refuses, the local flag goes
 * back to what it was and the error reaches the caller: otherwise the next
 * settings poll would quietly undo the change staff believe they made.
 */
export async function saveKitchenOpen(tenantId: string, open: boolean): Promise<void> {
  const previous = readKitchenOpen();
  writeKitchenOpenLocal(open);
  try {
    await updateRestaurantSettings(tenantId, { kitchenOpen: open });
  } catch (e) {
    writeKitchenOpenLocal(previous);
    throw e;
  }
}

export interface KitchenOpenState {
  isKitchenOpen: boolean;
  setKitchenOpen: (open: boolean) => Promise<void>;
  toggleKitchenOpen: () => Promise<void>;
}

export function useKitchenOpen(tenantId: string | null | undefined): KitchenOpenState {
  const isKitchenOpen = useSyncExternalStore(subscribeKitchenOpen, snapshot, snapshot);
  const { settings, loading } = useRestaurantSettings(tenantId);
  const cloudValue = loading ? undefined : settings.kitchenOpen;
  // Only a new cloud answer is taken over, never an old one seen again.
  const seenCloud = useRef<boolean | undefined>(undefined);
  useEffect(() => {
    if (typeof cloudValue !== "boolean" || cloudValue === seenCloud.current) return;
    seenCloud.current = cloudValue;
    if (cloudValue !== readKitchenOpen()) writeKitchenOpenLocal(cloudValue);
  }, [cloudValue]);
  const setKitchenOpen = useCallback(
    async (open: boolean) => {
      if (!tenantId) {
        writeKitchenOpenLocal(open);
        return;
      }
      await saveKitchenOpen(tenantId, open);
    },
    [tenantId],
  );
  const toggleKitchenOpen = useCallback(() => setKitchenOpen(!readKitchenOpen()), [setKitchenOpen]);
  return { isKitchenOpen, setKitchenOpen, toggleKitchenOpen };
}
