// The station shell: which layout the station shows, the current screen and
// the switches between screens, the sign-in gate, keys and full screen,
// notifications, and the start-up duties of the station.
import { useCallback, useEffect, useMemo, useState } from "react";
import { screenAfterSignIn } from "../boot/screenAfterSignIn";
import { getStationMode } from "../lib/stationMode";
import { usePreloadOnSignIn } from "../boot/usePreloadOnSignIn";
import { useStationModeConfig } from "../boot/useStationModeConfig";
import { installErrorReporting } from "../services/telemetry/errorReporting";
import { timeNavigation } from "../lib/performanceSampler";
import { useTranslation } from "../i18n/useTranslation";
import { ToastStack } from "../services/notify/ToastStack";
import { useNotifications } from "../services/notify/useNotifications";
import { useSyncGivenUpNotices } from "./useSyncGivenUpNotices";
import { OfflineIndicator, OfflineProvider } from "../services/offline/OfflineProvider";
import { printerRouting } from "../services/printing/printerRouting";
import { getAvailablePanels, shellAccessGranted, type StaffRecord } from "../services/staff/accessRules";
import { useStaff } from "../services/staff/staffContext";
import { useOptionalTenant } from "../services/tenant/tenantContext";
import { useCommunicationService } from "../services/telephony/useCommunication";
import { startLazily } from "./lazyStart";
import { LoadingView, BackgroundModule, ScreenView } from "./ScreenView";
import { SignInGate } from "./SignInGate";
import { StandardLayout } from "./StandardLayout";
import { chooseLayout, isCounterScreen, navigationRefusal, shellFlags } from "./shellRules";
import type { ShellState } from "./shellState";
import { readAppVersion, PAGE_VERSION, scheduleStationShortcuts, startQueueDrains } from "./startupDuties";
import { stationPackageId } from "./stationPackage";
import { useFullscreenAndKeys } from "./useShellKeys";
import "./shell.css";

const INITIAL_COUNTERS: ReadonlySet<string> = new Set(["pos"]);

const TIMED_SCREENS = ["pos", "tables", "all-orders"];

