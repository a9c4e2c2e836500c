// The terminal tab: the card terminal's provider and fields, detection of
// terminals on this station, the status panel, the two tests and Teya.
import { useEffect, useMemo, useState } from "react";
import {
  TERMINAL_PROVIDERS,
  terminalConfigFromSettings,
  TerminalService,
  type TerminalConfig,
} from "../../services/payments";
import { CheckSetting, Section, SelectSetting, TextSetting } from "./fields";
import { useSettingsForm } from "./settingsForm";
import { detectPaymentTerminals, quickSetupFields, type DetectedPaymentTerminal } from "./terminalDetection";

const CLOUD_PROVIDERS = ["stripe", "square", "sumup", "zettle", "clover"];
const CLASSIC_PROVIDERS = ["verifone", "ingenico", "hardware"];
const ADVANCED_PROVIDERS = ["webhook", "generic"];
const DETECTING_PROVIDERS = ["hardware", "verifone", "ingenico"];
const STRIPE_MODELS = ["", "stripe_s700", "stripe_wisepad3", "stripe_verifone_p400"];
const STATUS_POLL_MS = 10000;
const DETECTION_POLL_MS = 5000;
/** Major units: the test charges one pound. */
const TEST_PAYMENT_AMOUNT = 1;

function messageOf(e: unknown): string {
  return e instanceof Error ? e.message : typeof e === "string" ? e : "";
}

function providerLabel(value: string, t: (key: string) => string): string {
  if (value === "none" || value === "hardware" || ADVANCED_PROVIDERS.includes(value))
    return t("settingsScreen.terminal.providers." + value);
  return TERMINAL_PROVIDERS.find((p) => p.value === value)?.label ?? value;
}

function Detection() {
  const { t, saveFields, notify } = useSettingsForm();
  const [terminals, setTerminals] = useState<DetectedPaymentTerminal[]>([]);
  const [dismissed, setDismissed] = useState(false);
  useEffect(() => {
    if (dismissed) return;
    let live = true;
    let running = false;
    const scan = async () => {
      // One scan at a time: a slow full hardware check must not pile up.
      if (running) return;
      running = true;
      try {
        const found = await detectPaymentTerminals();
        if (live) setTerminals(found);
      } finally {
        running = false;
      }
    };
    void scan();
    const timer = setInterval(() => void scan(), DETECTION_POLL_MS);
    return () => {
      live = false;
      clearInterval(timer);
    };
  }, [dismissed]);
  if (dismissed || terminals.length === 0) return null;
  return (
    <div className="cvl-settings-detected" data-detected-terminals>
      <div className="cvl-bo-spread">
        <strong>{t("settingsScreen.terminal.detected", { count: terminals.length })}</strong>
        <button type="button" className="cvl-bo-button" onClick={() => setDismissed(true)}>
          {t("settingsScreen.terminal.dismiss")}
        </button>
      </div>
      {terminals.map((terminal) => (
        <div key={terminal.vendorId + terminal.productId + (terminal.port ?? "")} className="cvl-bo-spread">
          <div>
            <div>
              {terminal.vendorName} · {terminal.productName}
            </div>
            <div className="cvl-bo-muted">
              {terminal.connection.toUpperCase()} {terminal.port ?? ""} {terminal.vendorId}:
              {terminal.productId} · {t("settingsScreen.terminal.confidence." + terminal.confidence)}
            </div>
          </div>
          <button
            type="button"
            className="cvl-bo-button cvl-bo-primary"
            onClick={() =>
              void saveFields(quickSetupFields(terminal)).then((ok) => {
                if (ok) notify(t("settingsScreen.terminal.autoConfigured"), "success");
              })
            }
          >
            {t("settingsScreen.terminal.quickSetup")}
          </button>
        </div>
      ))}
    </div>
  );
}

