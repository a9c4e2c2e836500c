// The station's one communication service: its telephony settings, the
// provider it runs, the call history and what the screens read of them.
import { callEventHub as defaultHub, type CallEventHub, type Unsubscribe } from "./callEventHub";
import { CallHistoryService } from "./callHistory";
import { pendingTimerCount } from "./concurrency";
import {
  credentialStore as defaultCredentials,
  OBFUSCATED_PREFIX,
  type CredentialStore,
} from "./credentialStore";
import type { HealthSnapshot } from "./healthMonitor";
import { LeakTracker, type LeakSnapshot } from "./leakTracker";
import { ProviderManager, type TimingSpan } from "./providerManager";
import { ProviderConfigService, type SettingsStorage } from "./providers/configService";
import { providerRegistry } from "./providers/index";
import type { ProviderRegistry } from "./providers/registry";
import type { ReconnectSnapshot } from "./reconnectScheduler";
import { errorText, serviceLog, type ServiceLog } from "./serviceLog";
import {
  DEFAULT_COMMUNICATION_SETTINGS,
  type CallEvent,
  type CommunicationSettings,
  type ConnectionStatus,
  type ProviderConfig,
} from "./types";

export interface HardeningSnapshot {
  started: boolean;
  activeProviderId: string | null;
  status: ConnectionStatus;
  mutexPending: number;
  reconnect: ReconnectSnapshot;
  health: HealthSnapshot;
  leaks: LeakSnapshot;
  recentProfiles: TimingSpan[];
}

/** What the status chip and the communication screen show of the connection. */
export interface ConnectionSummary {
  enabled: boolean;
  status: ConnectionStatus;
  providerId: string;
  providerLabel: string;
  extension: string;
  server: string;
  transport: string;
  /** ISO time the provider last came up, or null. */
  lastRegisteredAt: string | null;
}

export interface CommunicationServiceOptions {
  registry?: ProviderRegistry;
  hub?: CallEventHub;
  log?: ServiceLog;
  credentials?: CredentialStore;
  storage?: SettingsStorage;
  manager?: ProviderManager;
  history?: CallHistoryService;
}

function copy(settings: CommunicationSettings): CommunicationSettings {
  const providerConfigs: Record<string, ProviderConfig> = {};
  for (const [id, config] of Object.entries(settings.providerConfigs)) providerConfigs[id] = { ...config };
  return { ...settings, providerConfigs };
}

function textOf(value: unknown): string {
  return typeof value === "string" ? value.trim() : typeof value === "number" ? String(value) : "";
}

export class CommunicationService {
  readonly hub: CallEventHub;
  readonly log: ServiceLog;
  readonly registry: ProviderRegistry;
  readonly manager: ProviderManager;
  readonly history: CallHistoryService;
  readonly configService: ProviderConfigService;
  readonly leakTracker: LeakTracker;
  private settings: CommunicationSettings;

  constructor(options: CommunicationServiceOptions = {}) {
    this.hub = options.hub ?? defaultHub;
    this.log = options.log ?? serviceLog;
    this.registry = options.registry ?? providerRegistry;
    const credentials = options.credentials ?? defaultCredentials;
    this.configService = new ProviderConfigService({
      registry: this.registry,
      secrets: credentials,
      storage: options.storage,
      log: this.log,
    });
    this.manager =
      options.manager ??
      new ProviderManager({
        registry: this.registry,
        hub: this.hub,
        log: this.log,
        afterHealthCheck: () => this.leakTracker.check(),
      });
    this.history =
      options.history ??
      new CallHistoryService({ hub: this.hub, log: this.log, providerName: (id) => this.providerLabel(id) });
    this.leakTracker = new LeakTracker(
      {
        listeners: () => this.hub.listenerCount(),
        timers: () => pendingTimerCount(),
        trackedObjects: () => this.manager.queuedCalls,
      },
      this.log,
    );
    this.settings = this.configService.loadPersisted();
    this.manager.setAutoReconnect(this.settings.autoReconnect);
    void this.upgradeLegacySecrets(credentials);
  }

  getSettings(): CommunicationSettings {
    return copy(this.settings);
  }

  /** Merges (provider configurations one provider at a time), saves, and passes auto-reconnect on. */
  updateSettings(partial: Partial<CommunicationSettings>): CommunicationSettings {
    try {
      const before = this.settings;
      const next: CommunicationSettings = {
        ...before,
        ...partial,
        providerConfigs: { ...before.providerConfigs, ...(partial.providerConfigs ?? {}) },
      };
      this.settings = copy(next);
      this.configService.persist(this.settings);
      if (next.autoReconnect !== before.autoReconnect) this.manager.setAutoReconnect(next.autoReconnect);
    } catch (error) {
      this.log.error("settings.update_failed", { error: errorText(error) });
    }
    return this.getSettings();
  }

  /** Saves, hands the chosen provider its configuration and starts it. */
  async applySettings(partial: Partial<CommunicationSettings>): Promise<CommunicationSettings> {
    try {
      this.updateSettings(partial);
      await this.startFrom(this.settings);
    } catch (error) {
      this.log.error("settings.apply_failed", { error: errorText(error) });
    }
    return this.getSettings();
  }

