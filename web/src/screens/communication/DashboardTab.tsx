// The caller-ID dashboard: status cards, errors, the provider, the calls on
// the line now and the service's recent log.
import { useTranslation } from "../../i18n/useTranslation";
import type { ConnectionStatus } from "../../services/telephony/types";
import { formatDuration, formatTime, orDash, type HealthLabel } from "./communicationRules";
import type { DashboardState } from "./useDashboard";

const K = "communication.screen.";

export function StatusDot({ status }: { status: ConnectionStatus }) {
  return <span className={"cvl-comm-dot cvl-comm-dot-" + status} aria-hidden="true" />;
}

export interface DashboardHeaderProps {
  health: HealthLabel;
  lastRegistration: string | null;
  onTest: () => void;
  onReconnect: () => void;
  busy: boolean;
}

export function DashboardHeader({
  health,
  lastRegistration,
  onTest,
  onReconnect,
  busy,
}: DashboardHeaderProps) {
  const { t } = useTranslation();
  return (
    <div className="cvl-bo-toolbar cvl-comm-header">
      <span className={"cvl-bo-badge cvl-comm-health-" + health} data-testid="comm-health">
        {t(K + "health")}: {t(K + "healthStates." + health)}
      </span>
      <span className="cvl-bo-muted" data-testid="comm-last-registration">
        {t(K + "lastRegistration")}: {formatTime(lastRegistration)}
      </span>
      <span className="cvl-bo-grow" />
      <button type="button" className="cvl-bo-button" disabled={busy} onClick={onTest}>
        {t(K + "testConnection")}
      </button>
      <button type="button" className="cvl-bo-button cvl-bo-primary" onClick={onReconnect}>
        {t(K + "reconnect")}
      </button>
    </div>
  );
}

export function DashboardTab({ state }: { state: DashboardState }) {
  const { t } = useTranslation();
  const { snapshot, calls } = state;
  const info = snapshot.providerInfo;
  const infoRows: [string, string][] = info
    ? [
        ["name", info.name],
        ["id", info.id],
        ["status", t(K + "status." + info.status)],
        ["transport", info.transport],
        ["server", info.server],
        ["port", info.port],
        ["username", info.username],
        ["extension", info.extension],
      ]
    : [];
  const cards: [string, string][] = [
    ["connectionStatus", t(K + "status." + snapshot.connectionStatus)],
    ["registeredProvider", snapshot.registeredProvider?.label ?? t(K + "none")],
    ["currentCalls", String(calls.length)],
    ["todayCalls", String(snapshot.todayCalls)],
    ["missedCalls", String(snapshot.missedCalls)],
    ["averageDuration", formatDuration(snapshot.averageDurationSeconds)],
  ];
  return (
    <div className="cvl-comm-dashboard">
      <div className="cvl-bo-figures cvl-comm-cards">
        {cards.map(([key, value]) => (
          <div key={key} className="cvl-bo-figure" data-card={key}>
            <span className="cvl-bo-muted">
              {key === "connectionStatus" && <StatusDot status={snapshot.connectionStatus} />}
              {t(K + "cards." + key)}
            </span>
            <strong>{value}</strong>
          </div>
        ))}
      </div>
      <div className="cvl-comm-panels">
        <section className="cvl-bo-card" data-section="errors">
          <h3>{t(K + "errorsTitle", { count: snapshot.errorCount })}</h3>
          {snapshot.recentErrors.length === 0 ? (
            <p className="cvl-bo-muted">{t(K + "noErrors")}</p>
          ) : (
            <ul className="cvl-comm-log">
              {snapshot.recentErrors.slice(0, 10).map((e, i) => (
                <li key={i}>
                  <time>{formatTime(e.at)}</time> {e.message}
                </li>
              ))}
            </ul>
          )}
        </section>
        <section className="cvl-bo-card" data-section="provider">
          <h3>{t(K + "providerInformation")}</h3>
          {info ? (
            <table className="cvl-bo-table cvl-comm-info">
              <tbody>
                {infoRows.map(([key, value]) => (
                  <tr key={key}>
                    <th scope="row">{t(K + "info." + key)}</th>
                    <td>{orDash(value)}</td>
                  </tr>
                ))}
              </tbody>
            </table>
          ) : (
            <p className="cvl-bo-muted">{t(K + "noActiveProvider")}</p>
          )}
          <p className="cvl-bo-muted">
            {t(K + "providersRegistered", { count: snapshot.registeredProviders.length })}
          </p>
        </section>
      </div>
      <section className="cvl-bo-card" data-section="calls">
        <h3>{t(K + "cards.currentCalls")}</h3>
        {calls.length === 0 ? (
          <p className="cvl-bo-muted">{t(K + "noCalls")}</p>
        ) : (
          <table className="cvl-bo-table">
            <thead>
              <tr>
                {["direction", "phone", "state", "provider", "since"].map((c) => (
                  <th key={c}>{t(K + "calls." + c)}</th>
                ))}
              </tr>
            </thead>
            <tbody>
              {calls.map((c) => (
                <tr key={c.callId} data-call={c.callId}>
                  <td>{t(K + "direction." + c.direction)}</td>
                  <td>{c.phoneNumber}</td>
                  <td>{t(K + "callStates." + c.state)}</td>
                  <td>{c.providerId}</td>
                  <td>{formatTime(c.since)}</td>
                </tr>
              ))}
            </tbody>
          </table>
        )}
      </section>
      <section className="cvl-bo-card" data-section="logs">
        <h3>{t(K + "recentLogs")}</h3>
        {snapshot.recentLogs.length === 0 ? (
          <p className="cvl-bo-muted">{t(K + "noLogs")}</p>
        ) : (
          <ul className="cvl-comm-log">
            {snapshot.recentLogs.slice(0, 15).map((e, i) => (
              <li key={i} className={"cvl-comm-log-" + e.level}>
                <time>{formatTime(e.at)}</time> [{e.level}] {e.message}
              </li>
            ))}
          </ul>
        )}
      </section>
    </div>
  );
}
