// The standard layout: offline indicator, sidebar for a Manager, the header
// (compact or full), the content, and the overlays each in its own boundary.
import { lazy, Suspense, useReducer, type ReactNode } from "react";
import { PanelHelpStrip } from "../services/help/PanelHelpStrip";
import { useHelpOverlays } from "./ShellHelp";
import { MessageText, ToastStack } from "../services/notify/ToastStack";
import { OfflineIndicator } from "../services/offline/OfflineProvider";
import { ErrorBoundary } from "../services/telemetry/ErrorBoundary";
import { callEventHub } from "../services/telephony/callEventHub";
import { CommunicationRecovered } from "../services/telephony/CommunicationRecovered";
import { CallerPopupHost } from "../services/telephony/CallerPopupHost";
import { FullscreenButton } from "./FullscreenButton";
import { isHeadOfficeView } from "./headOffice";
import { BackgroundModule, LoadingView } from "./ScreenView";
import { Sidebar } from "./Sidebar";
import { CompactToolbar, FullHeader } from "./ShellHeader";
import { ShellContent } from "./ShellContent";
import { POS_DRAWS_TOOLBAR } from "./shellRules";
import type { ShellState } from "./shellState";
import { UpdateNotificationSlot } from "./UpdateNotificationSlot";

// Only a head office's own tenant shows it; its code loads when it does.
const HeadOfficeView = lazy(() => import("./HeadOfficeView").then((m) => ({ default: m.HeadOfficeView })));

function Overlay({ children }: { children: ReactNode }) {
  return <ErrorBoundary fallback={null}>{children}</ErrorBoundary>;
}

export function NotificationList({ shell }: { shell: ShellState }) {
  const list = shell.notifications.notifications;
  if (list.length === 0) return null;
  return (
    <ul className="cvl-notification-list" aria-label="notifications">
      {list.map((entry) => (
        <li key={entry.id} className={"cvl-notification cvl-notification--" + entry.type}>
          <MessageText message={entry.message} />
        </li>
      ))}
    </ul>
  );
}

const NO_HELP_SCREENS = ["customer-display", "kiosk"];

export function StandardLayout({ shell }: { shell: ShellState }) {
  const { staff, config, flags } = shell;
  // The operate flag lives in storage; setting it re-renders the layout.
  const [, operateChanged] = useReducer((n: number) => n + 1, 0);
  const headOfficeView = isHeadOfficeView(shell.tenant);
  const withSidebar = staff.role === "Manager" && !flags.stationLocked && !headOfficeView;
  const posDrawsToolbar = POS_DRAWS_TOOLBAR && shell.currentScreen === "pos";
  const entry = config.mode;
  const help = useHelpOverlays(shell, headOfficeView);
  const showHelp = !flags.compactToolbar && !NO_HELP_SCREENS.includes(shell.currentScreen);

  return (
    <div className={"cvl-standard" + (withSidebar ? " cvl-standard--sidebar" : "")}>
      {!flags.compactToolbar && !headOfficeView && (
        <div className="cvl-floating-fullscreen">
          <FullscreenButton isFullscreen={shell.isFullscreen} onToggle={shell.toggleFullscreen} />
        </div>
      )}
      {withSidebar && (
        <ErrorBoundary>
          <Sidebar
            shell={shell}
            help={help.tourAvailable ? help.actions : { openSupport: help.actions.openSupport }}
          />
        </ErrorBoundary>
      )}
      <div className="cvl-main">
        {/* In the column, above the header: they push the screen down rather than covering it. */}
        <OfflineIndicator />
        <Overlay>
          <UpdateNotificationSlot />
        </Overlay>
        {/* The newest alert's banner is a strip in the column too: the screen moves down under it. */}
        {(entry === "pos" || entry === "tablet" || entry === "admin") && (
          <BackgroundModule id="incoming-alerts" props={{ onNotification: shell.notifications.notify }} />
        )}
        {headOfficeView ? (
          <ErrorBoundary>
            <Suspense fallback={<LoadingView />}>
              <HeadOfficeView shell={shell} onOperating={operateChanged} />
            </Suspense>
          </ErrorBoundary>
        ) : (
          <>
            <ErrorBoundary>
              {flags.compactToolbar ? (
                !posDrawsToolbar && <CompactToolbar shell={shell} />
              ) : (
                <FullHeader shell={shell} />
              )}
            </ErrorBoundary>
            {showHelp && (
              <ErrorBoundary fallback={null}>
                <PanelHelpStrip screenId={shell.currentScreen} />
              </ErrorBoundary>
            )}
            <main className="cvl-content">
              <ShellContent shell={shell} />
            </main>
          </>
        )}
      </div>
      <Overlay>{help.overlays}</Overlay>
      <Overlay>
        <NotificationList shell={shell} />
      </Overlay>
      <Overlay>
        <ToastStack toasts={shell.notifications.toasts} onClose={shell.notifications.closeToast} />
      </Overlay>
      {entry !== "customer" && <BackgroundModule id="auto-print" />}
      {entry === "admin" && (
        <ErrorBoundary fallback={<CommunicationRecovered />}>
          <CallerPopupHost
            tenantId={shell.tenant.tenantId}
            hub={callEventHub}
            onRepeatLastOrder={() => shell.navigate("pos")}
          />
        </ErrorBoundary>
      )}
    </div>
  );
}
