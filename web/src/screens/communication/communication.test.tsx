import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { readRestaurantSettingsLocal } from "../../services/settings/settingsMirror";
import { CallEventHub } from "../../services/telephony/callEventHub";
import { CommunicationService } from "../../services/telephony/communicationService";
import { CredentialStore, type CredentialKeyStore } from "../../services/telephony/credentialStore";
import { schemaDefaults, schemaFor } from "../../services/telephony/providers/fields";
import { ProviderRegistry } from "../../services/telephony/providers/registry";
import type { TelephonyProvider } from "../../services/telephony/providers/types";
import { ServiceLog } from "../../services/telephony/serviceLog";
import {
  CALL_HISTORY_KEY,
  DEFAULT_COMMUNICATION_SETTINGS,
  type CallEvent,
  type CallHistoryEntry,
  type CommunicationSettings,
  type ConnectionStatus,
  type ProviderConfig,
  type ProviderId,
  type ProviderListener,
} from "../../services/telephony/types";
import { CommunicationPage } from "./CommunicationPage";
import {
  canAdvance,
  todayFigures,
  wizardPort,
  wizardSteps,
  wizardTestConfig,
  type WizardStep,
  type WizardValues,
} from "./communicationRules";

/** A provider that connects at once and keeps what it is configured with. */
class FakeProvider {
  status: ConnectionStatus = "disconnected";
  config: ProviderConfig;
  listener: ProviderListener | null = null;
  readonly settingsMetadata;
  readonly providerVersion = "1.0.0";
  constructor(
    readonly id: ProviderId,
    readonly displayName: string,
  ) {
    this.settingsMetadata = schemaFor(id);
    this.config = schemaDefaults(this.settingsMetadata);
  }
  getConfig = () => ({ ...this.config });
  configure = (partial: ProviderConfig) => void (this.config = { ...this.config, ...partial });
  setListener = (l: ProviderListener | null) => void (this.listener = l);
  getStatus = () => this.status;
  start = async () => void (this.status = "connected");
  stop = async () => void (this.status = "disconnected");
  reconnect = async () => void (this.status = "connected");
  testConnection = async () => true;
  healthCheck = async () => true;
  getDiagnostics = async () => null;
}

function memoryKeyStore(): CredentialKeyStore {
  const keys = new Map<string, CryptoKey>();
  return {
    read: async (id) => keys.get(id) ?? null,
    loadOrAdd: async (id, candidate) => {
      if (!keys.has(id)) keys.set(id, candidate);
      return keys.get(id)!;
    },
  };
}

interface Rig {
  service: CommunicationService;
  stored: { settings: CommunicationSettings; saves: number };
  providers: Record<string, FakeProvider>;
  log: ServiceLog;
}

function rig(settings: Partial<CommunicationSettings> = {}): Rig {
  const registry = new ProviderRegistry();
  const providers = {
    generic_sip: new FakeProvider("generic_sip", "Generic SIP"),
    "3cx": new FakeProvider("3cx", "3CX"),
  };
  for (const p of Object.values(providers)) registry.register(p as unknown as TelephonyProvider);
  const log = new ServiceLog();
  const stored = { settings: { ...DEFAULT_COMMUNICATION_SETTINGS, ...settings }, saves: 0 };
  const service = new CommunicationService({
    registry,
    log,
    hub: new CallEventHub(log),
    credentials: new CredentialStore({ keyStore: memoryKeyStore(), log }),
    storage: {
      load: () => structuredClone(stored.settings),
      save: (s) => {
        stored.settings = structuredClone(s);
        stored.saves++;
      },
    },
  });
  service.history.startListening();
  return { service, stored, providers, log };
}

function call(callId: string, state: CallEvent["state"] = "ringing"): CallEvent {
  return {
    eventId: "evt-" + callId + state,
    providerId: "generic_sip",
    callId,
    phoneNumber: "+4477009001" + callId.slice(-2),
    direction: "inbound",
    state,
    occurredAt: new Date().toISOString(),
  };
}

function entry(over: Partial<CallHistoryEntry>): CallHistoryEntry {
  return {
    id: "ch-" + Math.random(),
    kind: "incoming",
    phoneNumber: "+447700900123",
    callId: "c" + Math.random(),
    providerId: "generic_sip",
    providerName: "Generic SIP",
    time: new Date().toISOString(),
    durationSeconds: 0,
    ...over,
  };
}

