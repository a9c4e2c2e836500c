// The record the settings screen shows: built once per tenant, saved field by
// field as it is edited, with the mirror and `print_settings` kept beside it.
// Saves go to the cloud one after another, in the order they were made, so the
// cloud ends with the newest value and a failure can be matched to its field.
import { useCallback, useEffect, useRef, useState } from "react";
import { getMonitorCount } from "../../services/customer-screen";
import { readStoredPrintSettings, PRINT_SETTINGS_KEY } from "../../services/printing/printSettings";
import { secretVault } from "../../services/secrets/secretVault";
import {
  isSecretMarker,
  readRestaurantSettingsLocal,
  readSecretsBack,
  saveRestaurantSettingsLocal,
  SECURE_SETTINGS_FIELDS,
  prepareSettingValue,
  useRestaurantSettings,
  useSettingsMutations,
  type CompleteRestaurantSettings,
  type RestaurantSettings,
} from "../../services/settings";
import { AcceptedSettings } from "./acceptedSettings";
import {
  AUTO_PRINT_CHANNELS,
  autoPrintFlags,
  fieldEdit,
  openingRecord,
  printSettingsOf,
} from "./settingsRules";

type Stored = Record<string, unknown>;

function storedPrintSettings(): Stored | undefined {
  try {
    return readStoredPrintSettings();
  } catch {
    // An unreadable `print_settings` is ignored.
    return undefined;
  }
}

/** Merges keys into `print_settings`, over what is there. */
export function mergePrintSettings(partial: Stored): void {
  try {
    localStorage.setItem(PRINT_SETTINGS_KEY, JSON.stringify({ ...storedPrintSettings(), ...partial }));
  } catch {
    // A full storage keeps the previous print settings.
  }
}

/** Secrets an earlier version left in the mirror in plain form. */
function plainMirrorSecrets(mirror: Partial<RestaurantSettings> | null): Record<string, string> {
  const out: Record<string, string> = {};
  if (!mirror) return out;
  for (const field of SECURE_SETTINGS_FIELDS) {
    const value = mirror[field];
    if (typeof value === "string" && !isSecretMarker(value)) out[field] = value;
  }
  return out;
}

function messageOf(e: unknown): string {
  return e instanceof Error ? e.message : "";
}

export interface SettingsRecord {
  record: CompleteRestaurantSettings | null;
  /** Saves one edited field (and the fields that follow it). */
  saveField: (key: string, value: unknown) => Promise<boolean>;
  /** Saves several fields at once; a failure names "settings". */
  saveFields: (partial: Stored) => Promise<boolean>;
  /** The Save button: the whole record, secrets in their real form. */
  saveAll: () => Promise<boolean>;
  monitorCount: number | null;
}

export interface SaveTexts {
  fieldFailed: (key: string) => string;
  /** Said after a failed save put a field back to the value the cloud holds. */
  restored: (key: string) => string;
  saved: string;
  allFailed: string;
}

