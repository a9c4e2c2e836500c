import { readFileSync } from "node:fs";
import { join } from "node:path";
import { afterEach, describe, expect, it } from "vitest";
import { installCommandHost, removeCommandHost } from "../../../tests/fakeHostCommands";
import { GenericApiTerminalAdapter } from "./adapters/genericApiTerminalAdapter";
import { HardwareTerminalAdapter, TERMINAL_DID_NOT_RESPOND } from "./adapters/hardwareTerminalAdapter";
import { UNKNOWN_CUSTOM_RESPONSE, UNKNOWN_RESPONSE } from "./adapters/hardwareWire";
import {
  SquareTerminalAdapter,
  SumUpTerminalAdapter,
  WebhookTerminalAdapter,
  ZettleTerminalAdapter,
} from "./adapters/simpleAdapters";
import { StripeTerminalAdapter } from "./adapters/stripeTerminalAdapter";
import { createTerminalAdapter, TERMINAL_PROVIDERS, TerminalService } from "./terminalService";
import type { TerminalAdapter, TerminalStatus } from "./types";

const terminalAnswers = JSON.parse(
  readFileSync(join(__dirname, "..", "..", "..", "..", "tests", "devices", "terminal_answers.json"), "utf8"),
) as {
  approved: { answer: string; transactionId: string | null }[];
  declined: string[];
  unknown: string[];
};

afterEach(removeCommandHost);

const sale = { amount: 12.5, currency: "GBP", orderId: "o-1" };

describe("choosing the adapter", () => {
  it.each([
    ["stripe", StripeTerminalAdapter],
    ["square", SquareTerminalAdapter],
    ["sumup", SumUpTerminalAdapter],
    ["zettle", ZettleTerminalAdapter],
    ["verifone", HardwareTerminalAdapter],
    ["ingenico", HardwareTerminalAdapter],
    ["worldpay", HardwareTerminalAdapter],
    ["pax", HardwareTerminalAdapter],
    ["hardware", HardwareTerminalAdapter],
    ["webhook", WebhookTerminalAdapter],
    ["generic", GenericApiTerminalAdapter],
  ])("%s", (provider, kind) => {
    expect(createTerminalAdapter({ provider })).toBeInstanceOf(kind);
  });

  it("offers clover but cannot initialise it, and then holds no adapter", async () => {
    expect(TERMINAL_PROVIDERS.map((p) => p.value)).toContain("clover");
    expect(TERMINAL_PROVIDERS).toHaveLength(12);
    const service = new TerminalService();
    service.initialize({ provider: "generic", apiEndpoint: "http://127.0.0.1:1" });
    expect(() => service.initialize({ provider: "clover" })).toThrow("Unsupported terminal provider: clover");
    expect(service.getProvider()).toBeNull();
    await expect(service.connect()).rejects.toThrow(
      "Terminal adapter not initialized. Call initialize() first.",
    );
    expect(await service.cancelPayment("x")).toBe(false);
    expect(await service.getTerminalStatus()).toEqual({ connected: false, status: "not_initialized" });
  });
});

function withAdapter(adapter: Partial<TerminalAdapter>): TerminalService {
  const service = new TerminalService();
  service.initialize({ provider: "webhook" });
  (service as unknown as { adapter: Partial<TerminalAdapter> }).adapter = adapter;
  return service;
}

describe("healthCheck", () => {
  const status = (s: TerminalStatus) => async () => s;
  it.each([
    [{ getStatus: status({ connected: true, status: "" }) }, { healthy: true, status: "ready" }],
    [
      { getStatus: status({ connected: true, status: "Connected to COM3" }) },
      { healthy: true, status: "Connected to COM3" },
    ],
    [
      // A Stripe-like adapter: disconnected until it connects.
      (() => {
        let connected = false;
        return {
          getStatus: async () => ({ connected, status: connected ? "ready" : "disconnected" }),
          connect: async () => (connected = true),
        };
      })(),
      { healthy: true, status: "ready" },
    ],
    [
      { getStatus: status({ connected: false, status: "x" }), connect: async () => false },
      { healthy: false, status: "connection_failed", error: "Failed to connect to terminal" },
    ],
    [
      {
        getStatus: async (): Promise<TerminalStatus> => {
          throw new Error("port vanished");
        },
      },
      { healthy: false, status: "error", error: "port vanished" },
    ],
  ])("%#", async (adapter, expected) => {
    expect(await withAdapter(adapter).healthCheck()).toEqual(expected);
  });

  it("reports a service without an adapter", async () => {
    expect(await new TerminalService().healthCheck()).toEqual({
      healthy: false,
      status: "not_initialized",
      error: "Terminal adapter not initialized",
    });
  });
});

