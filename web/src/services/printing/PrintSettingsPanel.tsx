// The print settings of this station: printers for receipts and the kitchen,
// the automatic-printing switches, paper and font sizes. Printers stay with
// the station; the switches and font sizes are shared with the restaurant.
import { useCallback, useEffect, useState } from "react";
import { useTranslation } from "../../i18n/useTranslation";
import { useOptionalTenant } from "../tenant/tenantContext";
import { isInsideHost } from "../../clients/host/bridge";
import {
  listWindowsPrinters,
  printTestPage,
  scanEscposNetworkPrinters,
  type HostRecord,
} from "../../clients/host/commands";
import { printerEntries, type PrinterEntry } from "./printerList";
import {
  mergeSharedIntoStation,
  panelSettings,
  readStoredPrintSettings,
  sharedPart,
  storeStationPrintSettings,
  type StoredPrintSettings,
} from "./printSettings";
import {
  mergeRestaurantSettingsLocal,
  readRestaurantSettings,
  saveRestaurantSettings,
} from "./restaurantSettingsLink";
import "./printing.css";

export const TEST_OUTCOME_MS = 5000;

type Role = "receipt" | "kitchen";
type Switch =
  | "autoPrintKiosk"
  | "autoPrintPOS"
  | "autoPrintMobile"
  | "autoPrintOnline"
  | "autoPrintKitchenOrders"
  | "posPrintKitchenTicket";
const SWITCHES: Switch[] = [
  "autoPrintPOS",
  "autoPrintKiosk",
  "autoPrintMobile",
  "autoPrintOnline",
  "autoPrintKitchenOrders",
  "posPrintKitchenTicket",
];
const RESTAURANT_KEYS = [
  "autoPrintKiosk",
  "autoPrintPOS",
  "autoPrintMobile",
  "autoPrintOnline",
  "receiptTitleFontScale",
  "receiptBodyFontScale",
] as const;

function restaurantPart(settings: StoredPrintSettings): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  for (const key of RESTAURANT_KEYS) out[key] = settings[key];
  return out;
}

function loadSettings(): StoredPrintSettings {
  let stored: unknown;
  try {
    stored = readStoredPrintSettings();
  } catch {
    stored = undefined;
  }
  return panelSettings(stored, readRestaurantSettings());
}

function messageOf(e: unknown): string {
  return e instanceof Error ? e.message : String(e);
}

interface Outcome {
  ok: boolean;
  text: string;
}