export function useSettingsRecord(
  tenantId: string | null | undefined,
  notify: (message: string, type?: "success" | "error" | "info" | "warning") => void,
  texts: SaveTexts,
): SettingsRecord {
  const tenant = tenantId ?? "";
  const loader = useRestaurantSettings(tenantId);
  const { updateSettings } = useSettingsMutations(tenant);
  // The mirror as it was before the loader's first poll rewrites it masked.
  const [initialMirror] = useState(() => readRestaurantSettingsLocal());
  const [record, setRecordState] = useState<CompleteRestaurantSettings | null>(null);
  const [monitorCount, setMonitorCount] = useState<number | null>(null);
  const current = useRef<CompleteRestaurantSettings | null>(null);
  const builtFor = useRef<string | null>(null);
  const accepted = useRef<AcceptedSettings | null>(null);
  const queue = useRef<Promise<unknown>>(Promise.resolve());
  const textsRef = useRef(texts);
  useEffect(() => {
    textsRef.current = texts;
  });

  const setRecord = useCallback((next: CompleteRestaurantSettings | null) => {
    current.current = next;
    setRecordState(next);
  }, []);

  useEffect(() => {
    if (loader.loading || builtFor.current === tenant) return;
    builtFor.current = tenant;
    const mirror = readRestaurantSettingsLocal() ?? initialMirror;
    const printSettings = storedPrintSettings();
    const opened = openingRecord(loader.settings, mirror, printSettings);
    accepted.current = new AcceptedSettings(opened);
    setRecord(opened);
    saveRestaurantSettingsLocal(opened);
    mergePrintSettings(autoPrintFlags(loader.settings as unknown as Stored, printSettings));
    const plain = plainMirrorSecrets(initialMirror);
    const migrated =
      Object.keys(plain).length > 0 ? secretVault.migratePlaintextKeys(plain) : Promise.resolve();
    void migrated
      .catch(() => undefined)
      .then(() => readSecretsBack(opened))
      .then((filled) => {
        // Shown only. Edits made meanwhile (the quiet location save, say) win:
        // only fields still as they were opened take the vault's value.
        const shown = current.current;
        if (builtFor.current !== tenant || !shown) return;
        const before = opened as unknown as Stored;
        const after = filled as unknown as Stored;
        const now = shown as unknown as Stored;
        const changed = Object.keys(after).filter(
          (key) => JSON.stringify(after[key]) !== JSON.stringify(before[key]) && now[key] === before[key],
        );
        if (changed.length === 0) return;
        const next: Stored = { ...now };
        for (const key of changed) next[key] = after[key];
        accepted.current?.seed(Object.fromEntries(changed.map((key) => [key, after[key]])));
        setRecord(next as unknown as CompleteRestaurantSettings);
      })
      .catch(() => undefined);
  }, [loader.loading, loader.settings, tenant, initialMirror, setRecord]);

  useEffect(() => {
    let live = true;
    void getMonitorCount().then((count) => {
      if (live) setMonitorCount(count);
    });
    return () => {
      live = false;
    };
  }, []);

  const send = useCallback(
    (edit: Stored, failure: string, printKey?: string): Promise<boolean> => {
      const shown = current.current;
      const tracker = accepted.current;
      if (!shown || !tracker) return Promise.resolve(false);
      setRecord({ ...shown, ...edit } as CompleteRestaurantSettings);
      const ticket = tracker.begin(edit);
      const run = async (): Promise<boolean> => {
        try {
          const partial: Stored = {};
          for (const [key, value] of Object.entries(edit))
            partial[key] = await prepareSettingValue(key, value);
          await updateSettings(partial as Partial<RestaurantSettings>);
          tracker.accept(ticket, edit);
          // The mirror holds what the cloud has, not edits still on their way.
          saveRestaurantSettingsLocal(tracker.record() as unknown as CompleteRestaurantSettings);
          for (const [key, value] of Object.entries(edit)) {
            const print = printSettingsOf(printKey ?? key, value);
            if (print) mergePrintSettings(print);
          }
          return true;
        } catch (e) {
          const restore = tracker.reject(ticket, edit);
          const keys = Object.keys(restore);
          const now = current.current;
          if (keys.length > 0 && now && accepted.current === tracker) {
            setRecord({ ...now, ...restore } as CompleteRestaurantSettings);
          }
          const cause = messageOf(e);
          notify(
            keys.length > 0
              ? [cause, textsRef.current.restored(keys[0])].filter(Boolean).join(" ")
              : cause || failure,
            "error",
          );
          return false;
        }
      };
      const result = queue.current.then(run, run);
      queue.current = result;
      return result;
    },
    [notify, setRecord, updateSettings],
  );

  const saveField = useCallback(
    (key: string, value: unknown) => {
      const shown = current.current;
      if (!shown) return Promise.resolve(false);
      return send(fieldEdit(shown, key, value), textsRef.current.fieldFailed(key));
    },
    [send],
  );

  const saveFields = useCallback(
    (partial: Stored) => send(partial, textsRef.current.fieldFailed("settings")),
    [send],
  );

  const saveAll = useCallback(async () => {
    const shown = current.current;
    if (!shown) return false;
    try {
      await updateSettings(shown);
      accepted.current?.acceptAll(shown);
      saveRestaurantSettingsLocal(shown);
      const flags: Stored = {};
      for (const key of AUTO_PRINT_CHANNELS) flags[key] = shown[key] !== false;
      mergePrintSettings(flags);
      notify(textsRef.current.saved, "success");
      return true;
    } catch {
      notify(textsRef.current.allFailed, "error");
      return false;
    }
  }, [notify, updateSettings]);

  return { record, saveField, saveFields, saveAll, monitorCount };
}