describe("a serial or USB terminal through the host", () => {
  it("opens the port as configured, sends the sale and reads the answer", async () => {
    const calls = installCommandHost({
      open_serial_port: () => "opened",
      send_serial_command: () => "sent",
      read_serial_response: () => "APPROVED TXN123456\r\n",
    });
    const adapter = new HardwareTerminalAdapter({
      provider: "pax",
      connectionType: "serial",
      port: "/dev/pts/9",
    });
    const result = await adapter.processPayment(sale);
    expect(result).toMatchObject({ success: true, transactionId: "TXN123456" });
    expect(calls).toEqual([
      {
        name: "open_serial_port",
        args: {
          config: {
            port: "/dev/pts/9",
            baud_rate: 9600,
            data_bits: 8,
            stop_bits: 1,
            parity: "none",
            flow_control: "none",
            timeout_ms: 1000,
          },
        },
      },
      { name: "send_serial_command", args: { portName: "/dev/pts/9", command: "SALE 12.50\n" } },
      { name: "read_serial_response", args: { portName: "/dev/pts/9", timeoutMs: 30000 } },
    ]);
  });

  it.each<[string | { error: string; code: string }, string]>([
    [{ error: "Read timeout - no data received", code: "timeout" }, TERMINAL_DID_NOT_RESPOND],
    ["Port /dev/pts/9 is not open", "Serial communication failed: Port /dev/pts/9 is not open"],
    // The kind decides, not the words.
    [
      "Failed to read from serial port: timeout",
      "Serial communication failed: Failed to read from serial port: timeout",
    ],
  ])("a read failing with %j answers %j", async (hostError, message) => {
    installCommandHost({
      open_serial_port: () => "opened",
      send_serial_command: () => "sent",
      read_serial_response: () => {
        throw hostError;
      },
    });
    const adapter = new HardwareTerminalAdapter({ provider: "pax", port: "/dev/pts/9" });
    expect(await adapter.processPayment(sale)).toMatchObject({ success: false, error: message });
  });

  it.each([
    [[2, 0], { success: true }],
    [[2, 1], { success: false, error: "Payment declined by terminal" }],
    [[7], { success: false, error: "Invalid USB response format" }],
  ])("USB answer %j", async (answer, expected) => {
    const calls = installCommandHost({ send_usb_command: () => "sent", read_usb_response: () => answer });
    const adapter = new HardwareTerminalAdapter({
      provider: "hardware",
      connectionType: "usb",
      vendorId: "0x0B00",
      productId: "0084",
      interface: 1,
    });
    expect(await adapter.connect()).toBe(true);
    expect(await adapter.processPayment({ ...sale, amount: 12.34 })).toMatchObject(expected);
    expect(calls.map((c) => c.args)).toEqual([
      { vendorId: 0x0b00, productId: 0x84, interface: 1, command: [1, 0, 0, 4, 210, 0] },
      { vendorId: 0x0b00, productId: 0x84, timeoutMs: 10000 },
    ]);
  });

  // Every serial terminal the till drives reads its answer by one rule, the
  // host's own: the table of answers is the one the host's tests read.
  const serialTerminals = [
    ["verifone", undefined],
    ["ingenico", undefined],
    ["worldpay", undefined],
    ["pax", undefined],
    ["hardware", undefined],
    ["custom", { protocol: "custom", commandFormat: "SALE {amount}" }],
  ] as const;
  // The providers that take an answer's id by the plain rule, as the host does.
  const plainIds = ["worldpay", "pax", "hardware"];
  const answers: (readonly [string, "approved" | "declined" | "unknown", string | null])[] = [
    ...terminalAnswers.approved.map((a) => [a.answer, "approved", a.transactionId] as const),
    ...terminalAnswers.declined.map((a) => [a, "declined", null] as const),
    ...terminalAnswers.unknown.map((a) => [a, "unknown", null] as const),
  ];
  it.each(
    serialTerminals.flatMap(([provider, config]) =>
      answers.map(([a, v, id]) => [provider, a, v, config, id] as const),
    ),
  )("%s reads %j as %s", async (provider, answer, verdict, config, id) => {
    installCommandHost({
      open_serial_port: () => "opened",
      send_serial_command: () => "sent",
      read_serial_response: () => answer,
    });
    const adapter = new HardwareTerminalAdapter({
      provider: provider === "custom" ? "pax" : provider,
      port: "/dev/pts/9",
      config,
    });
    const result = await adapter.processPayment(sale);
    if (verdict === "approved") {
      expect(result).toMatchObject({ success: true });
      if (plainIds.includes(provider))
        expect(result.transactionId).toEqual(id ?? expect.stringMatching(/^TXN_\d+$/));
      return;
    }
    const unknown = provider === "custom" ? UNKNOWN_CUSTOM_RESPONSE : UNKNOWN_RESPONSE;
    expect(result).toMatchObject({ success: false, error: verdict === "declined" ? answer.trim() : unknown });
    expect(result.transactionId).toBeUndefined();
  });

  it.each([-1, 50_000_000])("refuses a sale of %s before anything is sent", async (amount) => {
    const calls = installCommandHost({ send_usb_command: () => "sent", read_usb_response: () => [2, 0] });
    const adapter = new HardwareTerminalAdapter({
      provider: "hardware",
      connectionType: "usb",
      vendorId: "0B00",
      productId: "0084",
    });
    expect(await adapter.processPayment({ ...sale, amount })).toMatchObject({
      success: false,
      error:
        amount < 0
          ? "Payment amount must be greater than zero"
          : "Payment amount is too large for the terminal",
      notSent: true,
    });
    expect(calls).toEqual([]);
  });

  it("refuses without a port or device, and does not open a port it cannot", async () => {
    installCommandHost({
      open_serial_port: () => {
        throw "No such file or directory";
      },
    });
    expect(await new HardwareTerminalAdapter({ provider: "pax" }).processPayment(sale)).toMatchObject({
      success: false,
      error: "Hardware terminal requires port or USB device configuration",
    });
    expect(
      await new HardwareTerminalAdapter({ provider: "pax", port: "COM9" }).processPayment(sale),
    ).toMatchObject({
      success: false,
      error: "Failed to connect to serial terminal",
      notSent: true,
    });
  });
});