  async resetToDefaults(): Promise<CommunicationSettings> {
    try {
      this.settings = copy(DEFAULT_COMMUNICATION_SETTINGS);
      this.configService.persist(this.settings);
      this.manager.setAutoReconnect(this.settings.autoReconnect);
      this.manager.setDesiredProvider(null);
      await this.manager.stop();
    } catch (error) {
      this.log.error("settings.reset_failed", { error: errorText(error) });
    }
    return this.getSettings();
  }

  listProviderOptions(): { id: string; label: string }[] {
    try {
      return this.registry.options();
    } catch {
      return [];
    }
  }

  getConnectionStatus(): ConnectionStatus {
    try {
      return this.manager.getStatus();
    } catch {
      return "disconnected";
    }
  }

  getHardeningSnapshot(): HardeningSnapshot {
    return {
      started: this.manager.isStarted(),
      activeProviderId: this.manager.getActiveProviderId(),
      status: this.getConnectionStatus(),
      mutexPending: this.manager.mutexPending,
      reconnect: this.manager.reconnectSnapshot(),
      health: this.manager.healthSnapshot(),
      leaks: this.leakTracker.check(),
      recentProfiles: this.manager.getProfiles(),
    };
  }

  /** Reloads the settings and starts from them; true when a provider runs. */
  async start(): Promise<boolean> {
    try {
      this.settings = this.configService.loadPersisted();
      return await this.startFrom(this.settings);
    } catch (error) {
      this.log.error("service.start_failed", { error: errorText(error) });
      return false;
    }
  }

  async stop(): Promise<void> {
    try {
      this.manager.setDesiredProvider(null);
      await this.manager.stop();
    } catch (error) {
      this.log.error("service.stop_failed", { error: errorText(error) });
    }
  }

  /** Only with caller ID on: the running provider again, else a fresh start from the settings. */
  async reconnect(): Promise<boolean> {
    try {
      if (!this.settings.enableCallerId) return false;
      if (this.settings.autoReconnect && this.manager.getActiveProviderId())
        return await this.manager.reconnect();
      return await this.startFrom(this.settings);
    } catch (error) {
      this.log.error("service.reconnect_failed", { error: errorText(error) });
      return false;
    }
  }

  subscribeIncoming(listener: (event: CallEvent) => void): Unsubscribe {
    return this.hub.onIncomingCall(listener);
  }

  subscribeOutgoing(listener: (event: CallEvent) => void): Unsubscribe {
    return this.hub.onOutgoingCall(listener);
  }

  // ---- for the chip and the communication screen ----

  providerLabel(providerId: string): string {
    return this.registry.get(providerId)?.displayName ?? providerId;
  }

  getConnectionSummary(): ConnectionSummary {
    const settings = this.settings;
    const providerId = this.manager.getActiveProviderId() ?? settings.providerId;
    let config: ProviderConfig;
    try {
      config = providerId
        ? (this.registry.get(providerId)?.getConfig() ?? settings.providerConfigs[providerId] ?? {})
        : {};
    } catch {
      config = {};
    }
    return {
      enabled: settings.enableCallerId,
      status: this.getConnectionStatus(),
      providerId,
      providerLabel: providerId ? this.providerLabel(providerId) : "",
      extension: textOf(config.extension) || textOf(config.username),
      server: textOf(config.server),
      transport: textOf(config.transport),
      lastRegisteredAt: this.manager.getLastConnectedAt(),
    };
  }

  // ---- inside ----

  private async startFrom(settings: CommunicationSettings): Promise<boolean> {
    this.manager.setAutoReconnect(settings.autoReconnect);
    if (!settings.enableCallerId || !settings.providerId) {
      if (settings.enableCallerId) this.log.info("provider.start_skipped", { reason: "no_providerId" });
      this.manager.setDesiredProvider(null);
      await this.manager.stop();
      return false;
    }
    const id = settings.providerId;
    const stored = this.configService.getProviderConfig(settings, id);
    const plain = await this.configService.decryptSecrets(id, stored);
    this.configService.applyConfigToProvider(id, plain);
    return this.manager.start(id);
  }

  // "obf1:" values of an older station are re-encrypted while the old key is still readable.
  private async upgradeLegacySecrets(credentials: CredentialStore): Promise<void> {
    try {
      let changed = false;
      const configs = copy(this.settings).providerConfigs;
      for (const config of Object.values(configs))
        for (const [key, value] of Object.entries(config))
          if (typeof value === "string" && value.startsWith(OBFUSCATED_PREFIX)) {
            config[key] = await credentials.upgrade(value);
            changed = changed || config[key] !== value;
          }
      if (changed) this.updateSettings({ providerConfigs: configs });
    } catch (error) {
      this.log.warn("credentials.upgrade_failed", { error: errorText(error) });
    }
  }
}

/** The page's one communication service. */
export const communicationService = new CommunicationService();
communicationService.history.startListening();
