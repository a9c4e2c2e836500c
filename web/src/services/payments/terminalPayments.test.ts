import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { installCommandHost, removeCommandHost } from "../../../tests/fakeHostCommands";
import type { SecretStore } from "../secrets/secretVault";
import { LOCAL_HARDWARE_KEY, loadLocalHardwareConfig } from "./localHardwareConfig";
import { detectedTerminalOf, PosTerminalScanner, type DetectedTerminal } from "./posTerminalScanner";
import { TerminalPaymentService } from "./terminalPaymentService";
import { TerminalService } from "./terminalService";
import { terminalConfigFromSettings, type TerminalSettings } from "./terminalSettings";
import type { TerminalAdapter, TerminalResult } from "./types";

beforeEach(() => localStorage.clear());
afterEach(removeCommandHost);

const readyTerminal: DetectedTerminal = detectedTerminalOf({
  vendor_id: "11CA",
  product_id: "0220",
  vendor_name: "Verifone",
  product_name: "VX820 PIN pad",
  device_type: "card_reader",
  connection_type: "usb",
  driver_status: "Installed",
});

describe("settings to adapter configuration", () => {
  const custom = {
    terminalProtocol: "custom",
    customCommandFormat: "PAY {amount}",
    customSuccessKeywords: "YES",
    customFailureKeywords: "NO",
    customTransactionIdPattern: "ID\\d+",
  } as const;
  it.each<[string, TerminalSettings, DetectedTerminal | null, unknown]>([
    ["none", { terminalProvider: "none" }, null, null],
    [
      "stripe reads its reader from terminalId and its keys from the payment methods",
      {
        terminalProvider: "stripe",
        terminalId: "tmr_1",
        stripeSecretKey: "[ENCRYPTED]",
        squareAccessToken: "sq_secret",
        paymentMethods: {
          stripe: { enabled: true, environment: "live", secretKey: "sk_live_1", publishableKey: "pk_1" },
        },
      } as TerminalSettings,
      null,
      {
        provider: "stripe",
        apiKey: "pk_1",
        secretKey: "sk_live_1",
        terminalId: "tmr_1",
        environment: "live",
      },
    ],
    [
      "generic gets its endpoint and key and nobody else's",
      {
        terminalProvider: "generic",
        genericApiEndpoint: "http://127.0.0.1:9/api",
        genericApiKey: "gk",
        stripePublishableKey: "pk_1",
      },
      null,
      { provider: "generic", apiEndpoint: "http://127.0.0.1:9/api", apiKey: "gk" },
    ],
    [
      "zettle takes the key the settings screen writes",
      { terminalProvider: "zettle", zettleClientId: "zc", zettleApiKey: "zk" },
      null,
      { provider: "zettle", apiKey: "zc", secretKey: "zk" },
    ],
    [
      "a serial terminal without a selection reads the stored ids and the custom protocol",
      {
        terminalProvider: "pax",
        terminalConnectionType: "usb",
        terminalVendorId: "0x1234",
        terminalProductId: "0x5678",
        terminalPort: "COM4",
        ...custom,
      },
      null,
      {
        provider: "pax",
        connectionType: "usb",
        port: "COM4",
        vendorId: "0x1234",
        productId: "0x5678",
        config: {
          protocol: "custom",
          commandFormat: "PAY {amount}",
          successKeywords: "YES",
          failureKeywords: "NO",
          transactionIdPattern: "ID\\d+",
        },
      },
    ],
    [
      "a selected terminal gives its ids and name",
      { terminalProvider: "verifone", terminalVendorId: "9999" },
      readyTerminal,
      {
        provider: "verifone",
        connectionType: "usb",
        vendorId: "11CA",
        productId: "0220",
        deviceName: "Verifone VX820 PIN pad",
        config: {
          protocol: "pos_emulator",
          commandFormat: "AMOUNT {amount}",
          successKeywords: "SUCCESS,APPROVED,OK",
          failureKeywords: "DECLINED,ERROR,KO",
          transactionIdPattern: "TXN[\\w\\d]+",
        },
      },
    ],
  ])("%s", (_name, settings, selected, expected) => {
    expect(terminalConfigFromSettings(settings, selected)).toEqual(expected);
  });
});

