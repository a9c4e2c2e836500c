// Validates, encrypts, tests, diagnoses, exports and imports provider
// configurations for the settings and communication screens.
import { credentialStore } from "../credentialStore";
import { errorText, serviceLog, type ServiceLog } from "../serviceLog";
import {
  COMMUNICATION_SETTINGS_KEY,
  DEFAULT_COMMUNICATION_SETTINGS,
  isProviderId,
  type CommunicationSettings,
  type ProviderConfig,
} from "../types";
import { isSecretField, portFollowingTransport, schemaDefaults, schemaFor } from "./fields";
import type { ProviderRegistry } from "./registry";
import type { ProviderDiagnostics, ProviderSchema } from "./types";
import { validateFields, type FieldError } from "./validation";

/** Encrypts and decrypts secrets (the communication service's credential store). */
export interface SecretCodec {
  encrypt(plain: string): Promise<string>;
  decrypt(stored: string): Promise<string>;
  isEncrypted(value: unknown): boolean;
}

/** Where the communication settings live. */
export interface SettingsStorage {
  load(): CommunicationSettings;
  save(settings: CommunicationSettings): void;
}

export interface SaveResult {
  settings: CommunicationSettings;
  errors: FieldError[];
  /** The configuration as entered and merged, secrets in the clear. */
  plainConfig: ProviderConfig;
}

export interface TestResult {
  ok: boolean;
  message: string;
}

export interface ConfigurationExport {
  version: 1;
  exportedAt: string;
  settings: CommunicationSettings;
}

export type ImportResult =
  { ok: true; settings: CommunicationSettings; warnings: FieldError[] } | { ok: false; error: string };

export const SECRET_PLACEHOLDER = "•••••••• (leave blank to keep)";

const MARKER_PREFIX = "__has_";

export const TEST_MESSAGES = {
  sip: "SIP registered — live Caller ID listening is active",
  threeCxNoPoll:
    "Auth OK, but live Caller ID is not verified (3CX poll is off). Prefer Generic SIP for production Caller ID.",
  other: "Auth OK — live Caller ID not verified for this provider. Prefer Generic SIP for production.",
} as const;

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function withoutMarkers(values: ProviderConfig): ProviderConfig {
  const out: ProviderConfig = {};
  for (const [key, value] of Object.entries(values)) if (!key.startsWith(MARKER_PREFIX)) out[key] = value;
  return out;
}

function isBlank(value: unknown): boolean {
  return value === undefined || value === null || (typeof value === "string" && value.trim() === "");
}

function copySettings(settings: CommunicationSettings): CommunicationSettings {
  return { ...settings, providerConfigs: { ...settings.providerConfigs } };
}

/** Settings as stored in local storage; an unreadable or missing value counts as the defaults. */
export const localSettingsStorage: SettingsStorage = {
  load() {
    try {
      const raw = localStorage.getItem(COMMUNICATION_SETTINGS_KEY);
      const parsed: unknown = raw ? JSON.parse(raw) : null;
      if (!isRecord(parsed)) return copySettings(DEFAULT_COMMUNICATION_SETTINGS);
      return {
        enableCallerId: parsed.enableCallerId === true,
        providerId: isProviderId(parsed.providerId) ? parsed.providerId : "",
        autoReconnect: parsed.autoReconnect !== false,
        providerConfigs: isRecord(parsed.providerConfigs)
          ? (parsed.providerConfigs as Record<string, ProviderConfig>)
          : {},
      };
    } catch {
      return copySettings(DEFAULT_COMMUNICATION_SETTINGS);
    }
  },
  save(settings) {
    try {
      localStorage.setItem(COMMUNICATION_SETTINGS_KEY, JSON.stringify(settings));
    } catch {
      // storage full or switched off: the settings stay for this session
    }
  },
};

export interface ProviderConfigServiceOptions {
  registry: ProviderRegistry;
  /** The communication service's credential store unless given. */
  secrets?: SecretCodec;
  storage?: SettingsStorage;
  log?: ServiceLog;
}

export class ProviderConfigService {
  private readonly registry: ProviderRegistry;
  private readonly secrets: SecretCodec;
  private readonly storage: SettingsStorage;
  private readonly log: ServiceLog;