const card = (key: string) => document.querySelector(`[data-card="${key}"] strong`)?.textContent;

beforeEach(() => localStorage.clear());
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("dashboard", () => {
  it("shows the snapshot and falls back to the empty disconnected one when building it fails", async () => {
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval"] });
    const { service, log } = rig({ enableCallerId: true, providerId: "generic_sip" });
    await service.start();
    localStorage.setItem(
      CALL_HISTORY_KEY,
      JSON.stringify([
        entry({ durationSeconds: 65 }),
        entry({ durationSeconds: 125 }),
        entry({ kind: "missed" }),
        entry({ time: "2020-01-01T10:00:00.000Z", durationSeconds: 999 }),
      ]),
    );
    render(<CommunicationPage service={service} />);
    expect([
      card("connectionStatus"),
      card("registeredProvider"),
      card("todayCalls"),
      card("missedCalls"),
      card("averageDuration"),
    ]).toEqual(["Connected", "Generic SIP", "3", "1", "1:35"]);
    expect(screen.getByText("Provider Information").parentElement!.textContent).toContain("Server—");

    vi.spyOn(service.history, "list").mockImplementation(() => {
      throw new Error("storage gone");
    });
    act(() => void vi.advanceTimersByTime(5000));
    expect([card("connectionStatus"), card("registeredProvider"), card("todayCalls")]).toEqual([
      "Disconnected",
      "None",
      "0",
    ]);
    expect(screen.getByText("No active provider.")).toBeTruthy();
    expect(log.list().some((e) => e.message === "dashboard.snapshot_failed")).toBe(true);
  });

  it("replaces a call's row on update and drops it when it ends; the history keeps it", async () => {
    const { service } = rig();
    render(<CommunicationPage service={service} />);
    const rows = () =>
      [...document.querySelectorAll("[data-section=calls] tbody tr")].map((r) => r.getAttribute("data-call"));
    act(() => {
      service.hub.emitIncomingCall(call("c01"));
      service.hub.emitIncomingCall(call("c02"));
    });
    expect(rows()).toEqual(["c02", "c01"]);
    act(() => service.hub.emitCallUpdated(call("c01", "answered")));
    expect(rows()).toEqual(["c01", "c02"]);
    expect(document.querySelector('[data-call="c01"]')!.textContent).toContain("Answered");
    act(() => service.hub.emitCallEnded(call("c01", "ended")));
    act(() => service.hub.emitCallUpdated(call("c02", "missed")));
    expect(screen.getByText("No active calls.")).toBeTruthy();
    await waitFor(() =>
      expect(
        service.history
          .list()
          .map((e) => e.callId)
          .sort(),
      ).toEqual(["c01", "c02"]),
    );
  });

  it("Test Connection without a chosen provider warns and tests nothing", () => {
    const { service } = rig();
    const notify = vi.fn();
    render(<CommunicationPage service={service} onNotification={notify} />);
    fireEvent.click(screen.getByRole("button", { name: "Test Connection" }));
    expect(notify).toHaveBeenCalledWith("Select a provider in Communication Settings first", "warning");
  });
});

describe("today's calls", () => {
  const before = process.env.TZ;
  afterEach(() => void (process.env.TZ = before));

  it.each([
    // 00:30 BST is 23:30 UTC the day before: it belongs to the new local day.
    ["2026-06-14T23:30:00.000Z", 1],
    ["2026-06-14T22:59:59.000Z", 0],
  ])("under BST a call at %s counts %i for the local day", (time, count) => {
    process.env.TZ = "Europe/London";
    const now = new Date("2026-06-15T08:00:00.000Z");
    expect(todayFigures([entry({ time })], now).todayCalls).toBe(count);
  });
});

async function openSettings(service: CommunicationService, notify = vi.fn()) {
  render(<CommunicationPage service={service} onNotification={notify} />);
  fireEvent.click(screen.getByRole("tab", { name: "Settings" }));
  return notify;
}

const fieldInput = (key: string) => document.getElementById("cvl-comm-field-" + key) as HTMLInputElement;