/** Connects one service for the shown configuration and reads its status every 10 s; disconnects when left. */
function useTerminalStatus(service: TerminalService, config: TerminalConfig | null, active: boolean) {
  const [status, setStatus] = useState<{ connected: boolean; status: string } | null>(null);
  const key = JSON.stringify(config);
  useEffect(() => {
    if (!active || !config) return;
    let live = true;
    const read = async (connect: boolean) => {
      try {
        if (connect) {
          service.initialize(config);
          await service.connect();
        }
        const s = await service.getTerminalStatus();
        if (live) setStatus({ connected: s.connected, status: s.status });
      } catch {
        if (live) setStatus({ connected: false, status: "" });
      }
    };
    void read(true);
    const timer = setInterval(() => void read(false), STATUS_POLL_MS);
    return () => {
      live = false;
      clearInterval(timer);
      void service.disconnect().catch(() => undefined);
    };
    // The configuration is compared by its text, so an unchanged one keeps its connection.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [key, active, service]);
  return active && config ? status : null;
}

function ProviderFields({ provider, advanced }: { provider: string; advanced: boolean }) {
  const { t, record } = useSettingsForm();
  const f = (key: string) => t("settingsScreen.terminal.fields." + key);
  const required = (key: string) => f(key) + " *";
  switch (provider) {
    case "stripe":
      return (
        <div className="cvl-bo-fields">
          <SelectSetting
            field="terminalType"
            label={f("terminalType")}
            options={STRIPE_MODELS.map((value) => ({
              value,
              label: t("settingsScreen.terminal.stripeModels." + (value || "auto")),
            }))}
          />
          <TextSetting field="terminalId" label={f("terminalId")} />
          <TextSetting field="stripeSecretKey" type="password" label={required("stripeSecretKey")} />
        </div>
      );
    case "square":
      return (
        <div className="cvl-bo-fields">
          <TextSetting field="squareApplicationId" label={f("squareApplicationId")} />
          <TextSetting field="squareAccessToken" type="password" label={required("squareAccessToken")} />
        </div>
      );
    case "sumup":
      return (
        <div className="cvl-bo-fields">
          <TextSetting field="sumupApiKey" type="password" label={required("sumupApiKey")} />
        </div>
      );
    case "zettle":
      return (
        <div className="cvl-bo-fields">
          <TextSetting field="zettleClientId" label={f("zettleClientId")} />
          <TextSetting field="zettleApiKey" type="password" label={required("zettleApiKey")} />
        </div>
      );
    case "webhook":
      return (
        <div className="cvl-bo-fields">
          <TextSetting field="terminalWebhookUrl" type="url" label={required("terminalWebhookUrl")} />
          <TextSetting field="terminalWebhookSecret" type="password" label={f("terminalWebhookSecret")} />
        </div>
      );
    case "generic":
      return (
        <div className="cvl-bo-fields">
          <TextSetting field="genericApiEndpoint" type="url" label={required("genericApiEndpoint")} />
          <TextSetting field="genericApiKey" type="password" label={required("genericApiKey")} />
        </div>
      );
  }
  if (!CLASSIC_PROVIDERS.includes(provider)) return null;
  const connection = record.terminalConnectionType ?? "serial";
  const protocol = record.terminalProtocol ?? "pos_emulator";
  return (
    <>
      <div className="cvl-bo-fields">
        <SelectSetting
          field="terminalConnectionType"
          label={f("terminalConnectionType")}
          options={["serial", "usb", "bluetooth"].map((value) => ({
            value,
            label: t("settingsScreen.terminal.connections." + value),
          }))}
        />
        {connection === "serial" && (
          <TextSetting field="terminalPort" label={f("terminalPort")} placeholder="COM3" />
        )}
        <SelectSetting
          field="terminalProtocol"
          label={f("terminalProtocol")}
          options={["pos_emulator", "xpress", ...(advanced ? ["custom"] : [])].map((value) => ({
            value,
            label: t("settingsScreen.terminal.protocols." + value),
          }))}
        />
      </div>
      {advanced && protocol === "custom" && (
        <div className="cvl-bo-fields">
          <TextSetting
            field="customCommandFormat"
            label={f("customCommandFormat")}
            placeholder="AMOUNT {amount}"
          />
          <TextSetting field="customSuccessKeywords" label={f("customSuccessKeywords")} />
          <TextSetting field="customFailureKeywords" label={f("customFailureKeywords")} />
          <TextSetting field="customTransactionIdPattern" label={f("customTransactionIdPattern")} />
        </div>
      )}
    </>
  );
}

function TeyaSection() {
  const { t, record } = useSettingsForm();
  const f = (key: string) => t("settingsScreen.terminal.teya." + key);
  return (
    <Section title={t("settingsScreen.terminal.teya.title")} id="teya">
      <CheckSetting field="teyaEnabled" label={f("teyaEnabled")} />
      {record.teyaEnabled && (
        <div className="cvl-bo-fields">
          <SelectSetting
            field="teyaEnvironment"
            label={f("teyaEnvironment")}
            options={[
              { value: "sandbox", label: t("settingsScreen.payments.env.sandbox") },
              { value: "live", label: t("settingsScreen.payments.env.live") },
            ]}
          />
          <TextSetting field="teyaClientId" label={f("teyaClientId")} />
          <TextSetting field="teyaClientSecret" type="password" label={f("teyaClientSecret")} />
          <TextSetting field="teyaAccessToken" type="password" label={f("teyaAccessToken")} />
          <TextSetting field="teyaStoreId" label={f("teyaStoreId")} />
          <TextSetting field="teyaTerminalId" label={f("teyaTerminalId")} />
          <TextSetting field="teyaEposInstanceId" label={f("teyaEposInstanceId")} />
          <TextSetting field="teyaCurrency" label={f("teyaCurrency")} maxLength={3} />
        </div>
      )}
    </Section>
  );
}

export function TerminalTab() {
  const { t, record, saveField, notify } = useSettingsForm();
  const [advanced, setAdvanced] = useState(false);
  const provider = record.terminalProvider || "none";
  const config = useMemo(() => terminalConfigFromSettings(record), [record]);
  // One service for the tab's life, so a serial terminal's port is opened once.
  const [service] = useState(() => new TerminalService());
  const status = useTerminalStatus(service, config, record.terminalEnabled && provider !== "none");
  const providers = [
    "none",
    ...CLOUD_PROVIDERS,
    ...CLASSIC_PROVIDERS,
    ...(advanced ? ADVANCED_PROVIDERS : []),
  ];
  if (!providers.includes(provider)) providers.push(provider);
  const noProvider = !config;

  const testConnection = async () => {
    if (!config) {
      notify(t("settingsScreen.terminal.chooseProvider"), "warning");
      return;
    }
    try {
      await service.disconnect().catch(() => undefined);
      service.initialize(config);
      if (await service.connect()) {
        const s = await service.getTerminalStatus();
        notify(t("settingsScreen.terminal.connected", { status: s.status }), "success");
      } else notify(t("settingsScreen.terminal.connectFailed"), "error");
    } catch (e) {
      notify(t("settingsScreen.terminal.connectError", { msg: messageOf(e) }), "error");
    }
  };

  const testPayment = async () => {
    if (!config) {
      notify(t("settingsScreen.terminal.chooseProvider"), "warning");
      return;
    }
    if (!window.confirm(t("settingsScreen.terminal.confirmPayment", { amount: "£1.00" }))) return;
    try {
      if (!service.isInitialized() || service.getProvider() !== config.provider) service.initialize(config);
      const result = await service.processPayment({
        amount: TEST_PAYMENT_AMOUNT,
        currency: "GBP",
        orderId: "test-" + Date.now(),
        description: "Test Payment",
      });
      if (result.success)
        notify(t("settingsScreen.terminal.paymentOk", { id: result.transactionId ?? "" }), "success");
      else
        notify(t("settingsScreen.terminal.paymentFailed", { msg: result.error || "Unknown error" }), "error");
    } catch (e) {
      notify(t("settingsScreen.terminal.paymentFailed", { msg: messageOf(e) || "Unknown error" }), "error");
    }
  };

  return (
    <div className="cvl-settings-tab" data-tab="terminal">
      <Section title={t("settingsScreen.terminal.title")} id="terminal">
        <CheckSetting field="terminalEnabled" label={t("settingsScreen.terminal.enabled")} />
        <div className="cvl-bo-fields">
          <label className="cvl-bo-field">
            {t("settingsScreen.terminal.provider")}
            <select
              name="terminalProvider"
              value={provider}
              onChange={(e) => void saveField("terminalProvider", e.target.value)}
            >
              {providers.map((value) => (
                <option key={value} value={value}>
                  {providerLabel(value, t)}
                </option>
              ))}
            </select>
          </label>
          <label className="cvl-bo-check">
            <input
              type="checkbox"
              name="advancedProviders"
              checked={advanced}
              onChange={(e) => setAdvanced(e.target.checked)}
            />
            {t("settingsScreen.terminal.advanced")}
          </label>
        </div>
        {(provider === "none" || DETECTING_PROVIDERS.includes(provider)) && <Detection />}
        <ProviderFields provider={provider} advanced={advanced} />
        {record.terminalEnabled && (
          <>
            <div className="cvl-bo-fields">
              <CheckSetting
                field="acceptContactless"
                label={t("settingsScreen.terminal.acceptContactless")}
              />
              <CheckSetting field="acceptChipAndPin" label={t("settingsScreen.terminal.acceptChipAndPin")} />
              <CheckSetting field="acceptSwipe" label={t("settingsScreen.terminal.acceptSwipe")} />
              <CheckSetting field="autoConnect" label={t("settingsScreen.terminal.autoConnect")} />
            </div>
            {provider !== "none" && (
              <p
                className={
                  "cvl-settings-status cvl-settings-status-" + (status?.connected ? "open" : "closed")
                }
                role="status"
                data-terminal-status={status?.connected ? "connected" : "disconnected"}
              >
                {status?.connected
                  ? t("settingsScreen.terminal.statusConnected", { status: status.status })
                  : t("settingsScreen.terminal.statusDisconnected")}
              </p>
            )}
          </>
        )}
        <div className="cvl-bo-row">
          <button
            type="button"
            className="cvl-bo-button"
            disabled={noProvider}
            onClick={() => void testConnection()}
          >
            {t("settingsScreen.terminal.testConnection")}
          </button>
          <button
            type="button"
            className="cvl-bo-button"
            disabled={noProvider}
            onClick={() => void testPayment()}
          >
            {t("settingsScreen.terminal.testPayment")}
          </button>
        </div>
        {noProvider && <p className="cvl-bo-muted">{t("settingsScreen.terminal.chooseProvider")}</p>}
      </Section>
      <TeyaSection />
    </div>
  );
}
