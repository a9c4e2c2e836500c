// The caller-ID settings: on or off, the provider and its own fields (built
// from the provider's schema), test, diagnostics, save, export and import.
import { useRef, useState, type ChangeEvent } from "react";
import { useTranslation } from "../../i18n/useTranslation";
import type { Notify } from "../../services/notify/useNotifications";
import type { CommunicationService } from "../../services/telephony/communicationService";
import { SECRET_PLACEHOLDER, TEST_MESSAGES, type ProviderField } from "../../services/telephony/providers";
import type { CommunicationSettings, ProviderConfig, ProviderId } from "../../services/telephony/types";
import { formStartSettings } from "./communicationRules";
import { exportSettings, importSettings, saveCommunicationSettings } from "./communicationSave";
import { StatusDot } from "./DashboardTab";

const K = "communication.screen.";

type Tone = "success" | "info" | "warning" | "error";
interface Message {
  text: string;
  tone: Tone;
}

interface Diagnostics {
  ok: boolean;
  name: string;
  status: string;
  messages: string[];
  details: string;
}

export interface SettingsTabProps {
  service: CommunicationService;
  onNotification?: Notify;
  initialSettings?: Partial<CommunicationSettings>;
}

function errorMap(errors: { key: string; message: string }[]): Record<string, string> {
  const out: Record<string, string> = {};
  for (const e of errors) if (!(e.key in out)) out[e.key] = e.message;
  return out;
}

