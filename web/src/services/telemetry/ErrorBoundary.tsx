// Keeps a failing screen from taking the whole page down: the error view with
// its three ways back, the error logged and reported.
import { Component, type ErrorInfo, type ReactNode } from "react";
import { translateIn, getLanguage } from "../../i18n/i18nStore";
import { currentErrorBoundaryReporter } from "./errorBoundaryReporter";
import { logger } from "./logger";

interface Props {
  children?: ReactNode;
  /** Replaces the built-in error view. */
  fallback?: ReactNode;
  onError?: (error: Error, info: ErrorInfo) => void;
  /** Any change of an element resets the boundary. */
  resetKeys?: readonly unknown[];
}

interface State {
  error: Error | null;
}

function storedTenantId(): string {
  try {
    return localStorage.getItem("tenant_id") || "unknown";
  } catch {
    return "unknown";
  }
}

function changed(a: readonly unknown[] = [], b: readonly unknown[] = []): boolean {
  return a.length !== b.length || a.some((value, i) => !Object.is(value, b[i]));
}

export class ErrorBoundary extends Component<Props, State> {
  state: State = { error: null };

  static getDerivedStateFromError(error: unknown): State {
    return { error: error instanceof Error ? error : new Error(String(error)) };
  }

  componentDidCatch(error: Error, info: ErrorInfo): void {
    const context = { componentStack: info.componentStack ?? "", errorBoundary: true };
    try {
      // Through the log buffer, which is what the fleet's diagnostics read.
      logger.error("Error caught by ErrorBoundary", error, context);
      this.props.onError?.(error, info);
      currentErrorBoundaryReporter()?.(storedTenantId(), error, context);
    } catch {
      // Reporting must never fail the error view.
    }
  }

  componentDidUpdate(previous: Props): void {
    if (this.state.error && changed(previous.resetKeys, this.props.resetKeys)) this.reset();
  }

  reset = (): void => this.setState({ error: null });

  private returnToMain = (): void => {
    try {
      history.replaceState(null, "", window.location.pathname + window.location.search);
    } catch {
      window.location.hash = "";
    }
    this.reset();
  };

  render(): ReactNode {
    if (!this.state.error) return this.props.children;
    if (this.props.fallback !== undefined) return this.props.fallback;
    const t = (key: string) => translateIn(getLanguage(), key);
    return (
      <div className="cvl-error-view" role="alert">
        <h2>{t("errors.title")}</h2>
        <p>{t("errors.body")}</p>
        <div className="cvl-error-actions">
          <button type="button" onClick={this.reset}>
            {t("errors.tryAgain")}
          </button>
          <button type="button" onClick={() => window.location.reload()}>
            {t("errors.refresh")}
          </button>
          <button type="button" onClick={this.returnToMain}>
            {t("errors.returnToMain")}
          </button>
        </div>
        <p className="cvl-error-hint">{t("errors.persists")}</p>
      </div>
    );
  }
}