function memoryVault(entries: Record<string, string>): SecretStore {
  return {
    saveAPIKey: async () => {},
    getAPIKey: async (name) => entries[name] ?? null,
    deleteAPIKey: async () => {},
    hasAPIKey: (name) => name in entries,
  };
}

function scripted(result: Partial<TerminalResult>, connects = true) {
  const adapter: TerminalAdapter = {
    connect: async () => connects,
    disconnect: async () => {},
    processPayment: async () => ({ success: false, timestamp: "t", ...result }),
    cancelPayment: async () => true,
    refundPayment: async () => true,
    getStatus: async () => ({ connected: true, status: "ready" }),
  };
  const terminals = new TerminalService();
  terminals.initialize({ provider: "webhook" });
  (terminals as unknown as { adapter: TerminalAdapter }).adapter = adapter;
  const service = new TerminalPaymentService(terminals, new PosTerminalScanner());
  (service as unknown as { provider: string }).provider = "generic";
  return service;
}

describe("TerminalPaymentService", () => {
  it("initialises with the vault's secrets and remembers the terminal locally", async () => {
    const terminals = new TerminalService();
    const service = new TerminalPaymentService(
      terminals,
      new PosTerminalScanner(),
      memoryVault({ genericApiKey: "real-key" }),
    );
    await service.initializeFromSettings({
      terminalProvider: "generic",
      genericApiEndpoint: "http://127.0.0.1:9",
      genericApiKey: "[ENCRYPTED]",
    });
    const adapter = (terminals as unknown as { adapter: { config: { apiKey?: string } } }).adapter;
    expect(adapter.config.apiKey).toBe("real-key");
    expect(loadLocalHardwareConfig()).toMatchObject({ paymentProvider: "generic", paymentTerminalId: "" });
  });

  it("never sends the placeholder when the vault has no secret", async () => {
    const terminals = new TerminalService();
    const service = new TerminalPaymentService(terminals, new PosTerminalScanner(), memoryVault({}));
    await service.initializeFromSettings({ terminalProvider: "stripe", stripeSecretKey: "[ENCRYPTED]" });
    const result = await terminals.processPayment({ amount: 1, currency: "GBP", orderId: "o" });
    expect(result.error).toBe("Stripe secret key not configured");
  });

  const host = () =>
    installCommandHost({
      process_terminal_payment: () => ({ success: true, transaction_id: "HOST-1", error: null }),
    });

  it.each([
    ["a provider that cannot be reached falls back", { success: false }, false, "legacy_hardware", true],
    [
      "a payment never sent falls back",
      { success: false, error: "x", notSent: true },
      true,
      "legacy_hardware",
      true,
    ],
    // The terminal may still be taking this payment: no second charge.
    [
      "a provider failure is answered as it is",
      { success: false, error: "Terminal did not respond" },
      true,
      "terminal",
      false,
    ],
    ["a provider success is answered", { success: true, transactionId: "T1" }, true, "terminal", true],
  ])("%s", async (_name, result, connects, method, success) => {
    const calls = host();
    const answer = await scripted(result, connects).processCardPayment({
      amount: 10,
      orderId: "o-1",
      detectedTerminal: readyTerminal,
    });
    expect(answer).toMatchObject({ method, success });
    expect(calls.some((c) => c.name === "process_terminal_payment")).toBe(method === "legacy_hardware");
  });

  it("answers a failed host payment with the host's error", async () => {
    installCommandHost({
      process_terminal_payment: () => ({ success: false, transaction_id: null, error: "DECLINED" }),
    });
    const answer = await new TerminalPaymentService(new TerminalService()).processCardPayment({
      amount: 10,
      orderId: "o-1",
      detectedTerminal: readyTerminal,
    });
    expect(answer).toMatchObject({
      success: false,
      error: "DECLINED",
      method: "legacy_hardware",
      provider: "hardware",
    });
  });

  it.each([
    [undefined, "No terminal selected or configured"],
    ["stripe", "Terminal provider configured but adapter not initialized"],
  ])("without a provider or terminal (local provider %s)", async (provider, error) => {
    if (provider) localStorage.setItem(LOCAL_HARDWARE_KEY, JSON.stringify({ paymentProvider: provider }));
    const answer = await new TerminalPaymentService(new TerminalService()).processCardPayment({
      amount: 1,
      orderId: "o",
    });
    expect(answer).toMatchObject({ success: false, error, method: "manual", provider: null });
  });
});
