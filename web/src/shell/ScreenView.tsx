// One screen of the registry inside its own error boundary, with the loading
// fallback while its module arrives.
import { Suspense, type ComponentType, type ReactNode } from "react";
import { moduleIdForScreen, SCREEN_COMPONENTS, type ModuleId } from "../boot/screenRegistry";
import { useTranslation } from "../i18n/useTranslation";
import { HardwarePanel } from "../screens/hardware/HardwarePanel";
import { ErrorBoundary } from "../services/telemetry/ErrorBoundary";

export function LoadingView({ text }: { text?: string }) {
  const { t } = useTranslation();
  return (
    <div className="cvl-loading" role="status">
      <span className="cvl-spinner" aria-hidden="true" />
      <span>{text ?? t("shell.loading")}</span>
    </div>
  );
}

/** A screen's props pass through unchanged; each screen takes the ones it knows. */
export type ScreenProps = Record<string, unknown>;

export function ScreenView({ screenId, props = {} }: { screenId: string; props?: ScreenProps }) {
  let body: ReactNode;
  if (screenId === "hardware") {
    const Hardware = HardwarePanel as ComponentType<ScreenProps>;
    body = <Hardware {...props} />;
  } else {
    const id = moduleIdForScreen(screenId);
    if (!id) return null;
    const Component = SCREEN_COMPONENTS[id];
    body = <Component {...props} />;
  }
  return (
    <ErrorBoundary key={screenId}>
      <Suspense fallback={<LoadingView />}>{body}</Suspense>
    </ErrorBoundary>
  );
}

/** A background module (renders little or nothing) inside its own error boundary. */
export function BackgroundModule({ id, props = {} }: { id: ModuleId; props?: ScreenProps }) {
  const Component = SCREEN_COMPONENTS[id];
  return (
    <ErrorBoundary fallback={null}>
      <Suspense fallback={null}>
        <Component {...props} />
      </Suspense>
    </ErrorBoundary>
  );
}
