// @vitest-environment node
import { describe, expect, it } from "vitest";
import { ServiceLog } from "../serviceLog";
import { DEFAULT_COMMUNICATION_SETTINGS, type CommunicationSettings, type ProviderConfig } from "../types";
import { ProviderConfigService, type SecretCodec } from "./configService";
import { en } from "../../../i18n/dictionaries/en";
import { lookup } from "../../../i18n/translate";
import { createBuiltInProviders, providerDescriptionKey } from "./index";
import { GenericSipProvider } from "./sip/genericSipProvider";
import type { SipUserAgent } from "./sip/userAgent";
import { createWebApiProviders } from "./webApi/webApiProvider";
import { ProviderRegistry } from "./registry";

/** Reversible "encryption" that refuses values sealed on another station. */
const codec: SecretCodec = {
  encrypt: async (plain) => "aes1:" + btoa(plain),
  decrypt: async (stored) => {
    if (!stored.startsWith("aes1:")) return stored;
    if (stored.startsWith("aes1:foreign"))
      throw new Error("The operation failed for an operation-specific reason");
    return atob(stored.slice(5));
  },
  isEncrypted: (value) => typeof value === "string" && value.startsWith("aes1:"),
};

function service() {
  const registry = new ProviderRegistry();
  for (const p of createBuiltInProviders()) registry.register(p);
  const log = new ServiceLog();
  let saved: CommunicationSettings | null = null;
  const config = new ProviderConfigService({
    registry,
    secrets: codec,
    log,
    storage: { load: () => saved ?? { ...DEFAULT_COMMUNICATION_SETTINGS }, save: (s) => void (saved = s) },
  });
  return { config, registry, log };
}

function settingsWith(id: string, stored: ProviderConfig): CommunicationSettings {
  return { ...DEFAULT_COMMUNICATION_SETTINGS, providerId: "generic_sip", providerConfigs: { [id]: stored } };
}

const SIP = { server: "pbx.example", username: "201", password: "pw", transport: "udp" };

describe("the provider registry", () => {
  it("holds all seven providers, Generic SIP first", () => {
    const { registry } = service();
    expect(registry.options().map((o) => o.id)).toEqual([
      "generic_sip",
      "3cx",
      "ringcentral",
      "bt_cloud_voice",
      "gamma",
      "asterisk",
      "freepbx",
    ]);
    expect(registry.first()?.id).toBe("generic_sip");
    for (const { id } of registry.options()) expect(lookup(en, providerDescriptionKey(id)), id).toBeTruthy();
  });
});

describe("ProviderConfigService tests and diagnostics", () => {
  /** A Generic SIP whose registrar answers 200 at once. */
  function withSip() {
    const registry = new ProviderRegistry();
    const ua = {
      start: async () => ({
        agentId: "a",
        publicAddress: "192.168.1.20",
        localPort: 5062,
        transport: "udp" as const,
      }),
      stop: async () => undefined,
      send: async () => ({
        status: 200,
        reason: "OK",
        headers: {},
        body: "",
        publicAddress: "",
        publicPort: 0,
      }),
      signRequest: async (_a: string, r: never) => r,
      generateTag: async () => "t",
      trying: async () => undefined,
      ringing: async () => undefined,
      onInvite: () => () => undefined,
      onCallMissed: () => () => undefined,
      onCallEnded: () => () => undefined,
      onMessage: () => () => undefined,
      onError: () => () => undefined,
    } satisfies SipUserAgent;
    registry.register(new GenericSipProvider({ userAgent: () => ua, log: new ServiceLog() }));
    for (const p of createWebApiProviders({ requester: () => null, log: new ServiceLog() }))
      registry.register(p);
    return new ProviderConfigService({ registry, secrets: codec, log: new ServiceLog() });
  }

  it.each<[string, string, ProviderConfig, object]>([
    [
      "a registered SIP line",
      "generic_sip",
      { ...SIP, port: 5060 },
      { ok: true, message: "SIP registered — live Caller ID listening is active" },
    ],
    [
      "an invalid entry",
      "generic_sip",
      { port: 5060, transport: "udp" },
      { ok: false, message: "SIP Server is required; Username is required; Password is required" },
    ],
    [
      "a start that fails",
      "gamma",
      { server: "pbx", username: "u", password: "p" },
      { ok: false, message: "Gamma: No fetch available for HTTP VoIP transport" },
    ],
    ["an unknown provider", "fax", {}, { ok: false, message: "Provider not registered" }],
  ])("testConnection: %s", async (_case, id, values, expected) => {
    expect(await withSip().testConnection(id, values)).toEqual(expected);
  });

  it("diagnoses a provider without diagnostics of its own from the settings", async () => {
    const config = withSip();
    const settings = settingsWith("generic_sip", { ...SIP, port: 5060 });
    expect(await config.runDiagnostics("generic_sip", settings, { activeProviderId: null })).toEqual({
      ok: true,
      messages: [
        "Configuration validates against metadata",
        "Runtime status: disconnected",
        "Selected as active provider in settings",
        "Test connection: SIP registered — live Caller ID listening is active",
      ],
    });
    expect(await config.runDiagnostics("fax", settings)).toEqual({
      ok: false,
      messages: ["Provider not found in registry"],
    });
  });
});

