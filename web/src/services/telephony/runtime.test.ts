// @vitest-environment node
// The reconnect loop, the incoming-call queue, the hub and the provider
// manager, on fake timers with a provider that does what the test says.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { CallEventHub } from "./callEventHub";
import { IncomingCallQueue } from "./incomingCallQueue";
import { ProviderManager } from "./providerManager";
import { ProviderRegistry } from "./providers/registry";
import type { TelephonyProvider } from "./providers/types";
import { MAX_ATTEMPTS_EXCEEDED, ReconnectScheduler, reconnectDelay } from "./reconnectScheduler";
import { ServiceLog } from "./serviceLog";
import { ringingCall } from "./testCalls";
import type { ConnectionStatus, ProviderListener } from "./types";

const call = ringingCall;

/** A provider whose start, reconnect and health check do what the test sets. */
function fakeProvider(id = "generic_sip") {
  const state = {
    status: "disconnected" as ConnectionStatus,
    listener: null as ProviderListener | null,
    startFails: false,
    healthy: true,
    starts: 0,
    reconnects: 0,
  };
  const provider = {
    id,
    displayName: "Fake " + id,
    setListener: (l: ProviderListener | null) => (state.listener = l),
    getStatus: () => state.status,
    start: async () => {
      state.starts++;
      if (state.startFails) {
        state.status = "error";
        throw new Error("unreachable");
      }
      state.status = "connected";
    },
    stop: async () => {
      state.status = "disconnected";
    },
    reconnect: async () => {
      state.reconnects++;
      state.status = state.startFails ? "error" : "connected";
    },
    healthCheck: async () => state.healthy,
    getConfig: () => ({}),
  } as unknown as TelephonyProvider;
  return { provider, state };
}

