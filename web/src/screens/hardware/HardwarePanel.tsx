// The hardware screen: printer and drawer status with the station's health,
// station shortcuts, print settings, the cash drawer and the screen keyboard.
import { lazy, Suspense, useState } from "react";
import { useTranslation } from "../../i18n/useTranslation";
import { BackOfficeTabs } from "../../ui/BackOfficeTabs";
import "../../ui/styles/backOffice.css";
import { CashDrawerPanel } from "./CashDrawerPanel";
import { KeyboardTab } from "./KeyboardTab";
import { StationsTab } from "./StationsTab";
import { StatusTab } from "./StatusTab";
import "./hardware.css";

// The print module loads with its tab, not with the shell.
const PrintSettingsPanel = lazy(() =>
  import("../../services/printing/PrintSettingsPanel").then((m) => ({ default: m.PrintSettingsPanel })),
);

const HARDWARE_TABS = ["status", "stations", "print-settings", "cash-drawer", "keyboard"] as const;
export type HardwareTab = (typeof HARDWARE_TABS)[number];

export function HardwareStatusPanel({ initialTab = "status" }: { initialTab?: HardwareTab }) {
  const { t } = useTranslation();
  const [tab, setTab] = useState<HardwareTab>(initialTab);
  return (
    <div className="cvl-bo cvl-hw" data-screen="hardware" data-tab={tab}>
      <h2>{t("nav.hardware")}</h2>
      <BackOfficeTabs
        tabs={HARDWARE_TABS}
        current={tab}
        onChoose={setTab}
        label={(n) => t("hardware.tabs." + n)}
      />
      {tab === "status" ? <StatusTab /> : null}
      {tab === "stations" ? <StationsTab /> : null}
      {tab === "print-settings" ? (
        <Suspense fallback={null}>
          <PrintSettingsPanel />
        </Suspense>
      ) : null}
      {tab === "cash-drawer" ? <CashDrawerPanel /> : null}
      {tab === "keyboard" ? <KeyboardTab /> : null}
    </div>
  );
}

/** The name the shell mounts the screen by. */
export const HardwarePanel = HardwareStatusPanel;
