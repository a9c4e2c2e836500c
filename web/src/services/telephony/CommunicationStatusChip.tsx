// The connection chip in the shell header: caller ID off, connected,
// connecting or disconnected, with the provider and, on wide screens, where
// it is registered. Clicking it opens the communication screen.
import { useEffect, useState } from "react";
import { sameValue } from "../../clients/cloud/sameValue";
import { useTranslation } from "../../i18n/useTranslation";
import { chipState, shortDateTime, type ChipState } from "./callerCard";
import {
  communicationService,
  type CommunicationService,
  type ConnectionSummary,
} from "./communicationService";
import "./communication.css";

export const CHIP_REFRESH_MS = 4000;

const STATE_KEYS: Record<ChipState, string> = {
  disabled: "communication.chipDisabled",
  connected: "communication.chipConnected",
  connecting: "communication.chipConnecting",
  disconnected: "communication.chipDisconnected",
};

export interface CommunicationStatusChipProps {
  onOpen(): void;
  service?: CommunicationService;
}

export function CommunicationStatusChip({
  onOpen,
  service = communicationService,
}: CommunicationStatusChipProps) {
  const { t } = useTranslation();
  const [summary, setSummary] = useState<ConnectionSummary>(() => service.getConnectionSummary());

  useEffect(() => {
    // An unchanged summary keeps its state, so the header does not render again.
    const refresh = () => {
      const next = service.getConnectionSummary();
      setSummary((current) => (sameValue(current, next) ? current : next));
    };
    const timer = setInterval(refresh, CHIP_REFRESH_MS);
    const off = service.hub.onProviderStatus(refresh);
    refresh();
    return () => {
      clearInterval(timer);
      off();
    };
  }, [service]);

  const state = chipState(summary);
  const dash = "—";
  const registered = summary.lastRegisteredAt ? shortDateTime(summary.lastRegisteredAt) : dash;
  const tooltip = [
    t("communication.statusLine", { value: t(STATE_KEYS[state]) }),
    t("communication.providerLine", { value: summary.providerLabel || dash }),
    t("communication.extensionLine", { value: summary.extension || dash }),
    t("communication.serverLine", { value: summary.server || dash }),
    t("communication.transportLine", { value: summary.transport || dash }),
    t("communication.lastRegisterLine", { value: registered }),
  ].join("\n");
  const detail =
    state === "disabled"
      ? ""
      : t("communication.detailLine", {
          extension: summary.extension || dash,
          server: summary.server || dash,
          transport: summary.transport || dash,
          time: registered,
        });

  return (
    <div className={"cvl-comm-chip cvl-comm-chip--" + state} data-comm-state={state}>
      <button type="button" className="cvl-comm-chip-main" title={tooltip} onClick={onOpen}>
        <span className="cvl-comm-chip-dot" aria-hidden="true" />
        <span className="cvl-comm-chip-text">
          <span className="cvl-comm-chip-state">
            {state === "disabled" ? (
              t(STATE_KEYS[state])
            ) : (
              <>
                <span className="cvl-comm-chip-label">{t("communication.callerId") + " · "}</span>
                {t(STATE_KEYS[state])}
              </>
            )}
          </span>
          {state !== "disabled" && (summary.providerLabel || detail) && (
            <span className="cvl-comm-chip-provider">
              {summary.providerLabel}
              {detail && (
                <span className="cvl-comm-chip-detail">{(summary.providerLabel ? " · " : "") + detail}</span>
              )}
            </span>
          )}
        </span>
      </button>
      {state === "disconnected" && (
        <>
          <button
            type="button"
            className="cvl-button cvl-button--ghost cvl-comm-chip-action"
            onClick={() => void service.reconnect().then(() => setSummary(service.getConnectionSummary()))}
          >
            {t("communication.reconnect")}
          </button>
          <button
            type="button"
            className="cvl-button cvl-button--ghost cvl-comm-chip-action cvl-comm-chip-settings"
            onClick={onOpen}
          >
            {t("communication.settings")}
          </button>
        </>
      )}
    </div>
  );
}