  constructor(options: ProviderConfigServiceOptions) {
    this.registry = options.registry;
    this.secrets = options.secrets ?? credentialStore;
    this.storage = options.storage ?? localSettingsStorage;
    this.log = options.log ?? serviceLog;
  }

  getSchema(providerId: string): ProviderSchema {
    return this.registry.get(providerId)?.settingsMetadata ?? schemaFor(providerId);
  }

  getProviderConfig(settings: CommunicationSettings, providerId: string): ProviderConfig {
    const stored = settings.providerConfigs[providerId];
    return { ...schemaDefaults(this.getSchema(providerId)), ...(isRecord(stored) ? stored : {}) };
  }

  /** Encrypted secrets become "" with a `__has_<key>` marker; the form shows the placeholder. */
  getEditableConfig(settings: CommunicationSettings, providerId: string): ProviderConfig {
    const config = this.getProviderConfig(settings, providerId);
    for (const field of this.getSchema(providerId).fields) {
      const value = config[field.key];
      if (isSecretField(field) && typeof value === "string" && this.secrets.isEncrypted(value)) {
        config[field.key] = "";
        config[MARKER_PREFIX + field.key] = true;
      }
    }
    return config;
  }

  validate(providerId: string, values: ProviderConfig): FieldError[] {
    if (!isProviderId(providerId)) return [{ key: "providerId", message: "Unknown provider" }];
    return validateFields(this.getSchema(providerId).fields, values);
  }

  async encryptSecrets(providerId: string, values: ProviderConfig): Promise<ProviderConfig> {
    const out = withoutMarkers(values);
    for (const field of this.getSchema(providerId).fields) {
      const value = out[field.key];
      if (
        isSecretField(field) &&
        typeof value === "string" &&
        value !== "" &&
        !this.secrets.isEncrypted(value)
      )
        out[field.key] = await this.secrets.encrypt(value);
    }
    return out;
  }

  /** A value this station cannot decrypt (another station's key) is logged and left as it is. */
  async decryptSecrets(providerId: string, values: ProviderConfig): Promise<ProviderConfig> {
    const out = withoutMarkers(values);
    for (const field of this.getSchema(providerId).fields) {
      const value = out[field.key];
      if (!isSecretField(field) || typeof value !== "string" || value === "") continue;
      try {
        out[field.key] = await this.secrets.decrypt(value);
      } catch (error) {
        this.log.warn("settings.decrypt_failed", { providerId, key: field.key, error: errorText(error) });
      }
    }
    return out;
  }

  mergeWithStoredSecrets(
    providerId: string,
    entered: ProviderConfig,
    stored: ProviderConfig,
  ): ProviderConfig {
    const out = withoutMarkers(entered);
    for (const field of this.getSchema(providerId).fields)
      if (isSecretField(field) && isBlank(out[field.key]) && !isBlank(stored[field.key]))
        out[field.key] = stored[field.key];
    return out;
  }

  async prepareSave(
    providerId: string,
    settings: CommunicationSettings,
    entered: ProviderConfig,
  ): Promise<SaveResult> {
    const stored = this.getProviderConfig(settings, providerId);
    const entry = this.mergeWithStoredSecrets(providerId, entered, stored);
    const merged =
      providerId === "generic_sip" ? portFollowingTransport(stored, entry) : { ...stored, ...entry };
    const plainConfig = await this.decryptSecrets(providerId, merged);
    const errors = this.validate(providerId, plainConfig);
    if (errors.length > 0) return { settings, errors, plainConfig };
    const encrypted = await this.encryptSecrets(providerId, plainConfig);
    const next = copySettings(settings);
    next.providerConfigs[providerId] = encrypted;
    return { settings: next, errors: [], plainConfig: await this.decryptSecrets(providerId, encrypted) };
  }

  applyConfigToProvider(providerId: string, plainConfig: ProviderConfig): boolean {
    const provider = this.registry.get(providerId);
    if (!provider) return false;
    provider.configure(withoutMarkers(plainConfig));
    return true;
  }