describe("ProviderConfigService schemas", () => {
  it("overrides base fields key by key in base order and appends new ones", () => {
    const { config } = service();
    const rc = config.getSchema("ringcentral").fields;
    expect(rc.map((f) => f.key)).toEqual([
      "server",
      "port",
      "username",
      "password",
      "extension",
      "accountId",
      "apiKey",
      "defaultCountryCode",
      "simulateIncomingOnConnect",
      "clientId",
      "clientSecret",
    ]);
    expect(rc.find((f) => f.key === "password")).toMatchObject({ required: false, secret: true });
    expect(rc.find((f) => f.key === "clientSecret")).toMatchObject({ type: "password", secret: true });
    expect(config.getSchema("asterisk").fields.find((f) => f.key === "port")).toMatchObject({
      label: "AMI Port",
      required: true,
      defaultValue: 5038,
      min: 1,
    });
    expect(config.getSchema("generic_sip").fields.map((f) => f.key)).toContain("keepaliveIntervalMs");
  });

  it("fills defaults under the stored configuration", () => {
    const { config } = service();
    const settings = settingsWith("generic_sip", { server: "pbx.example" });
    expect(config.getProviderConfig(settings, "generic_sip")).toMatchObject({
      server: "pbx.example",
      port: 5060,
      transport: "udp",
      expires: 3600,
      keepaliveIntervalMs: 30000,
      localPort: 0,
      defaultCountryCode: "44",
      simulateIncomingOnRegister: false,
    });
    expect(config.getProviderConfig(DEFAULT_COMMUNICATION_SETTINGS, "ringcentral").server).toMatch(
      /^https:\/\//,
    );
    expect(config.getProviderConfig(DEFAULT_COMMUNICATION_SETTINGS, "3cx").port).toBe(443);
  });
});

describe("ProviderConfigService.validate", () => {
  it.each<[string, ProviderConfig, string[]]>([
    [
      "generic_sip",
      {},
      [
        "SIP Server is required",
        "Port is required",
        "Transport is required",
        "Username is required",
        "Password is required",
      ],
    ],
    ["generic_sip", { ...SIP, port: "abc" }, ["Port must be a number"]],
    ["generic_sip", { ...SIP, port: 0 }, ["Port must be ≥ 1"]],
    ["generic_sip", { ...SIP, port: 70000 }, ["Port must be ≤ 65535"]],
    ["generic_sip", { ...SIP, port: 5060, transport: "sctp" }, ["Transport has an invalid value"]],
    ["generic_sip", { ...SIP, port: 5060, defaultCountryCode: "+44" }, ["Digits only (1–4)"]],
    ["generic_sip", { ...SIP, port: 5060, expires: 30 }, ["Register Expires (sec) must be ≥ 60"]],
    ["generic_sip", { ...SIP, port: 5060, username: "   " }, ["Username is required"]],
    ["3cx", { server: "pbx", username: "u", password: "p" }, []],
    ["freepbx", { server: "pbx", username: "u" }, ["AMI Secret is required"]],
  ])("%s %j gives %j", (id, values, messages) => {
    expect(
      service()
        .config.validate(id, values)
        .map((e) => e.message),
    ).toEqual(messages);
  });

  it("refuses an unknown provider", () => {
    expect(service().config.validate("fax", {})).toEqual([
      { key: "providerId", message: "Unknown provider" },
    ]);
  });

  it.each([
    ["a server with a line break", { server: "pbx\r\nAction: Originate" }, "SIP Server"],
    ["a password with a NUL", { password: "pw\u0000x" }, "Password"],
    ["an extension with a tab", { extension: "20\t1" }, "Extension"],
    ["a username with DEL", { username: "u\u007f" }, "Username"],
  ])("refuses %s", (_case, values, label) => {
    const errors = service().config.validate("generic_sip", { ...SIP, port: 5060, ...values });
    expect(errors.map((e) => e.message)).toEqual([`${label} must not contain control characters`]);
  });
});