function managerWith(...providers: TelephonyProvider[]) {
  const registry = new ProviderRegistry();
  for (const p of providers) registry.register(p);
  const hub = new CallEventHub(new ServiceLog());
  const log = new ServiceLog();
  // No jitter: random() = 0.5 gives the plain delay.
  const manager = new ProviderManager({ registry, hub, log, random: () => 0.5, healthIntervalMs: 15_000 });
  return { manager, hub, log };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("reconnect delays", () => {
  it.each([
    [0, 500],
    [1, 1000],
    [2, 2000],
    [3, 4000],
    [6, 32_000],
    [7, 60_000],
    [19, 60_000],
  ])("attempt %i waits %i ms, a quarter more or less at random", (attempt, plain) => {
    expect(reconnectDelay(attempt, () => 0.5)).toBe(plain);
    expect(reconnectDelay(attempt, () => 0)).toBe(Math.round(plain * 0.75));
    expect(reconnectDelay(attempt, () => 0.999999)).toBeLessThanOrEqual(plain * 1.25);
    expect(reconnectDelay(attempt, () => 0.999999)).toBeGreaterThan(plain * 1.24);
  });
});

describe("reconnect loop", () => {
  it("stops after 20 failed attempts and never runs a 21st", async () => {
    const attempt = vi.fn(async () => {
      throw new Error("down");
    });
    const scheduler = new ReconnectScheduler({ attempt, random: () => 0.5, log: new ServiceLog() });
    expect(scheduler.request("test")).toBe(true);
    await vi.advanceTimersByTimeAsync(60 * 60_000);
    expect(attempt).toHaveBeenCalledTimes(20);
    expect(scheduler.snapshot()).toMatchObject({
      inProgress: false,
      attempt: 20,
      lastError: MAX_ATTEMPTS_EXCEEDED,
    });
  });

  it("waits 0.5, 1 and 2 s between attempts and drops a second request while it runs", async () => {
    const log = new ServiceLog();
    const times: number[] = [];
    const start = Date.now();
    const scheduler = new ReconnectScheduler({
      attempt: async () => {
        times.push(Date.now() - start);
        if (times.length < 3) throw new Error("down");
      },
      random: () => 0.5,
      log,
    });
    scheduler.request("first");
    expect(scheduler.request("second")).toBe(false);
    expect(log.list().map((e) => e.message)).toContain("reconnect.coalesced");
    await vi.advanceTimersByTimeAsync(10_000);
    expect(times).toEqual([500, 1500, 3500]);
    expect(scheduler.snapshot()).toMatchObject({ inProgress: false, attempt: 0, lastError: null });
  });

  it("ends a running loop when auto-reconnect is turned off", async () => {
    const attempt = vi.fn(async () => {
      throw new Error("down");
    });
    const scheduler = new ReconnectScheduler({ attempt, random: () => 0.5, log: new ServiceLog() });
    scheduler.request("test");
    await vi.advanceTimersByTimeAsync(600);
    expect(attempt).toHaveBeenCalledTimes(1);
    scheduler.setEnabled(false);
    expect(scheduler.inProgress).toBe(false);
    await vi.advanceTimersByTimeAsync(120_000);
    expect(attempt).toHaveBeenCalledTimes(1);
    expect(scheduler.request("again")).toBe(false);
  });
});

describe("incoming-call queue", () => {
  it.each([
    ["within 60 s", 59_000, 1],
    ["after 61 s", 61_000, 2],
  ])(
    "one call id twice %s (%i ms apart) gives %i call(s), delivered on the next turn",
    async (_, gap, expected) => {
      let now = 1_000_000;
      const delivered: string[] = [];
      const queue = new IncomingCallQueue({
        deliver: (e) => delivered.push(e.callId),
        now: () => now,
        log: new ServiceLog(),
      });
      queue.push(call("c-1"));
      expect(delivered).toEqual([]);
      now += gap;
      queue.push(call("c-1"));
      await vi.advanceTimersByTimeAsync(0);
      expect(delivered.length).toBe(expected);
    },
  );

  it("keeps arrival order, keys a call without id by number and time, and survives a failing handler", async () => {
    const log = new ServiceLog();
    const delivered: string[] = [];
    const queue = new IncomingCallQueue({
      deliver: (e) => {
        if (e.phoneNumber === "+441") throw new Error("handler broke");
        delivered.push(e.callId || e.phoneNumber);
      },
      log,
    });
    queue.push(call("a"));
    queue.push(call("", "+441"));
    queue.push(call("b"));
    expect(queue.push(call("", "+441"))).toBe(false);
    await vi.advanceTimersByTimeAsync(0);
    expect(delivered).toEqual(["a", "b"]);
    expect(log.list().map((e) => e.message)).toEqual(["invite.duplicate_rejected", "invite.handler_failed"]);
  });
});

describe("call-event hub", () => {
  it("logs a throwing listener and still tells the others; unsubscribing stops delivery", () => {
    const log = new ServiceLog();
    const hub = new CallEventHub(log);
    const heard: string[] = [];
    hub.onIncomingCall(() => {
      throw new Error("listener broke");
    });
    const off = hub.onIncomingCall((e) => heard.push(e.callId));
    hub.onRepeatLastOrder((e) => heard.push("repeat " + e.lastOrderId));
    hub.emitIncomingCall(call("c-1"));
    hub.emitRepeatLastOrder({
      tenantId: "t",
      customerId: "c",
      customerName: "n",
      phoneNumber: "p",
      lastOrderId: "o-1",
    });
    off();
    hub.emitIncomingCall(call("c-2"));
    expect(heard).toEqual(["c-1", "repeat o-1"]);
    const failure = { level: "error", message: "hub.listener_failed", data: { channel: "incomingCall" } };
    expect(log.list()).toMatchObject([failure, failure]);
    expect(hub.listenerCount()).toBe(2);
  });
});

describe("provider manager", () => {
  it("starts the first registered provider, publishes its status and passes its calls through the queue", async () => {
    const { provider, state } = fakeProvider();
    const { manager, hub } = managerWith(provider, fakeProvider("3cx").provider);
    const statuses: string[] = [];
    const calls: string[] = [];
    hub.onProviderStatus((s) => statuses.push(s.providerId + ":" + s.status));
    hub.onIncomingCall((e) => calls.push(e.callId));

    expect(await manager.start()).toBe(true);
    expect(manager.getActiveProviderId()).toBe("generic_sip");
    expect(statuses).toEqual(["generic_sip:connected"]);
    state.listener!.onIncomingCall(call("c-1"));
    state.listener!.onIncomingCall(call("c-1"));
    await vi.advanceTimersByTimeAsync(0);
    expect(calls).toEqual(["c-1"]);
    expect(manager.getProfiles()[0]).toMatchObject({ op: "start", ok: true });
    expect(manager.getProfiles()[0].correlationId).toMatch(/^start-\d+-\d+$/);
  });

  it("logs an unknown id and an empty registry without throwing", async () => {
    const { manager, log } = managerWith(fakeProvider().provider);
    expect(await manager.start("nope")).toBe(false);
    expect(await managerWith().manager.start()).toBe(false);
    expect(log.list().map((e) => e.message)).toContain("provider.not_found");
  });

  it("retries a provider that fails to start until it comes up, then watches its health", async () => {
    const { provider, state } = fakeProvider();
    state.startFails = true;
    const { manager, hub } = managerWith(provider);
    const errors: string[] = [];
    hub.onProviderError((e) => errors.push(e.message));

    expect(await manager.start("generic_sip")).toBe(false);
    expect(errors).toEqual(["unreachable"]);
    expect(manager.getActiveProviderId()).toBeNull();
    await vi.advanceTimersByTimeAsync(600);
    expect(state.starts).toBe(2);
    state.startFails = false;
    await vi.advanceTimersByTimeAsync(1100);
    expect(manager.getActiveProviderId()).toBe("generic_sip");
    expect(manager.getStatus()).toBe("connected");
    expect(manager.healthSnapshot().running).toBe(true);
    expect(manager.reconnectSnapshot()).toMatchObject({ inProgress: false, attempt: 0 });
  });

  it("counts a failed health check as unhealthy and reconnects the provider", async () => {
    const { provider, state } = fakeProvider();
    const { manager, log } = managerWith(provider);
    await manager.start();
    state.healthy = false;
    await vi.advanceTimersByTimeAsync(15_000);
    expect(manager.healthSnapshot()).toMatchObject({ consecutiveFailures: 1, lastResult: "unhealthy" });
    expect(log.list().map((e) => e.message)).toContain("health.unhealthy");
    await vi.advanceTimersByTimeAsync(600);
    expect(state.reconnects).toBe(1);
    state.healthy = true;
    await vi.advanceTimersByTimeAsync(15_000);
    expect(manager.healthSnapshot()).toMatchObject({ consecutiveFailures: 0, lastResult: "healthy" });
  });

  it("a provider error schedules a reconnect; stop cancels it and detaches the provider", async () => {
    const { provider, state } = fakeProvider();
    const { manager } = managerWith(provider);
    await manager.start();
    const listener = state.listener!;
    listener.onProviderError("generic_sip", new Error("socket closed"));
    expect(manager.reconnectSnapshot().inProgress).toBe(true);
    await manager.stop();
    expect(manager.reconnectSnapshot().inProgress).toBe(false);
    expect(manager.healthSnapshot().running).toBe(false);
    expect(state.listener).toBeNull();
    expect(manager.getStatus()).toBe("disconnected");
    await vi.advanceTimersByTimeAsync(120_000);
    expect(state.reconnects).toBe(0);
  });

  it("runs starts one at a time; starts still waiting are cancelled by a newer one", async () => {
    const a = fakeProvider("generic_sip");
    const b = fakeProvider("3cx");
    const { manager } = managerWith(a.provider, b.provider);
    const first = manager.start("generic_sip");
    const second = manager.start("3cx");
    const third = manager.start("generic_sip");
    expect(manager.mutexPending).toBe(3);
    // Only the newest start runs; the two still waiting are dropped.
    expect(await Promise.all([first, second, third])).toEqual([false, false, true]);
    expect(b.state.starts).toBe(0);
    expect(a.state.starts).toBe(1);
    expect(manager.getActiveProviderId()).toBe("generic_sip");
  });
});
