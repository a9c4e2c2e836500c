import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installCommandHost, removeCommandHost, type CommandHandler } from "../../../tests/fakeHostCommands";
import { en } from "../../i18n/dictionaries/en";
import { lookup } from "../../i18n/translate";
import {
  isTeyaConfigured,
  runTeyaPayment,
  teyaOptionsFromSettings,
  type TeyaPaymentResult,
} from "./teyaPayment";

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  vi.useRealTimers();
  removeCommandHost();
});

const options = { accessToken: " tok ", storeId: "store-1", terminalId: "term-1", amountGbp: 12.5 };

/** Runs the flow to its end on fake time; answers the result and the ms it took. */
async function run(handlers: Record<string, CommandHandler>, extra: object = {}) {
  const calls = installCommandHost(handlers);
  const started = Date.now();
  const pending = runTeyaPayment({ ...options, ...extra });
  let result: TeyaPaymentResult | undefined;
  void pending.then((r) => (result = r));
  while (result === undefined) await vi.advanceTimersByTimeAsync(100);
  return { result, elapsed: Date.now() - started, calls };
}

function answers(...list: unknown[]): CommandHandler {
  return () => {
    const next = list.length > 1 ? list.shift() : list[0];
    if (next instanceof Error) throw next.message;
    return next;
  };
}

describe("runTeyaPayment", () => {
  it("polls a pending request until the terminal authorises it", async () => {
    const { result, elapsed, calls } = await run({
      teya_create_payment: answers({ payment_request: { id: "pr-1" } }),
      teya_get_payment: answers({ status: "pending" }, { status: "AUTHORISED" }),
    });
    expect(result).toEqual({
      success: true,
      paymentRequestId: "pr-1",
      status: "AUTHORISED",
      raw: { status: "AUTHORISED" },
    });
    expect(elapsed).toBeGreaterThanOrEqual(3000);
    expect(elapsed).toBeLessThan(3200);
    expect(calls[0].args).toMatchObject({
      accessToken: "tok",
      baseUrl: "https://api.teya.xyz",
      storeId: "store-1",
      terminalId: "term-1",
      amountMinor: 1250,
      currency: "GBP",
    });
    expect(calls[1].args).toEqual({
      accessToken: "tok",
      baseUrl: "https://api.teya.xyz",
      paymentRequestId: "pr-1",
    });
  });

  it("keeps polling through a failed read and reports a failure status with its reason", async () => {
    const { result, calls } = await run({
      teya_create_payment: answers({ payment_request_id: "pr-2", status: "NEW" }),
      teya_get_payment: answers(new Error("Teya HTTP 502"), {
        status: "DECLINED",
        status_reason: "Insufficient funds",
      }),
    });
    expect(result).toMatchObject({
      success: false,
      status: "DECLINED",
      error: "Teya payment DECLINED: Insufficient funds",
    });
    expect(calls.filter((c) => c.name === "teya_get_payment")).toHaveLength(2);
  });

  it("at the deadline says the terminal may still take the payment", async () => {
    const { result, elapsed } = await run({
      teya_create_payment: answers({ id: "pr-3", status: "PENDING" }),
      teya_get_payment: answers(new Error("Teya request failed")),
    });
    expect(result).toMatchObject({
      success: false,
      paymentRequestId: "pr-3",
      status: "POLL_ERROR",
      error: "Teya payment timed out waiting for terminal result",
      mayStillBePending: true,
    });
    expect(lookup(en, result.warningKey!)).toMatch(/may still take this payment/);
    expect(elapsed).toBeLessThanOrEqual(120_100);
  });

  it.each([
    [{ accessToken: "[ENCRYPTED]" }, "MISSING_CREDENTIALS", "Teya credentials are incomplete"],
    [
      { accessToken: "", clientId: "id", clientSecret: " " },
      "MISSING_CREDENTIALS",
      "Teya credentials are incomplete",
    ],
    [{ storeId: " " }, "MISSING_CREDENTIALS", "Teya credentials are incomplete"],
    [{ amountGbp: 0 }, "INVALID_AMOUNT", "Invalid payment amount"],
    [{ amountGbp: Number.NaN }, "INVALID_AMOUNT", "Invalid payment amount"],
  ])("refuses %j before calling the host", async (extra, status, error) => {
    const { result, calls } = await run({}, extra);
    expect(result).toEqual({ success: false, paymentRequestId: null, status, raw: null, error });
    expect(calls).toEqual([]);
  });

  it.each([
    [new Error("Teya base_url must use https"), "Teya base_url must use https"],
    [{ ok: true }, "Teya response missing payment_request_id"],
  ])("a create answering %j fails to create", async (answer, error) => {
    const { result } = await run({ teya_create_payment: answers(answer) });
    expect(result).toMatchObject({ success: false, status: "CREATE_FAILED", error });
  });
});

describe("Teya settings", () => {
  const settings = {
    teyaEnabled: true,
    teyaStoreId: "s",
    teyaTerminalId: "t",
    teyaClientId: "c",
    teyaClientSecret: "x",
  };
  it.each([
    [settings, true],
    [{ ...settings, teyaEnabled: false }, false],
    [{ ...settings, teyaClientSecret: "[ENCRYPTED]" }, false],
    [{ ...settings, teyaClientSecret: "", teyaAccessToken: "tok" }, true],
    [{ ...settings, teyaTerminalId: "" }, false],
  ])("%j is configured: %s", (s, expected) => {
    expect(isTeyaConfigured(s)).toBe(expected);
  });

  it("builds the checkout's options", () => {
    expect(
      teyaOptionsFromSettings({ ...settings, currency: "EUR" }, { total: 9.99, reference: "42" }),
    ).toMatchObject({
      eposInstanceId: "corvella-desktop",
      merchantReference: "ORDER-42",
      currency: "EUR",
      amountGbp: 9.99,
    });
  });
});