describe("a terminal behind the restaurant's own REST endpoint", () => {
  const answerWith = (status: number, body: unknown) => async (): Promise<Response> =>
    new Response(typeof body === "string" ? body : JSON.stringify(body), { status });
  it.each<[number, unknown, { success: boolean; error?: string; transactionId?: string }]>([
    [200, { success: true, transaction_id: "t1" }, { success: true, transactionId: "t1" }],
    [201, { status: "Approved", id: "t2" }, { success: true, transactionId: "t2" }],
    [200, { status: "captured" }, { success: true }],
    [200, {}, { success: false, error: "Payment failed" }],
    [200, "DECLINED", { success: false, error: "Payment failed" }],
    [200, { status: "declined", id: "t2" }, { success: false, error: "Payment failed", transactionId: "t2" }],
    [200, { success: "false" }, { success: false, error: "Payment failed" }],
    [200, { success: "true", status: "approved" }, { success: false, error: "Payment failed" }],
    [200, { approved: false }, { success: false, error: "Payment failed" }],
    [200, { success: false, error: "Card blocked" }, { success: false, error: "Card blocked" }],
    [200, { success: false, message: "Insufficient funds" }, { success: false, error: "Insufficient funds" }],
    [202, { status: "pending" }, { success: false, error: "The terminal has not confirmed the payment" }],
    [202, { success: true }, { success: false, error: "The terminal has not confirmed the payment" }],
    [200, { status: "PENDING", message: "Insert card" }, { success: false, error: "Insert card" }],
    [402, { error: "Do not honour" }, { success: false, error: "Do not honour" }],
    [500, "", { success: false, error: "Payment failed" }],
  ])("%s %j", async (status, body, expected) => {
    const adapter = new GenericApiTerminalAdapter(
      { provider: "generic", apiEndpoint: "http://127.0.0.1:9/api" },
      answerWith(status, body),
    );
    expect(await adapter.processPayment(sale)).toMatchObject(expected);
  });
});
