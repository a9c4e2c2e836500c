// The communication screen: caller ID watched (dashboard), set up (settings
// and the setup wizard) and looked back on (history).
import { useState } from "react";
import { useTranslation } from "../../i18n/useTranslation";
import type { Notify } from "../../services/notify/useNotifications";
import {
  communicationService,
  type CommunicationService,
} from "../../services/telephony/communicationService";
import type { CommunicationSettings } from "../../services/telephony/types";
import { healthLabel } from "./communicationRules";
import { testStoredConnection } from "./communicationSave";
import { DashboardHeader, DashboardTab } from "./DashboardTab";
import { HistoryTab } from "./HistoryTab";
import { SettingsTab } from "./SettingsTab";
import { SetupWizard } from "./SetupWizard";
import { useDashboard } from "./useDashboard";
import "../../ui/styles/backOffice.css";
import "./communication.css";

const TABS = ["dashboard", "settings", "history"] as const;
type Tab = (typeof TABS)[number];
const K = "communication.screen.";

export interface CommunicationPageProps {
  onNotification?: Notify;
  /** The page's one service unless given (tests give their own). */
  service?: CommunicationService;
  initialSettings?: Partial<CommunicationSettings>;
}

export function CommunicationPage({
  onNotification,
  service = communicationService,
  initialSettings,
}: CommunicationPageProps) {
  const { t } = useTranslation();
  const [tab, setTab] = useState<Tab>("dashboard");
  const [wizard, setWizard] = useState(false);
  const [manualTest, setManualTest] = useState<boolean | null>(null);
  const [testing, setTesting] = useState(false);
  // A new form after the wizard or an import, so it starts from what is stored.
  const [formRound, setFormRound] = useState(0);
  const dashboard = useDashboard(service);
  const notify: Notify = onNotification ?? (() => undefined);

  const test = async () => {
    setTesting(true);
    try {
      const ok = await testStoredConnection(service, notify, t);
      if (ok !== null) setManualTest(ok);
    } finally {
      setTesting(false);
      dashboard.refresh();
    }
  };

  return (
    <div className="cvl-bo cvl-comm" data-screen="communication">
      <header className="cvl-bo-spread">
        <div>
          <h2>{t(K + "title")}</h2>
          <p className="cvl-bo-muted">{t(K + "subtitle")}</p>
        </div>
        {!wizard && (
          <button type="button" className="cvl-bo-button cvl-bo-primary" onClick={() => setWizard(true)}>
            {t(K + "wizard.open")}
          </button>
        )}
      </header>
      {wizard && (
        <SetupWizard
          service={service}
          onNotification={onNotification}
          onClose={() => {
            setWizard(false);
            setFormRound((n) => n + 1);
            dashboard.refresh();
          }}
        />
      )}
      <nav className="cvl-bo-tabs" role="tablist">
        {TABS.map((id) => (
          <button
            key={id}
            type="button"
            role="tab"
            aria-selected={id === tab}
            className="cvl-bo-tab"
            onClick={() => setTab(id)}
          >
            {t(K + "tabs." + id)}
          </button>
        ))}
      </nav>
      {tab === "dashboard" && (
        <>
          <DashboardHeader
            health={healthLabel(manualTest, service.manager.healthSnapshot())}
            lastRegistration={dashboard.lastRegistration}
            busy={testing}
            onTest={() => void test()}
            onReconnect={() => void service.reconnect().finally(dashboard.refresh)}
          />
          <DashboardTab state={dashboard} />
        </>
      )}
      {tab === "settings" && (
        <SettingsTab
          key={formRound}
          service={service}
          onNotification={onNotification}
          initialSettings={initialSettings}
        />
      )}
      {tab === "history" && <HistoryTab key={formRound} service={service} />}
    </div>
  );
}