export function SettingsTab({ service, onNotification, initialSettings }: SettingsTabProps) {
  const { t } = useTranslation();
  const config = service.configService;
  const [form, setForm] = useState(() => formStartSettings(service.getSettings(), initialSettings));
  const [values, setValues] = useState<ProviderConfig>(() =>
    form.providerId ? config.getEditableConfig(form, form.providerId) : {},
  );
  const [errors, setErrors] = useState<Record<string, string>>({});
  const [diagnostics, setDiagnostics] = useState<Diagnostics | null>(null);
  const [message, setMessage] = useState<Message | null>(null);
  const [busy, setBusy] = useState(false);
  const fileInput = useRef<HTMLInputElement>(null);
  const providerId = form.providerId;
  const schema = providerId ? config.getSchema(providerId) : null;
  const options = service.listProviderOptions();
  const providerName = providerId ? service.providerLabel(providerId) : "";

  const reload = (next: CommunicationSettings) => {
    setForm(next);
    setValues(next.providerId ? config.getEditableConfig(next, next.providerId) : {});
  };

  const chooseProvider = (id: string) => {
    setForm((f) => ({ ...f, providerId: id as ProviderId | "" }));
    setValues(id ? config.getEditableConfig(form, id) : {});
    setErrors({});
    setDiagnostics(null);
    setMessage(null);
  };

  const setValue = (key: string, value: unknown) => {
    setValues((v) => ({ ...v, [key]: value }));
    setErrors((e) => {
      if (!(key in e)) return e;
      const rest = { ...e };
      delete rest[key];
      return rest;
    });
  };

  const run = async (work: () => Promise<void>) => {
    setBusy(true);
    try {
      await work();
    } finally {
      setBusy(false);
    }
  };

  const test = () =>
    run(async () => {
      if (!providerId) return setMessage({ text: t(K + "selectProviderFirst"), tone: "warning" });
      const stored = config.getProviderConfig(form, providerId);
      const merged = { ...stored, ...config.mergeWithStoredSecrets(providerId, values, stored) };
      const encrypted = await config.encryptSecrets(providerId, merged);
      const found = config.validate(providerId, await config.decryptSecrets(providerId, encrypted));
      if (found.length > 0) {
        setErrors(errorMap(found));
        return setMessage({ text: t(K + "fixBeforeTesting"), tone: "error" });
      }
      const result = await config.testConnection(providerId, encrypted);
      const tone: Tone = !result.ok ? "error" : result.message === TEST_MESSAGES.sip ? "success" : "info";
      setMessage({ text: result.message, tone });
      onNotification?.(result.message, tone);
    });

  const diagnose = () =>
    run(async () => {
      if (!providerId) return setMessage({ text: t(K + "selectProviderFirst"), tone: "warning" });
      const result = await config.runDiagnostics(providerId, service.getSettings(), {
        activeProviderId: service.manager.getActiveProviderId(),
      });
      const status = service.registry.get(providerId)?.getStatus() ?? "disconnected";
      setDiagnostics({
        ok: result.ok,
        name: providerName,
        status,
        messages: result.messages,
        details: JSON.stringify({ providerId, status, ...result }, null, 2),
      });
    });

  const save = () =>
    run(async () => {
      let next: CommunicationSettings = { ...service.getSettings(), ...form, providerConfigs: {} };
      if (providerId) {
        const result = await config.prepareSave(providerId, form, values);
        if (result.errors.length > 0) {
          setErrors(errorMap(result.errors));
          return setMessage({ text: t(K + "fixBeforeSaving"), tone: "error" });
        }
        config.applyConfigToProvider(providerId, result.plainConfig);
        next = { ...next, providerConfigs: { [providerId]: result.settings.providerConfigs[providerId] } };
      }
      const saved = await saveCommunicationSettings(service, next, onNotification, t(K + "savedNotice"));
      reload({ ...saved, providerId: next.providerId });
      setErrors({});
      setMessage({ text: t(K + "settingsSaved"), tone: "success" });
    });

  const exportNow = () =>
    run(async () => {
      if (await exportSettings(service)) {
        setMessage({ text: t(K + "exported"), tone: "success" });
        onNotification?.(t(K + "exported"), "success");
      }
    });

  const importFile = async (event: ChangeEvent<HTMLInputElement>) => {
    const input = event.currentTarget;
    const file = input.files?.[0];
    if (!file) return;
    setBusy(true);
    try {
      const outcome = await importSettings(service, await file.text());
      if (!outcome.ok) {
        setMessage({ text: outcome.message || t(K + "importFailed"), tone: "error" });
        return;
      }
      reload(outcome.settings);
      setErrors({});
      setDiagnostics(null);
      const text =
        outcome.warnings.length > 0
          ? t(K + "importedWithWarnings") + outcome.warnings.join("; ")
          : t(K + "imported");
      setMessage({ text, tone: outcome.warnings.length > 0 ? "warning" : "success" });
      onNotification?.(text, outcome.warnings.length > 0 ? "warning" : "success");
    } catch (error) {
      setMessage({ text: error instanceof Error ? error.message : t(K + "importFailed"), tone: "error" });
    } finally {
      // The same file can be chosen again.
      input.value = "";
      setBusy(false);
    }
  };

  const status = service.getConnectionStatus();
  const pollOff = providerId === "3cx" && !(Number(values.pollIntervalMs) > 0);
  return (
    <div className="cvl-comm-settings" data-tab="settings">
      <div className="cvl-bo-card">
        <label className="cvl-bo-check">
          <input
            type="checkbox"
            checked={form.enableCallerId}
            onChange={(e) => setForm((f) => ({ ...f, enableCallerId: e.target.checked }))}
          />
          {t(K + "enableCallerId")}
        </label>
        <label className="cvl-bo-field">
          {t(K + "provider")}
          <select value={providerId} onChange={(e) => chooseProvider(e.target.value)}>
            <option value="">{t(K + "chooseProvider")}</option>
            {options.map((o) => (
              <option key={o.id} value={o.id}>
                {o.label + (o.id === "generic_sip" ? " ★" : "")}
              </option>
            ))}
          </select>
        </label>
        <label className="cvl-bo-check">
          <input
            type="checkbox"
            checked={form.autoReconnect}
            onChange={(e) => setForm((f) => ({ ...f, autoReconnect: e.target.checked }))}
          />
          {t(K + "autoReconnect")}
        </label>
        <p className="cvl-comm-status">
          <StatusDot status={status} /> {t(K + "status." + status)}
        </p>
        <p className="cvl-bo-muted">{t(K + "productionNote")}</p>
        {pollOff && <p className="cvl-bo-warning">{t(K + "pollWarning")}</p>}
      </div>
      {schema && (
        <div className="cvl-bo-card">
          <h3>{providerName}</h3>
          <div className="cvl-bo-fields">
            {schema.fields.map((field) => (
              <FieldInput
                key={field.key}
                field={field}
                value={values[field.key]}
                stored={values["__has_" + field.key] === true}
                error={errors[field.key]}
                onChange={(v) => setValue(field.key, v)}
              />
            ))}
          </div>
        </div>
      )}
      {message && (
        <p className={"cvl-comm-message cvl-comm-message-" + message.tone} role="status">
          {message.text}
        </p>
      )}
      <div className="cvl-bo-toolbar">
        <button type="button" className="cvl-bo-button" disabled={busy} onClick={() => void test()}>
          {t(K + "testConnection")}
        </button>
        <button type="button" className="cvl-bo-button" disabled={busy} onClick={() => void diagnose()}>
          {t(K + "diagnostics")}
        </button>
        <button
          type="button"
          className="cvl-bo-button cvl-bo-primary"
          disabled={busy}
          onClick={() => void save()}
        >
          {t(K + "save")}
        </button>
        <span className="cvl-bo-grow" />
        <button type="button" className="cvl-bo-button" disabled={busy} onClick={() => void exportNow()}>
          {t(K + "export")}
        </button>
        <button
          type="button"
          className="cvl-bo-button"
          disabled={busy}
          onClick={() => fileInput.current?.click()}
        >
          {t(K + "import")}
        </button>
        <input
          ref={fileInput}
          type="file"
          accept="application/json,.json"
          hidden
          data-testid="comm-import-file"
          onChange={(e) => void importFile(e)}
        />
      </div>
      {diagnostics && (
        <div className="cvl-bo-card cvl-comm-diagnostics" data-section="diagnostics">
          <h3>
            {t(K + (diagnostics.ok ? "diagnosticsOk" : "diagnosticsIssues"), { name: diagnostics.name })}
          </h3>
          <strong>
            {diagnostics.name} — {diagnostics.status}
          </strong>
          <ul>
            {diagnostics.messages.map((m, i) => (
              <li key={i}>{m}</li>
            ))}
          </ul>
          <pre>{diagnostics.details}</pre>
        </div>
      )}
    </div>
  );
}