export function PrintSettingsPanel() {
  const { t } = useTranslation();
  const tenantId = useOptionalTenant()?.tenantId ?? "";
  const inHost = isInsideHost();
  // The restaurant's shared settings are merged in when the panel opens.
  const [settings, setSettings] = useState<StoredPrintSettings>(() => {
    mergeSharedIntoStation(readRestaurantSettings().printSettings);
    return loadSettings();
  });
  const [system, setSystem] = useState<HostRecord[]>([]);
  const [scanned, setScanned] = useState<HostRecord[]>([]);
  const [listError, setListError] = useState<string | null>(null);
  const [scanning, setScanning] = useState(false);
  const [scanMessage, setScanMessage] = useState<string | null>(null);
  const [tests, setTests] = useState<Partial<Record<Role, Outcome>>>({});
  const [saving, setSaving] = useState(false);
  const [saveOutcome, setSaveOutcome] = useState<Outcome | null>(null);

  const refresh = useCallback(() => {
    if (!inHost) return;
    listWindowsPrinters().then(
      (list) => {
        setListError(null);
        setSystem(Array.isArray(list) ? list : []);
      },
      (e: unknown) => setListError(messageOf(e)),
    );
  }, [inHost]);
  useEffect(refresh, [refresh]);

  const entries = printerEntries(system, scanned);

  const change = (patch: Partial<StoredPrintSettings>) => {
    const next = { ...settings, ...patch };
    setSettings(next);
    setSaveOutcome(null);
    storeStationPrintSettings(next);
    mergeRestaurantSettingsLocal(restaurantPart(next));
  };

  const choose = (role: Role, id: string) => {
    const entry = entries.find((e) => e.id === id);
    if (role === "receipt") {
      change(
        entry
          ? { receiptPrinter: id, receiptPrinterPort: entry.port, receiptPrinterName: entry.name }
          : { receiptPrinter: "default", receiptPrinterName: "" },
      );
    } else {
      change(
        entry
          ? { kitchenPrinter: id, kitchenPrinterPort: entry.port, kitchenPrinterName: entry.name }
          : { kitchenPrinter: "default", kitchenPrinterName: "" },
      );
    }
  };

  const scan = () => {
    setScanning(true);
    setScanMessage(null);
    scanEscposNetworkPrinters().then(
      (found) => {
        const list = Array.isArray(found) ? found : [];
        setScanned(list);
        if (list.length === 0) setScanMessage(t("hardware.networkScanEmpty"));
        setScanning(false);
      },
      (e: unknown) => {
        setScanMessage(t("printing.scanFailed", { message: messageOf(e) }));
        setScanning(false);
      },
    );
  };

  const test = (role: Role) => {
    const port =
      (role === "receipt" ? settings.receiptPrinterPort : settings.kitchenPrinterPort).trim() || "USB001";
    const show = (outcome: Outcome) => {
      setTests((all) => ({ ...all, [role]: outcome }));
      setTimeout(
        () => setTests((all) => (all[role] === outcome ? { ...all, [role]: undefined } : all)),
        TEST_OUTCOME_MS,
      );
    };
    printTestPage({ printerPort: port }).then(
      () => show({ ok: true, text: t("printing.testSent", { port }) }),
      (e: unknown) => show({ ok: false, text: t("printing.testFailed", { message: messageOf(e) }) }),
    );
  };

  const save = async () => {
    storeStationPrintSettings(settings);
    setSaving(true);
    try {
      if (tenantId)
        await saveRestaurantSettings(tenantId, {
          ...restaurantPart(settings),
          printSettings: sharedPart(settings),
        });
      setSaveOutcome({ ok: true, text: t("printing.saved") });
    } catch (e) {
      setSaveOutcome({ ok: false, text: t("printing.savedLocally", { message: messageOf(e) }) });
    } finally {
      setSaving(false);
    }
  };

  const label = (entry: PrinterEntry) => {
    const kind = ["usb", "network", "bluetooth", "serial"].includes(entry.connection)
      ? " [" + t("printing.connection." + entry.connection) + "]"
      : "";
    return entry.name + kind + " — " + entry.port;
  };

  // A typed port that belongs to a listed printer shows that printer.
  const shownEntry = (chosen: string, port: string) =>
    entries.find((e) => e.id === chosen)?.id ??
    entries.find((e) => e.port.toLowerCase() === port.trim().toLowerCase())?.id ??
    "default";

  const printerField = (role: Role) => {
    const chosen = role === "receipt" ? settings.receiptPrinter : settings.kitchenPrinter;
    const port = role === "receipt" ? settings.receiptPrinterPort : settings.kitchenPrinterPort;
    const outcome = tests[role];
    return (
      <div className="cvl-print-printer" data-role={role}>
        <h3>{t(role === "receipt" ? "printing.receiptPrinter" : "printing.kitchenPrinter")}</h3>
        <label className="cvl-field">
          {t("printing.choosePrinter")}
          <select value={shownEntry(chosen, port)} onChange={(e) => choose(role, e.target.value)}>
            <option value="default">{t("printing.typedPort")}</option>
            {entries.map((entry) => (
              <option key={entry.id} value={entry.id}>
                {label(entry)}
              </option>
            ))}
          </select>
        </label>
        <label className="cvl-field">
          {t("printing.port")}
          <input
            value={port}
            placeholder={role === "kitchen" ? "192.168.1.50:9100" : "USB001"}
            onChange={(e) =>
              change(
                role === "receipt"
                  ? { receiptPrinterPort: e.target.value, receiptPrinter: "default" }
                  : { kitchenPrinterPort: e.target.value, kitchenPrinter: "default" },
              )
            }
          />
        </label>
        <div className="cvl-print-row">
          <button
            type="button"
            className="cvl-button cvl-button--ghost"
            onClick={() => test(role)}
            disabled={!inHost}
          >
            {t("printing.testPrint")}
          </button>
          {outcome && (
            <span role="status" className={outcome.ok ? "cvl-print-ok" : "cvl-print-error"}>
              {outcome.text}
            </span>
          )}
        </div>
      </div>
    );
  };

  return (
    <section className="cvl-print-settings" aria-labelledby="cvl-print-title">
      <header className="cvl-print-header">
        <h2 id="cvl-print-title">{t("printing.title")}</h2>
        <button
          type="button"
          className="cvl-button cvl-button--primary"
          onClick={() => void save()}
          disabled={saving}
        >
          {saving ? t("printing.saving") : t("printing.save")}
        </button>
      </header>
      {saveOutcome && (
        <p role="status" className={saveOutcome.ok ? "cvl-print-ok" : "cvl-print-error"}>
          {saveOutcome.text}
        </p>
      )}
      {!inHost && <p className="cvl-print-note">{t("printing.hostOnly")}</p>}

      <div className="cvl-print-card">
        <div className="cvl-print-header">
          <h3>{t("printing.printers")}</h3>
          <div className="cvl-print-row">
            <button
              type="button"
              className="cvl-button cvl-button--ghost"
              onClick={refresh}
              disabled={!inHost}
            >
              {t("printing.refresh")}
            </button>
            <button
              type="button"
              className="cvl-button cvl-button--ghost"
              onClick={scan}
              disabled={!inHost || scanning}
            >
              {scanning ? t("printing.scanning") : t("printing.scan")}
            </button>
          </div>
        </div>
        {listError && <p className="cvl-print-error">{t("printing.listFailed", { message: listError })}</p>}
        {inHost && !listError && entries.length === 0 && (
          <p className="cvl-print-note">{t("printing.noPrinters")}</p>
        )}
        {scanMessage && <p className="cvl-print-note">{scanMessage}</p>}
        <div className="cvl-print-grid">
          {printerField("receipt")}
          {printerField("kitchen")}
        </div>
      </div>

      <div className="cvl-print-card">
        <h3>{t("printing.automatic")}</h3>
        <div className="cvl-print-switches">
          {SWITCHES.map((key) => (
            <label key={key} className="cvl-print-switch">
              <input
                type="checkbox"
                checked={settings[key]}
                onChange={(e) => change({ [key]: e.target.checked })}
              />
              <span>{t("printing.switch." + key)}</span>
            </label>
          ))}
        </div>
      </div>

      <div className="cvl-print-card">
        <h3>{t("printing.receipt")}</h3>
        <div className="cvl-print-grid">
          <label className="cvl-field">
            {t("printing.paperSize")}
            <select value={settings.paperSize} onChange={(e) => change({ paperSize: e.target.value })}>
              <option value="80mm">80 mm</option>
              <option value="58mm">58 mm</option>
            </select>
          </label>
          <label className="cvl-field">
            {t("printing.copies")}
            <input
              type="number"
              min={1}
              max={5}
              value={settings.copies}
              onChange={(e) =>
                change({ copies: Math.min(5, Math.max(1, Math.round(Number(e.target.value) || 1))) })
              }
            />
          </label>
          {(["receiptTitleFontScale", "receiptBodyFontScale"] as const).map((key) => (
            <label key={key} className="cvl-field">
              {t(key === "receiptTitleFontScale" ? "printing.titleSize" : "printing.bodySize")}
              <select value={settings[key]} onChange={(e) => change({ [key]: Number(e.target.value) })}>
                {[1, 2, 3].map((n) => (
                  <option key={n} value={n}>
                    {t("printing.size" + n)}
                  </option>
                ))}
              </select>
            </label>
          ))}
        </div>
      </div>
    </section>
  );
}
