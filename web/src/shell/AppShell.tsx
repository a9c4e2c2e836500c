// The station shell: the window title from the mode table and the current
// screen. Layouts, navigation and keys are built here.
import { Suspense, useEffect } from "react";
import { moduleIdForScreen, SCREEN_COMPONENTS } from "../boot/screenRegistry";
import { getStationMode } from "../boot/stationState";
import { usePreloadOnSignIn } from "../boot/usePreloadOnSignIn";
import { useStationModeConfig } from "../boot/useStationModeConfig";
import type { StationMode } from "../boot/stationModes";
import { useTranslation } from "../i18n/useTranslation";
import { HardwarePanel } from "../screens/hardware/HardwarePanel";
import { useStaff } from "../staff/staffContext";
import { ErrorBoundary } from "../telemetry/ErrorBoundary";

/** The kitchen, kiosk and customer entries show their own screen whatever the current screen is. */
function dedicatedScreen(mode: StationMode): string | null {
  if (mode === "kitchen") return "kitchen";
  if (mode === "kiosk") return "kiosk";
  if (mode === "customer") return "customer-display";
  return null;
}

function Screen({ screenId }: { screenId: string }) {
  const { t } = useTranslation();
  if (screenId === "hardware") return <HardwarePanel />;
  const id = moduleIdForScreen(screenId);
  if (!id) return null;
  const Component = SCREEN_COMPONENTS[id];
  return (
    <ErrorBoundary key={screenId}>
      <Suspense fallback={<p>{t("shell.loading")}</p>}>
        <Component />
      </Suspense>
    </ErrorBoundary>
  );
}

export function AppShell() {
  const stationMode = getStationMode();
  const config = useStationModeConfig();
  const { currentStaff } = useStaff();
  usePreloadOnSignIn(currentStaff?.id ?? null, config.mode);

  useEffect(() => {
    document.title = config.title;
  }, [config.title]);

  const screenId = dedicatedScreen(config.mode) ?? "pos";
  return (
    <div className="cvl-shell" data-station-mode={stationMode} data-entry-mode={config.mode}>
      <header className="cvl-shell-header">
        <span aria-hidden="true">{config.icon}</span> {config.title}
      </header>
      <main className="cvl-shell-content">
        <Screen screenId={screenId} />
      </main>
    </div>
  );
}