describe("settings form", () => {
  it("refuses to save a port of 70000", async () => {
    const { service, stored } = rig({ providerId: "generic_sip" });
    await openSettings(service);
    for (const [key, value] of [
      ["server", "pbx.local"],
      ["username", "101"],
      ["password", "pw"],
      ["port", "70000"],
    ])
      fireEvent.change(fieldInput(key), { target: { value } });
    const saves = stored.saves;
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    expect(await screen.findByText("Port must be ≤ 65535")).toBeTruthy();
    expect(screen.getByText("Fix validation errors before saving")).toBeTruthy();
    expect(stored.saves).toBe(saves);
    // Editing the field clears its error.
    fireEvent.change(fieldInput("port"), { target: { value: "5060" } });
    expect(screen.queryByText("Port must be ≤ 65535")).toBeNull();
  });

  it("saves Generic SIP with a blank password keeping the stored one, and tells the mirror", async () => {
    const { service, stored, providers } = rig();
    const first = await service.configService.prepareSave("generic_sip", stored.settings, {
      server: "pbx.local",
      username: "101",
      password: "s3cret",
    });
    service.updateSettings({ ...first.settings, providerId: "generic_sip" });
    const notify = await openSettings(service);
    expect(fieldInput("password").value).toBe("");
    expect(fieldInput("password").placeholder).toBe("•••••••• (leave blank to keep)");
    fireEvent.click(screen.getByLabelText("Enable Caller ID"));
    fireEvent.change(fieldInput("server"), { target: { value: "pbx2.local" } });
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    expect(await screen.findByText("Settings saved")).toBeTruthy();
    expect(notify).toHaveBeenCalledWith("Communication settings saved", "success");
    const saved = stored.settings.providerConfigs.generic_sip;
    expect(saved.server).toBe("pbx2.local");
    expect(saved.password).toMatch(/^aes1:/);
    expect(await service.configService.decryptSecrets("generic_sip", saved)).toMatchObject({
      password: "s3cret",
    });
    expect(providers.generic_sip.getConfig()).toMatchObject({ server: "pbx2.local", password: "s3cret" });
    expect(readRestaurantSettingsLocal()).toMatchObject({
      communicationEnabled: true,
      communicationProviderId: "generic_sip",
    });
  });

  it("runs diagnostics of the chosen provider and shows them with their details as JSON", async () => {
    const { service } = rig({ providerId: "generic_sip" });
    await openSettings(service);
    fireEvent.click(screen.getByRole("button", { name: "Diagnostics" }));
    // Stored defaults lack a server: the configuration errors make it "with issues".
    expect(await screen.findByText("Diagnostics with issues — Generic SIP")).toBeTruthy();
    const box = document.querySelector("[data-section=diagnostics]")!;
    expect(box.textContent).toContain("Generic SIP — disconnected");
    expect(box.textContent).toContain("Config: SIP Server is required");
    expect(JSON.parse(box.querySelector("pre")!.textContent!)).toMatchObject({
      providerId: "generic_sip",
      ok: false,
    });
  });

  it.each([
    [
      "an object without settings is read as the settings",
      JSON.stringify({ providerId: "3cx", enableCallerId: true }),
      "Imported with warnings: ",
    ],
    ["a non-object", "[1,2]", "Invalid JSON"],
    ["a file that is no JSON", "{not json", "JSON"],
  ])("imports %s", async (_name, text, shown) => {
    const { service, stored } = rig();
    await openSettings(service);
    const input = screen.getByTestId("comm-import-file") as HTMLInputElement;
    fireEvent.change(input, {
      target: { files: [new File([text], "config.json", { type: "application/json" })] },
    });
    const status = await screen.findByRole("status");
    expect(status.textContent).toContain(shown);
    if (shown.startsWith("Imported")) {
      expect(stored.settings).toMatchObject({ providerId: "3cx", enableCallerId: true });
      expect((screen.getByLabelText("Provider") as HTMLSelectElement).value).toBe("3cx");
      // 3CX without a poll interval says live caller ID may not work.
      expect(screen.getByText(/3CX call polling is off/)).toBeTruthy();
    } else expect(stored.settings.providerId).toBe("");
  });
});

const W: WizardValues = {
  providerId: "generic_sip",
  server: "pbx.local",
  port: "5060",
  transport: "udp",
  username: "101",
  password: "pw",
  extension: "",
  testPassed: true,
};