export function AppShell() {
  const { t } = useTranslation();
  const config = useStationModeConfig();
  const { currentStaff, login, logout: endSession } = useStaff();
  const tenant = useOptionalTenant();
  const notifications = useNotifications();
  const { notify } = notifications;
  useSyncGivenUpNotices(notify, t);
  const [currentScreen, setCurrentScreen] = useState("pos");
  const [mountedCounters, setMountedCounters] = useState<ReadonlySet<string>>(INITIAL_COUNTERS);
  const [sidebarOpen, setSidebarOpen] = useState(true);
  const [version, setVersion] = useState("1.0.0");
  const [loginOpen, setLoginOpen] = useState(false);
  const {
    isFullscreen,
    settled: windowSettled,
    toggleFullscreen,
  } = useFullscreenAndKeys(currentStaff !== null);
  usePreloadOnSignIn(currentStaff?.id ?? null, config.mode);

  useEffect(() => {
    document.title = config.title;
  }, [config.title]);

  // Start-up duties: the queue drains, the version and the station shortcuts.
  useEffect(() => {
    const stopDrains = startQueueDrains();
    const cancelShortcuts = scheduleStationShortcuts();
    let active = true;
    readAppVersion().then(
      (v) => active && setVersion(v),
      () => active && setVersion(PAGE_VERSION),
    );
    return () => {
      active = false;
      stopDrains();
      cancelShortcuts();
    };
  }, []);

  // The print routing rules load once a staff member is signed in with a loaded tenant.
  const routingKey = currentStaff && tenant?.currentTenant ? currentStaff.id + "|" + tenant.tenantId : "";
  useEffect(() => {
    if (routingKey) printerRouting.load();
  }, [routingKey]);

  useEffect(() => installErrorReporting(), []);

  // Usage events and monitoring for a signed-in staff member with a loaded tenant.
  const sessionTenantId = currentStaff ? (tenant?.currentTenant?.id ?? null) : null;
  useEffect(() => {
    if (!sessionTenantId) return;
    return startLazily(() =>
      import("../services/telemetry/sessionTelemetry").then(
        (m) => () => m.startSessionTelemetry(sessionTenantId),
      ),
    );
  }, [sessionTenantId]);

  // Fleet reporting runs while the shell's entry is admin.
  useEffect(() => {
    if (config.mode !== "admin") return;
    return startLazily(() => import("../services/fleet/fleetTelemetry").then((m) => m.startFleetTelemetry));
  }, [config.mode]);

  // Adjusted while rendering when their inputs change (no extra effect pass).
  const role = currentStaff?.role;
  const sidebarKey = (role ?? "") + "|" + config.mode;
  const [seenSidebarKey, setSeenSidebarKey] = useState("");
  if (seenSidebarKey !== sidebarKey) {
    // The sidebar starts open for a Manager outside the kitchen and customer entries.
    setSeenSidebarKey(sidebarKey);
    setSidebarOpen(role === "Manager" && config.mode !== "kitchen" && config.mode !== "customer");
  }

  // The screen after sign-in, when the staff member, the role or the number of
  // their screens changes: only a screen the shell's access rule grants.
  const availableCount = getAvailablePanels(currentStaff).length;
  const ruleKey = currentStaff
    ? [currentStaff.id, currentStaff.role, availableCount, config.mode].join("|")
    : "";
  const [seenRuleKey, setSeenRuleKey] = useState("");
  if (seenRuleKey !== ruleKey) {
    setSeenRuleKey(ruleKey);
    if (currentStaff) {
      setCurrentScreen(
        screenAfterSignIn({
          role: currentStaff.role,
          entry: config.mode,
          current: currentScreen,
          available: getAvailablePanels(currentStaff),
          accessGranted: (id) => shellAccessGranted(currentStaff, id),
        }),
      );
    }
  }

  // Counter screens stay mounted once visited.
  if (currentStaff && isCounterScreen(currentScreen) && !mountedCounters.has(currentScreen)) {
    setMountedCounters(new Set([...mountedCounters, currentScreen]));
  }

  const navigate = useCallback(
    (screenId: string) => {
      const refusal = navigationRefusal({
        staff: currentStaff,
        config,
        screenId,
        managerPackage: stationPackageId() === "manager",
      });
      if (refusal) {
        notify(t(refusal), "warning");
        return;
      }
      if (TIMED_SCREENS.includes(screenId)) timeNavigation();
      setCurrentScreen(screenId);
    },
    [currentStaff, config, notify, t],
  );

  const logout = useCallback(() => {
    endSession();
    setMountedCounters(INITIAL_COUNTERS);
    setLoginOpen(false);
  }, [endSession]);

  const onLoggedIn = useCallback(
    (staff: StaffRecord) => {
      // `login` announces the sign-in (one auth change, one heartbeat).
      login(staff);
      setLoginOpen(false);
    },
    [login],
  );

  const flags = shellFlags(config.mode, role, currentScreen);
  // Caller ID runs on an admin station while someone is signed in and the station is not locked.
  useCommunicationService(
    config.mode === "admin" && currentStaff !== null && !flags.stationLocked,
    tenant?.tenantId ?? null,
    notify,
  );
  const layout = tenant
    ? chooseLayout({
        tenantLoading: tenant.loading,
        signedIn: currentStaff !== null,
        hasTenant: tenant.currentTenant !== null,
        flags,
      })
    : null;

  const shell = useMemo<ShellState | null>(
    () =>
      currentStaff && tenant
        ? {
            config,
            staff: currentStaff,
            tenant,
            flags,
            currentScreen,
            mountedCounters,
            navigate,
            logout,
            notifications,
            isFullscreen,
            toggleFullscreen,
            version,
            sidebarOpen,
            setSidebarOpen,
          }
        : null,
    // `flags` follows from the values listed.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [
      config,
      currentStaff,
      tenant,
      currentScreen,
      mountedCounters,
      navigate,
      logout,
      notifications,
      isFullscreen,
      toggleFullscreen,
      version,
      sidebarOpen,
    ],
  );

  let body;
  if (layout === null) {
    body = <LoadingView />;
  } else if (layout === "loading") {
    body = <LoadingView text={t("shell.loadingRestaurant")} />;
  } else if (layout === "sign-in" || !shell) {
    body = (
      <SignInGate
        config={config}
        dialogOpen={loginOpen}
        setDialogOpen={setLoginOpen}
        onLoggedIn={onLoggedIn}
        isFullscreen={isFullscreen}
        toggleFullscreen={toggleFullscreen}
      />
    );
  } else {
    body = <OfflineProvider>{signedInLayout(layout, shell)}</OfflineProvider>;
  }

  return (
    <div
      className="cvl-shell"
      data-station-mode={getStationMode()}
      data-entry-mode={config.mode}
      data-layout={layout ?? "loading"}
      data-screen={shell ? currentScreen : undefined}
      data-fullscreen={windowSettled ? String(isFullscreen) : undefined}
    >
      {body}
    </div>
  );
}

function signedInLayout(layout: string, shell: ShellState) {
  switch (layout) {
    case "kiosk":
      return (
        <div className="cvl-fullwindow">
          <ScreenView screenId="kiosk" props={{ standalone: true }} />
          <BackgroundModule id="auto-print" />
        </div>
      );
    case "kitchen":
      return <KitchenLayout shell={shell} />;
    case "customer":
      return (
        <div className="cvl-fullwindow">
          <ScreenView screenId="customer-display" props={{ standalone: true }} />
        </div>
      );
    case "standard":
      return <StandardLayout shell={shell} />;
    default:
      return <OfflineIndicator />;
  }
}

function KitchenLayout({ shell }: { shell: ShellState }) {
  const { t } = useTranslation();
  return (
    <div className="cvl-kitchen">
      <header className="cvl-kitchen-bar">
        <span className="cvl-kitchen-title">
          <span aria-hidden="true">{shell.config.icon}</span> {shell.config.title}
        </span>
        <span className="cvl-kitchen-staff">{shell.staff.name}</span>
        <OfflineIndicator />
        <button type="button" className="cvl-button cvl-button--dark" onClick={shell.logout}>
          {t("shell.logout")}
        </button>
      </header>
      <main className="cvl-kitchen-content">
        <ScreenView screenId="kitchen" props={{ onNotification: shell.notifications.notify }} />
      </main>
      <BackgroundModule id="auto-print" />
      <ToastStack toasts={shell.notifications.toasts} onClose={shell.notifications.closeToast} />
    </div>
  );
}
