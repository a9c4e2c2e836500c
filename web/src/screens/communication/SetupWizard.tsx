// The guided caller-ID setup: the phone system, its address and sign-in, a
// live test, and the finish that switches caller ID on.
import { useState } from "react";
import { useTranslation } from "../../i18n/useTranslation";
import type { Notify } from "../../services/notify/useNotifications";
import type { CommunicationService } from "../../services/telephony/communicationService";
import { TEST_MESSAGES } from "../../services/telephony/providers";
import type { ProviderId } from "../../services/telephony/types";
import {
  canAdvance,
  WIZARD_PROVIDERS,
  wizardPort,
  wizardSteps,
  wizardTestConfig,
  type WizardValues,
} from "./communicationRules";
import { mirrorCommunication } from "./communicationSave";

const K = "communication.screen.wizard.";
const HELP_ITEMS = ["server", "port", "username", "password", "extension", "transport"] as const;

export interface SetupWizardProps {
  service: CommunicationService;
  onNotification?: Notify;
  onClose: () => void;
}

const START: WizardValues = {
  providerId: "",
  server: "",
  port: "",
  transport: "udp",
  username: "",
  password: "",
  extension: "",
  testPassed: false,
};

export function SetupWizard({ service, onNotification, onClose }: SetupWizardProps) {
  const { t } = useTranslation();
  const [values, setValues] = useState<WizardValues>(START);
  const [index, setIndex] = useState(0);
  const [unknown, setUnknown] = useState(false);
  const [testing, setTesting] = useState(false);
  const [testError, setTestError] = useState("");
  const [verified, setVerified] = useState(false);
  const steps = wizardSteps(values.providerId);
  const step = steps[Math.min(index, steps.length - 1)];
  const name = values.providerId ? service.providerLabel(values.providerId) : "";
  const set = (patch: Partial<WizardValues>) =>
    setValues((v) => ({ ...v, ...patch, testPassed: "testPassed" in patch ? !!patch.testPassed : false }));

  const close = () => onClose();

  const runTest = async () => {
    const id = values.providerId as ProviderId;
    setTesting(true);
    setTestError("");
    try {
      const defaultPort = Number(
        service.configService.getSchema(id).fields.find((f) => f.key === "port")?.defaultValue,
      );
      const entered = wizardTestConfig(values, Number.isFinite(defaultPort) ? defaultPort : wizardPort(id));
      const base = { ...service.getSettings(), enableCallerId: true, providerId: id, autoReconnect: true };
      const prepared = await service.configService.prepareSave(id, base, entered);
      if (prepared.errors.length > 0) {
        setTestError(prepared.errors.map((e) => e.message).join("; "));
        onNotification?.(prepared.errors[0].message, "error");
        return;
      }
      await service.applySettings(prepared.settings);
      mirrorCommunication(true, id);
      const result = await service.configService.testConnection(id, prepared.settings.providerConfigs[id]);
      const live = result.ok && result.message === TEST_MESSAGES.sip;
      onNotification?.(result.message, !result.ok ? "error" : live ? "success" : "warning");
      if (!result.ok) {
        setTestError(result.message);
        return;
      }
      setVerified(live);
      setValues((v) => ({ ...v, testPassed: true }));
      setIndex(wizardSteps(id).indexOf("connected"));
    } finally {
      setTesting(false);
    }
  };

  const finish = async () => {
    const id = values.providerId as ProviderId;
    await service.applySettings({ enableCallerId: true, providerId: id, autoReconnect: true });
    mirrorCommunication(true, id);
    onNotification?.(t(K + "complete"), "success");
    // Closing after finishing: the mirror is told again what the service now holds.
    const s = service.getSettings();
    mirrorCommunication(s.enableCallerId, s.providerId);
    onClose();
  };

  const field = (key: "server" | "port" | "username" | "password" | "extension", type = "text") => (
    <label className="cvl-bo-field">
      {t(K + "fields." + key)}
      <input
        type={type}
        value={values[key]}
        autoComplete={type === "password" ? "new-password" : "off"}
        inputMode={key === "port" ? "numeric" : undefined}
        onChange={(e) => set({ [key]: e.target.value })}
      />
    </label>
  );

  return (
    <section className="cvl-bo-card cvl-comm-wizard" data-section="wizard" aria-label={t(K + "title")}>
      <div className="cvl-bo-spread">
        <h3>{t(K + "title")}</h3>
        <button type="button" className="cvl-bo-button" onClick={close}>
          {t(K + "hide")}
        </button>
      </div>
      {unknown ? (
        <div className="cvl-comm-wizard-help" data-step="help">
          <p>{t(K + "help.intro")}</p>
          <ul>
            {HELP_ITEMS.map((item) => (
              <li key={item}>{t(K + "help." + item)}</li>
            ))}
          </ul>
          <div className="cvl-bo-toolbar">
            <button type="button" className="cvl-bo-button" onClick={() => setUnknown(false)}>
              {t(K + "back")}
            </button>
            <button type="button" className="cvl-bo-button cvl-bo-primary" onClick={close}>
              {t(K + "haveDetails")}
            </button>
          </div>
        </div>
      ) : (
        <>
          <p className="cvl-bo-muted">{t(K + "stepOf", { current: index + 1, total: steps.length })}</p>
          <div
            className="cvl-comm-progress"
            role="progressbar"
            aria-valuemin={1}
            aria-valuemax={steps.length}
            aria-valuenow={index + 1}
          >
            <span style={{ width: ((index + 1) / steps.length) * 100 + "%" }} />
          </div>
          <div className="cvl-comm-wizard-step" data-step={step}>
            {/* The connected step's own title says how far the test got. */}
            {step !== "connected" && <h4>{t(K + "steps." + step)}</h4>}
            {step === "provider" && (
              <div className="cvl-comm-provider-list">
                {WIZARD_PROVIDERS.map((id) => (
                  <button
                    key={id}
                    type="button"
                    data-provider={id}
                    aria-pressed={values.providerId === id}
                    className={
                      "cvl-bo-button cvl-comm-provider" + (values.providerId === id ? " cvl-bo-primary" : "")
                    }
                    onClick={() => set({ providerId: id, port: String(wizardPort(id)) })}
                  >
                    <span>{service.providerLabel(id)}</span>
                    <span className={"cvl-bo-badge" + (id === "generic_sip" ? "" : " cvl-bo-badge-warn")}>
                      {t(K + (id === "generic_sip" ? "recommended" : "advanced"))}
                    </span>
                  </button>
                ))}
                <button type="button" className="cvl-bo-button" onClick={() => setUnknown(true)}>
                  {t(K + "dontKnow")}
                </button>
              </div>
            )}
            {step === "server" && (
              <div className="cvl-bo-fields">
                {field("server")}
                {field("port", "number")}
              </div>
            )}
            {step === "sipDetails" && (
              <div className="cvl-bo-fields">
                <label className="cvl-bo-field">
                  {t(K + "fields.transport")}
                  <select value={values.transport} onChange={(e) => set({ transport: e.target.value })}>
                    <option value="udp">UDP</option>
                    <option value="tcp">TCP</option>
                    <option value="tls">TLS</option>
                  </select>
                </label>
                {field("extension")}
              </div>
            )}
            {step === "username" && <div className="cvl-bo-fields">{field("username")}</div>}
            {step === "password" && <div className="cvl-bo-fields">{field("password", "password")}</div>}
            {step === "test" && (
              <div>
                <p>{t(K + "testIntro", { name })}</p>
                {values.providerId !== "generic_sip" && (
                  <p className="cvl-bo-warning">{t(K + "loginOnlyNote")}</p>
                )}
                <button
                  type="button"
                  className="cvl-bo-button cvl-bo-primary"
                  disabled={testing}
                  onClick={() => void runTest()}
                >
                  {t(testing ? K + "testing" : "communication.screen.testConnection")}
                </button>
                {testError && (
                  <p className="cvl-bo-error" role="alert">
                    {testError}
                  </p>
                )}
              </div>
            )}
            {step === "connected" &&
              (verified ? (
                <div data-variant="verified">
                  <h4>{t(K + "connected")}</h4>
                  <p>{t(K + "ready", { name })}</p>
                </div>
              ) : (
                <div data-variant="login-only">
                  <h4>{t(K + "authOk")}</h4>
                  <p>{t(K + "authOkDetail")}</p>
                </div>
              ))}
            {step === "finish" && <p>{t(K + "finishIntro", { name })}</p>}
          </div>
          <div className="cvl-bo-toolbar">
            <button
              type="button"
              className="cvl-bo-button"
              disabled={index === 0}
              onClick={() => setIndex(index - 1)}
            >
              {t(K + "back")}
            </button>
            <span className="cvl-bo-grow" />
            {step === "finish" ? (
              <button type="button" className="cvl-bo-button cvl-bo-primary" onClick={() => void finish()}>
                {t(K + "finish")}
              </button>
            ) : (
              <button
                type="button"
                className="cvl-bo-button cvl-bo-primary"
                disabled={!canAdvance(step, values)}
                onClick={() => setIndex(index + 1)}
              >
                {t(K + "next")}
              </button>
            )}
          </div>
        </>
      )}
    </section>
  );
}