  async testConnection(providerId: string, config: ProviderConfig): Promise<TestResult> {
    const provider = this.registry.get(providerId);
    if (!provider) return { ok: false, message: "Provider not registered" };
    const errors = this.validate(providerId, await this.decryptSecrets(providerId, config));
    if (errors.length > 0) return { ok: false, message: errors.map((e) => e.message).join("; ") };
    try {
      provider.configure(await this.decryptSecrets(providerId, config));
      if (provider.getStatus() !== "connected") await provider.start();
      if (!(await provider.testConnection())) return { ok: false, message: "Connection test failed" };
      if (providerId === "generic_sip") return { ok: true, message: TEST_MESSAGES.sip };
      const poll = Number(provider.getConfig().pollIntervalMs ?? 0);
      if (providerId === "3cx" && !(poll > 0)) return { ok: true, message: TEST_MESSAGES.threeCxNoPoll };
      return { ok: true, message: TEST_MESSAGES.other };
    } catch (error) {
      return { ok: false, message: errorText(error) };
    }
  }

  async runDiagnostics(
    providerId: string,
    settings: CommunicationSettings,
    context: { activeProviderId?: string | null } = {},
  ): Promise<ProviderDiagnostics> {
    const provider = this.registry.get(providerId);
    if (!provider) return { ok: false, messages: ["Provider not found in registry"] };
    try {
      const own = await provider.getDiagnostics();
      if (own) return own;
    } catch (error) {
      this.log.warn("provider.diagnostics_failed", { providerId, error: errorText(error) });
    }
    const config = this.getProviderConfig(settings, providerId);
    const errors = this.validate(providerId, await this.decryptSecrets(providerId, config));
    const messages =
      errors.length > 0
        ? errors.map((e) => "Config: " + e.message)
        : ["Configuration validates against metadata"];
    messages.push("Runtime status: " + provider.getStatus());
    messages.push(
      settings.providerId === providerId
        ? "Selected as active provider in settings"
        : "Not the currently selected settings provider",
    );
    const active = context.activeProviderId === providerId;
    if (active) messages.push("Provider is currently started by ProviderManager");
    // The running provider is not re-configured and re-started under the manager.
    const test: TestResult =
      active && provider.getStatus() === "connected"
        ? { ok: await provider.healthCheck().catch(() => false), message: "health check" }
        : errors.length > 0
          ? { ok: false, message: errors.map((e) => e.message).join("; ") }
          : await this.testConnection(providerId, config);
    messages.push("Test connection: " + test.message);
    const ok = errors.length === 0 && (test.ok || provider.getStatus() === "connected");
    return { ok, messages };
  }

  /** Secrets stay encrypted: the file is only readable where the key is. */
  exportConfiguration(settings: CommunicationSettings): ConfigurationExport {
    return { version: 1, exportedAt: new Date().toISOString(), settings: copySettings(settings) };
  }

  /** An exported file (its text or its parsed value), or a bare settings object. */
  parseImport(data: unknown): ImportResult {
    let value = data;
    if (typeof value === "string") {
      try {
        value = JSON.parse(value);
      } catch {
        return { ok: false, error: "Invalid JSON" };
      }
    }
    if (!isRecord(value)) return { ok: false, error: "Invalid JSON" };
    const source = value.settings === undefined ? value : value.settings;
    if (!isRecord(source)) return { ok: false, error: "Missing settings object" };
    const providerId = isProviderId(source.providerId) ? source.providerId : "";
    const providerConfigs: Record<string, ProviderConfig> = {};
    if (isRecord(source.providerConfigs))
      for (const [id, config] of Object.entries(source.providerConfigs))
        if (isRecord(config)) providerConfigs[id] = config;
    const settings: CommunicationSettings = {
      enableCallerId: source.enableCallerId === true,
      providerId,
      autoReconnect: source.autoReconnect !== false,
      providerConfigs,
    };
    const warnings = providerId
      ? this.validate(providerId, this.getProviderConfig(settings, providerId))
      : [];
    return { ok: true, settings, warnings };
  }

  loadPersisted(): CommunicationSettings {
    return this.storage.load();
  }

  persist(settings: CommunicationSettings): void {
    this.storage.save(settings);
  }
}