interface FieldInputProps {
  field: ProviderField;
  value: unknown;
  stored: boolean;
  error?: string;
  onChange: (value: unknown) => void;
}

function FieldInput({ field, value, stored, error, onChange }: FieldInputProps) {
  const id = "cvl-comm-field-" + field.key;
  const described = [field.description ? id + "-desc" : "", error ? id + "-err" : ""]
    .filter(Boolean)
    .join(" ");
  const common = { id, "aria-invalid": error ? true : undefined, "aria-describedby": described || undefined };
  let input;
  if (field.type === "boolean")
    input = (
      <input
        {...common}
        type="checkbox"
        checked={value === true}
        onChange={(e) => onChange(e.target.checked)}
      />
    );
  else if (field.type === "select")
    input = (
      <select {...common} value={String(value ?? "")} onChange={(e) => onChange(e.target.value)}>
        {(field.options ?? []).map((o) => (
          <option key={o.value} value={o.value}>
            {o.label}
          </option>
        ))}
      </select>
    );
  else if (field.type === "number")
    input = (
      <input
        {...common}
        type="number"
        inputMode="numeric"
        min={field.min}
        max={field.max}
        value={value === undefined || value === null ? "" : String(value)}
        // An emptied box stays empty (and a required one says so), not 0.
        onChange={(e) => onChange(e.target.value === "" ? "" : Number(e.target.value))}
      />
    );
  else
    input = (
      <input
        {...common}
        type={field.type === "password" ? "password" : "text"}
        autoComplete={field.type === "password" ? "new-password" : "off"}
        placeholder={field.type === "password" && stored ? SECRET_PLACEHOLDER : field.placeholder}
        value={String(value ?? "")}
        onChange={(e) => onChange(e.target.value)}
      />
    );
  return (
    <div className={"cvl-bo-field" + (field.type === "boolean" ? " cvl-comm-field-check" : "")}>
      <label htmlFor={id}>
        {field.label}
        {field.required ? " *" : ""}
      </label>
      {input}
      {field.description && (
        <small id={id + "-desc"} className="cvl-bo-muted">
          {field.description}
        </small>
      )}
      {error && (
        <small id={id + "-err"} className="cvl-bo-error">
          {error}
        </small>
      )}
    </div>
  );
}
