// The standard layout's content: the access gate for non-managers, the counter
// screens kept mounted once visited, and every other screen rendered alone.
import { useTranslation } from "../i18n/useTranslation";
import { LoadingView, ScreenView, type ScreenProps } from "./ScreenView";
import type { ShellState } from "./shellState";
import {
  COUNTER_SCREENS,
  contentGate,
  DISABLED_TEXT,
  displayedScreen,
  isCounterScreen,
  POS_DRAWS_TOOLBAR,
  screenEnabled,
  WITH_NOTIFY,
} from "./shellRules";
import { CompactToolbar } from "./ShellHeader";

export function ShellContent({ shell }: { shell: ShellState }) {
  const { t } = useTranslation();
  const gate = contentGate(shell.staff, shell.currentScreen);
  if (gate === "loading") return <LoadingView />;
  if (gate === "no-permission") {
    return (
      <div className="cvl-content-message" role="alert">
        <p>{t("shell.noPermissionPanel")}</p>
        <ul className="cvl-disabled-list">
          {Object.values(DISABLED_TEXT).map((key) => (
            <li key={key}>{t(key)}</li>
          ))}
        </ul>
      </div>
    );
  }

  const shown = displayedScreen(shell.currentScreen, shell);
  const propsFor = (id: string): ScreenProps => {
    const props: ScreenProps = {};
    if (WITH_NOTIFY.has(id)) props.onNotification = shell.notifications.notify;
    // The growth screen's opportunities open the guest club's loyalty.
    if (id === "growth") props.onNavigate = shell.navigate;
    if (id === "pos" && POS_DRAWS_TOOLBAR && shell.flags.compactToolbar && shown === "pos")
      props.toolbar = <CompactToolbar shell={shell} />;
    return props;
  };

  const counters = COUNTER_SCREENS.filter(
    (id) => (shell.mountedCounters.has(id) || id === shown) && (id === "all-orders" || screenEnabled(id)),
  );
  return (
    <>
      {counters.map((id) => (
        <div
          key={id}
          className="cvl-screen"
          data-screen-slot={id}
          hidden={id !== shown}
          aria-hidden={id !== shown}
        >
          <ScreenView screenId={id} props={propsFor(id)} />
        </div>
      ))}
      {!isCounterScreen(shown) && (
        <div className="cvl-screen" data-screen-slot={shown}>
          {shown in DISABLED_TEXT ? (
            <div className="cvl-content-message cvl-content-message--muted">{t(DISABLED_TEXT[shown])}</div>
          ) : shown === "ai-assistant" ? null : (
            <ScreenView screenId={shown} props={propsFor(shown)} />
          )}
        </div>
      )}
    </>
  );
}