describe("ProviderConfigService.prepareSave", () => {
  it.each<[string, ProviderConfig, ProviderConfig, number]>([
    ["udp to tls moves the default port", { ...SIP, port: 5060 }, { transport: "tls" }, 5061],
    ["tls back to tcp moves it back", { ...SIP, transport: "tls", port: 5061 }, { transport: "tcp" }, 5060],
    ["a custom port stays", { ...SIP, port: 5080 }, { transport: "tls" }, 5080],
    ["a port given with the change wins", { ...SIP, port: 5060 }, { transport: "tls", port: 5070 }, 5070],
  ])("%s", async (_case, stored, entered, port) => {
    const { config } = service();
    const result = await config.prepareSave("generic_sip", settingsWith("generic_sip", stored), entered);
    expect(result.errors).toEqual([]);
    expect(result.settings.providerConfigs.generic_sip.port).toBe(port);
  });

  it("keeps the stored secret when the field is left blank, and encrypts a new one", async () => {
    const { config } = service();
    const stored = { ...SIP, port: 5060, password: await codec.encrypt("old-secret") };
    const settings = settingsWith("generic_sip", stored);
    const editable = config.getEditableConfig(settings, "generic_sip");
    expect(editable).toMatchObject({ password: "", __has_password: true });

    const kept = await config.prepareSave("generic_sip", settings, { ...editable, extension: "202" });
    expect(kept.errors).toEqual([]);
    expect(kept.settings.providerConfigs.generic_sip).toMatchObject({
      password: stored.password,
      extension: "202",
    });
    expect(kept.settings.providerConfigs.generic_sip).not.toHaveProperty("__has_password");
    expect(kept.plainConfig.password).toBe("old-secret");

    const changed = await config.prepareSave("generic_sip", settings, {
      ...editable,
      password: "new-secret",
    });
    expect(changed.settings.providerConfigs.generic_sip.password).toBe(await codec.encrypt("new-secret"));
  });

  it("answers the settings unchanged with the errors when the entry is invalid", async () => {
    const { config } = service();
    const settings = settingsWith("generic_sip", { ...SIP, port: 5060 });
    const result = await config.prepareSave("generic_sip", settings, { server: "" });
    expect(result.settings).toBe(settings);
    expect(result.errors.map((e) => e.message)).toEqual(["SIP Server is required"]);
  });

  it("leaves a secret sealed on another station as it is and logs it", async () => {
    const { config, log } = service();
    const settings = settingsWith("generic_sip", { ...SIP, port: 5060, password: "aes1:foreign-key" });
    const plain = await config.decryptSecrets(
      "generic_sip",
      config.getProviderConfig(settings, "generic_sip"),
    );
    expect(plain.password).toBe("aes1:foreign-key");
    expect(log.list().map((e) => e.message)).toContain("settings.decrypt_failed");
    const saved = await config.prepareSave("generic_sip", settings, { extension: "9" });
    expect(saved.settings.providerConfigs.generic_sip.password).toBe("aes1:foreign-key");
  });
});

describe("ProviderConfigService export and import", () => {
  const stored = settingsWith("generic_sip", { ...SIP, port: 5060, password: "aes1:c2VjcmV0" });

  it("exports version 1 with the secrets still encrypted, and imports it back", () => {
    const { config } = service();
    const file = config.exportConfiguration(stored);
    expect(file).toMatchObject({ version: 1, settings: stored });
    expect(Number.isNaN(Date.parse(file.exportedAt))).toBe(false);
    const back = config.parseImport(JSON.stringify(file));
    expect(back).toEqual({ ok: true, settings: stored, warnings: [] });
  });

  it.each<[string, unknown, object]>([
    [
      "a bare settings object",
      { enableCallerId: 1, providerId: "3cx", providerConfigs: { "3cx": { server: "pbx" } } },
      {
        ok: true,
        settings: {
          enableCallerId: false,
          providerId: "3cx",
          autoReconnect: true,
          providerConfigs: { "3cx": { server: "pbx" } },
        },
        warnings: [
          { key: "username", message: "3CX Username is required" },
          { key: "password", message: "3CX Password is required" },
        ],
      },
    ],
    [
      "autoReconnect false and an unknown provider",
      { settings: { autoReconnect: false, providerId: "fax", enableCallerId: true } },
      {
        ok: true,
        settings: { enableCallerId: true, providerId: "", autoReconnect: false, providerConfigs: {} },
        warnings: [],
      },
    ],
    ["text that is not JSON", "{not json", { ok: false, error: "Invalid JSON" }],
    ["a list", [1, 2], { ok: false, error: "Invalid JSON" }],
    [
      "settings that are not an object",
      { version: 1, settings: "x" },
      { ok: false, error: "Missing settings object" },
    ],
  ])("%s", (_case, input, expected) => {
    expect(service().config.parseImport(input)).toEqual(expected);
  });

  it("warns about control characters in an imported configuration", () => {
    const result = service().config.parseImport({
      providerId: "asterisk",
      providerConfigs: { asterisk: { server: "pbx", username: "admin\r\nAction: Originate", password: "x" } },
    });
    expect(result.ok && result.warnings).toEqual([
      { key: "username", message: "AMI Username must not contain control characters" },
    ]);
  });
});
