// @vitest-environment node
import { describe, expect, it } from "vitest";
import {
  collectPosHealth,
  hubHealth,
  memoryLevel,
  outboxHealth,
  paymentHealth,
  printQueueHealth,
  relativeTimeLabel,
  uptimeLabel,
  type HealthSources,
} from "./posHealth";

describe("health labels", () => {
  it.each([
    [0, "0m 0s"],
    [65_000, "1m 5s"],
    [3_599_999, "59m 59s"],
    [3_600_000, "1h 0m"],
    [7_530_000, "2h 5m"],
  ])("uptime %i ms is %s", (ms, label) => expect(uptimeLabel(ms)).toBe(label));

  const now = Date.parse("2026-03-01T12:00:00Z");
  it.each([
    [null, "never"],
    [4_999, "just now"],
    [5_000, "5s ago"],
    [59_999, "59s ago"],
    [60_000, "1m ago"],
    [3_599_000, "59m ago"],
    [3_600_000, "1h ago"],
    [30 * 3_600_000, "30h ago"],
  ])("%s ms ago is %s", (ago, label) =>
    expect(relativeTimeLabel(ago === null ? null : new Date(now - ago).toISOString(), now)).toBe(label),
  );

  it.each([
    [0, 0, "ok", "0 pending"],
    [3, 0, "warn", "3 pending"],
    [3, 2, "error", "2 failed"],
  ])("outbox pending %i failed %i is %s %s", (pending, failed, level, label) =>
    expect(outboxHealth(pending, failed)).toEqual({ level, label, pending, failed }),
  );

  it.each([
    [0, "ok", "Online"],
    [4, "warn", "4 pending"],
  ])("print queue %i is %s %s", (pending, level, label) =>
    expect(printQueueHealth(pending)).toEqual({ level, label, pending }),
  );

  it.each([
    ["Connected", "ok", "Connected"],
    ["1", "ok", "Connected"],
    ["Reconnecting", "warn", "Reconnecting"],
    [null, "warn", "Disconnected"],
  ])("hub state %s is %s %s", (state, level, label) => expect(hubHealth(state)).toEqual({ level, label }));

  it.each([
    [null, "ok"],
    [700, "ok"],
    [701, "warn"],
  ])("memory %s MB is %s", (mb, level) => expect(memoryLevel(mb)).toBe(level));

  it.each([
    [{ healthy: true, status: "ready" }, "ok", "Ready"],
    [
      { healthy: false, status: "not_initialized", error: "Terminal adapter not initialized" },
      "warn",
      "Not configured",
    ],
    [
      { healthy: false, status: "connection_failed", error: "Failed to connect to terminal" },
      "error",
      "Failed to connect to terminal",
    ],
  ])("terminal %j is %s %s", (check, level, label) => expect(paymentHealth(check)).toEqual({ level, label }));
});

function sources(over: Partial<HealthSources> = {}): HealthSources & { hostCalls: string[] } {
  const hostCalls: string[] = [];
  let time = 1_000_000;
  return {
    hostCalls,
    pingBackend: async () => {
      time += 120;
    },
    hubState: () => "Connected",
    insideHost: () => true,
    syncQueueStatus: async () => {
      hostCalls.push("get_sync_queue_status");
      return { pending: 2, total: 2, failed: 0, synced: 0 };
    },
    pendingPrintJobs: async (limit) => {
      hostCalls.push("list_pending_print_jobs " + limit);
      return 1;
    },
    usedHeapBytes: () => 800 * 1048576,
    terminalHealth: async () => ({ healthy: true, status: "ready" }),
    sinceLoad: () => 65_000,
    clock: () => time,
    ...over,
  };
}

describe("collectPosHealth", () => {
  it("takes the whole snapshot from its sources", async () => {
    const s = sources();
    const snapshot = await collectPosHealth(s);
    expect(Object.keys(snapshot)).toHaveLength(13);
    expect(snapshot).toMatchObject({
      uptimeMs: 65_000,
      uptimeLabel: "1m 5s",
      memoryMb: 800,
      backend: { level: "ok", label: "Connected  120 ms", latencyMs: 120 },
      signalR: { level: "ok", label: "Connected" },
      localDb: { level: "ok", label: "Healthy" },
      outbox: { level: "warn", label: "2 pending", pending: 2, failed: 0 },
      printQueue: { level: "warn", label: "1 pending", pending: 1 },
      paymentAdapter: { level: "ok", label: "Ready" },
    });
    expect(s.hostCalls).toEqual(["get_sync_queue_status", "list_pending_print_jobs 50"]);
  });

  it("keeps the last round trip when the cloud is gone and marks an unreadable store", async () => {
    await collectPosHealth(sources());
    const snapshot = await collectPosHealth(
      sources({
        pingBackend: () => Promise.reject(new Error("Request timed out. Please try again.")),
        syncQueueStatus: () => Promise.reject("DB error: pool timed out"),
        terminalHealth: () => Promise.reject(new Error("boom")),
        usedHeapBytes: () => null,
      }),
    );
    expect(snapshot.backend).toEqual({ level: "error", label: "Disconnected", latencyMs: 120 });
    expect(snapshot.localDb).toEqual({ level: "error", label: "Unavailable" });
    expect(snapshot.outbox.label).toBe("0 pending");
    expect(snapshot.paymentAdapter).toEqual({ level: "error", label: "boom" });
    expect(snapshot.memoryMb).toBeNull();
  });

  it("asks the host nothing outside it", async () => {
    const s = sources({ insideHost: () => false });
    const snapshot = await collectPosHealth(s);
    expect(s.hostCalls).toEqual([]);
    expect(snapshot.localDb.label).toBe("n/a");
  });
});