describe("setup wizard rules", () => {
  it.each<[WizardStep, Partial<WizardValues>, boolean]>([
    ["provider", { providerId: "" }, false],
    ["provider", {}, true],
    ["server", { server: "  " }, false],
    ["server", { port: "0" }, false],
    ["server", { port: "" }, false],
    ["server", {}, true],
    ["username", { username: " " }, false],
    ["password", { password: "" }, false],
    ["password", {}, true],
    ["test", { testPassed: false }, false],
    ["test", {}, true],
    ["connected", { testPassed: false }, true],
  ])("Next on %s with %o: %s", (step, patch, expected) => {
    expect(canAdvance(step, { ...W, ...patch })).toBe(expected);
  });

  it.each([
    ["generic_sip", 5060, 8],
    ["3cx", 443, 7],
    ["ringcentral", 443, 7],
    ["asterisk", 5038, 7],
    ["freepbx", 5038, 7],
  ])("%s: port %i, %i steps", (id, port, steps) => {
    expect([wizardPort(id), wizardSteps(id).length]).toEqual([port, steps]);
  });

  it("tests SIP with the entered port and transport, the others with their own port over udp", () => {
    expect(
      wizardTestConfig({ ...W, server: " pbx ", port: "", transport: "tls", extension: " 12 " }, 5060),
    ).toEqual({
      server: "pbx",
      username: "101",
      password: "pw",
      port: 5060,
      transport: "tls",
      defaultCountryCode: "44",
      extension: "12",
    });
    expect(
      wizardTestConfig({ ...W, providerId: "3cx", port: "8443", transport: "tls", extension: "9" }, 443),
    ).toEqual(expect.not.objectContaining({ extension: expect.anything() }));
    expect(wizardTestConfig({ ...W, providerId: "3cx", port: "8443" }, 443)).toMatchObject({
      port: 443,
      transport: "udp",
    });
  });
});

describe("setup wizard", () => {
  it("walks Generic SIP to connected, and the help panel closes the wizard", async () => {
    const { service, stored } = rig();
    const notify = vi.fn();
    render(<CommunicationPage service={service} onNotification={notify} />);
    fireEvent.click(screen.getByRole("button", { name: "Setup wizard" }));
    const wizard = within(screen.getByRole("region", { name: "Communication Setup" }));
    const next = () => fireEvent.click(wizard.getByRole("button", { name: "Next" }));
    expect(wizard.getByRole("button", { name: "Next" })).toHaveProperty("disabled", true);
    fireEvent.click(wizard.getByText("3CX"));
    expect(wizard.getByText("Step 1 of 7")).toBeTruthy();
    fireEvent.click(wizard.getByText("Generic SIP"));
    expect(wizard.getByText("Step 1 of 8")).toBeTruthy();
    next();
    expect(wizard.getByLabelText("Port")).toHaveProperty("value", "5060");
    fireEvent.change(wizard.getByLabelText("Server address"), { target: { value: "pbx.local" } });
    next();
    next(); // SIP details: udp, no extension
    fireEvent.change(wizard.getByLabelText("Username"), { target: { value: "101" } });
    next();
    fireEvent.change(wizard.getByLabelText("Password"), { target: { value: "pw" } });
    next();
    expect(wizard.getByRole("button", { name: "Next" })).toHaveProperty("disabled", true);
    fireEvent.click(wizard.getByRole("button", { name: "Test Connection" }));
    expect(await wizard.findByText("Generic SIP is ready.")).toBeTruthy();
    expect(notify).toHaveBeenCalledWith("SIP registered — live Caller ID listening is active", "success");
    expect(stored.settings).toMatchObject({ enableCallerId: true, providerId: "generic_sip" });
    next();
    fireEvent.click(wizard.getByRole("button", { name: "Finish" }));
    await waitFor(() => expect(notify).toHaveBeenCalledWith("Communication setup complete", "success"));
    expect(screen.queryByRole("region", { name: "Communication Setup" })).toBeNull();
    expect(readRestaurantSettingsLocal()).toMatchObject({
      communicationEnabled: true,
      communicationProviderId: "generic_sip",
    });

    fireEvent.click(screen.getByRole("button", { name: "Setup wizard" }));
    fireEvent.click(screen.getByText("I don't know my phone system"));
    expect(screen.getByText("Transport (UDP, TCP or TLS)")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "I have these details" }));
    expect(screen.queryByRole("region", { name: "Communication Setup" })).toBeNull();
  });
});
