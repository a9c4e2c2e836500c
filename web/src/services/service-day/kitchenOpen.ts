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
import { BackendError } from "../../clients/cloud/backendRequest";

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

/** A flag set while the cloud was away, until the cloud has it: {tenantId, open}. */
export const KITCHEN_OPEN_UNSAVED_KEY = "cvl_kitchen_open_unsaved";

function readUnsaved(): { tenantId: string; open: boolean } | null {
  try {
    const value: unknown = JSON.parse(localStorage.getItem(KITCHEN_OPEN_UNSAVED_KEY) ?? "null");
    const v = value as { tenantId?: unknown; open?: unknown } | null;
    return v && typeof v.tenantId === "string" && typeof v.open === "boolean"
      ? { tenantId: v.tenantId, open: v.open }
      : null;
  } catch {
    return null;
  }
}

function writeUnsaved(value: { tenantId: string; open: boolean } | null): void {
  try {
    if (value) localStorage.setItem(KITCHEN_OPEN_UNSAVED_KEY, JSON.stringify(value));
    else localStorage.removeItem(KITCHEN_OPEN_UNSAVED_KEY);
  } catch {
    // Without storage the flag is saved as long as this page runs.
  }
}

/** The cloud answered and said no (a 4xx other than a time-out or a rate limit); anything else is the cloud away. */
function refusedByCloud(e: unknown): boolean {
  const status = e instanceof BackendError ? e.status : undefined;
  return status !== undefined && status >= 400 && status < 500 && status !== 408 && status !== 429;
}

/** Pauses between the tries of a flag the cloud did not take yet. */
export const KITCHEN_SAVE_RETRY_MS = [2000, 5000, 15000, 30000];
let saving = 0;

async function saveUntilAnswered(tenantId: string, open: boolean, mine: number): Promise<void> {
  for (let attempt = 0; mine === saving; attempt++) {
    await new Promise((done) =>
      setTimeout(done, KITCHEN_SAVE_RETRY_MS[Math.min(attempt, KITCHEN_SAVE_RETRY_MS.length - 1)]),
    );
    if (mine !== saving) return;
    try {
      await updateRestaurantSettings(tenantId, { kitchenOpen: open });
    } catch (e) {
      if (!refusedByCloud(e)) continue;
    }
    if (mine === saving) writeUnsaved(null);
    return;
  }
}

/**
 * Saves the flag to the cloud. While the cloud is away or does not answer,
 * the flag holds on the screen and is saved once the cloud answers; only a
 * cloud that answers with a refusal puts it back and reports the error, as
 * the next settings poll would otherwise quietly undo what staff believe they set.
 */
export async function saveKitchenOpen(tenantId: string, open: boolean): Promise<void> {
  const previous = readKitchenOpen();
  writeKitchenOpenLocal(open);
  const mine = ++saving;
  writeUnsaved({ tenantId, open });
  try {
    await updateRestaurantSettings(tenantId, { kitchenOpen: open });
  } catch (e) {
    if (!refusedByCloud(e)) {
      void saveUntilAnswered(tenantId, open, mine);
      return;
    }
    if (mine === saving) {
      writeUnsaved(null);
      writeKitchenOpenLocal(previous);
    }
    throw e;
  }
  if (mine === saving) writeUnsaved(null);
}

/** A flag left unsaved by a page closed during an outage is saved when the kitchen screen opens again. */
function resumeUnsaved(tenantId: string): void {
  const unsaved = readUnsaved();
  if (!unsaved || unsaved.tenantId !== tenantId || saving > 0) return;
  void saveUntilAnswered(tenantId, unsaved.open, ++saving);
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
    if (tenantId) resumeUnsaved(tenantId);
  }, [tenantId]);
  useEffect(() => {
    if (typeof cloudValue !== "boolean" || cloudValue === seenCloud.current) return;
    // The cloud's value is older than a flag set here that it has not taken yet.
    if (readUnsaved()?.tenantId === tenantId) return;
    seenCloud.current = cloudValue;
    if (cloudValue !== readKitchenOpen()) writeKitchenOpenLocal(cloudValue);
  }, [cloudValue, tenantId]);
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
