// Nobody signed in: a card naming the station, with the sign-in dialog that
// opens by itself 500 ms after the gate is shown, and again from the button.
import { Suspense, useEffect } from "react";
import type { StationModeConfig } from "../boot/stationModes";
import { SCREEN_COMPONENTS } from "../boot/screenRegistry";
import { useTranslation } from "../i18n/useTranslation";
import type { StaffRecord } from "../services/staff/accessRules";
import { ErrorBoundary } from "../services/telemetry/ErrorBoundary";
import { FullscreenButton } from "./FullscreenButton";
import { isStationLocked } from "./shellRules";
import { isStationInstall, productName } from "./stationPackage";

export const SIGN_IN_DIALOG_DELAY_MS = 500;

const HINT_KEYS: Record<string, string> = {
  pos: "shell.hintPos",
  kitchen: "shell.hintKitchen",
  kiosk: "shell.hintKiosk",
  customer: "shell.hintCustomer",
};

const SignInDialog = SCREEN_COMPONENTS["sign-in"];

export function SignInGate({
  config,
  dialogOpen,
  setDialogOpen,
  onLoggedIn,
  isFullscreen,
  toggleFullscreen,
}: {
  config: StationModeConfig;
  dialogOpen: boolean;
  setDialogOpen(open: boolean): void;
  onLoggedIn(staff: StaffRecord): void;
  isFullscreen: boolean;
  toggleFullscreen(): void;
}) {
  const { t } = useTranslation();

  useEffect(() => {
    const timer = setTimeout(() => setDialogOpen(true), SIGN_IN_DIALOG_DELAY_MS);
    return () => clearTimeout(timer);
  }, [setDialogOpen]);

  return (
    <div className="cvl-gate">
      <div className="cvl-gate-corner">
        <FullscreenButton isFullscreen={isFullscreen} onToggle={toggleFullscreen} />
      </div>
      <section className="cvl-gate-card" aria-labelledby="cvl-gate-title">
        <div className="cvl-gate-icon" aria-hidden="true">
          {config.icon}
        </div>
        <p className="cvl-gate-eyebrow">
          {isStationLocked(config.mode) ? t("shell.stationShortcuts") : productName()}
        </p>
        <h1 id="cvl-gate-title">{config.title}</h1>
        <h2 className="cvl-gate-login">{t("auth.loginTitle")}</h2>
        <p className="cvl-gate-hint">{t(HINT_KEYS[config.mode] ?? "shell.hintDefault")}</p>
        {isStationInstall() && <p className="cvl-gate-note">{t("shell.stationInstallNote")}</p>}
        <button
          type="button"
          className="cvl-button cvl-button--primary cvl-gate-button"
          onClick={() => setDialogOpen(true)}
        >
          {t("auth.loginTitle")}
        </button>
      </section>
      {dialogOpen && (
        <ErrorBoundary>
          <Suspense fallback={null}>
            <SignInDialog onClose={() => setDialogOpen(false)} onLoggedIn={onLoggedIn} />
          </Suspense>
        </ErrorBoundary>
      )}
    </div>
  );
}
