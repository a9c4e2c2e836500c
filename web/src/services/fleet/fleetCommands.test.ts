import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { setTransportForTests } from "../../clients/cloud/backendRequest";
import type { TransportRequest, TransportResponse } from "../../clients/cloud/transport";
import {
  classifyPerformance,
  clearSafeCache,
  executeCommand,
  overallOf,
  runFleetCommand,
} from "./fleetCommands";
import { cloudOrderIdFor, rememberCloudOrderId } from "../orders/offlineOrderIdMap";
import { flushPendingOrderUpdates, recordOrderUpdate } from "../sale/pendingOrderUpdates";

type Answer = Partial<TransportResponse> | Error;

function cloud(answer: (request: TransportRequest) => Answer = () => ({ status: 200, text: "" })) {
  const requests: TransportRequest[] = [];
  setTransportForTests(async (request) => {
    requests.push(request);
    const a = answer(request);
    if (a instanceof Error) throw a;
    return { status: 200, statusText: "", text: "", ...a };
  });
  return requests;
}

const NOW = Date.parse("2026-12-16T12:00:00Z");

beforeEach(() => {
  localStorage.clear();
});
afterEach(() => {
  setTransportForTests(null);
  delete (window as { __CVL_CHECKOUT_BUSY__?: unknown }).__CVL_CHECKOUT_BUSY__;
  vi.useRealTimers();
});

describe("command runner", () => {
  it.each([
    ["an unknown type", { commandType: "FORMAT_DISK" }, "FAILED", "command_not_allowed"],
    ["an empty type", { commandType: "" }, "FAILED", "command_not_allowed"],
    [
      "one second past its expiry",
      { commandType: "RUN_PERF_TEST", expiresAt: new Date(NOW - 1000).toISOString() },
      "FAILED",
      "expired",
    ],
    [
      "a lower-case type",
      { commandType: "run_perf_test", expiresAt: new Date(NOW + 60000).toISOString() },
      "SUCCESS",
      null,
    ],
    ["reload during a checkout", { commandType: "RELOAD_UI", busy: true }, "BUSY", "checkout_in_progress"],
    ["restart during a checkout", { commandType: "RESTART_APP", busy: true }, "BUSY", "checkout_in_progress"],
  ])("%s", async (_name, spec, status, error) => {
    const requests = cloud();
    if ("busy" in spec) (window as { __CVL_CHECKOUT_BUSY__?: unknown }).__CVL_CHECKOUT_BUSY__ = true;
    const reload = vi.fn();
    const result = await executeCommand(
      { id: "c1", commandType: spec.commandType, expiresAt: "expiresAt" in spec ? spec.expiresAt : null },
      { deviceId: "device-1", now: () => NOW, reload },
    );
    expect(result.status).toBe(status);
    expect(result.error).toBe(error);
    expect(result.afterReport).toBeUndefined();
    expect(reload).not.toHaveBeenCalled();
    // Refused commands touch nothing, not even the health check.
    if (status !== "SUCCESS") expect(requests).toEqual([]);
  });

  it("reports first, then reloads 400 ms later", async () => {
    vi.useFakeTimers();
    const order: string[] = [];
    cloud((request) => {
      order.push(request.url.replace(/^.*\/api/, ""));
      return { status: 200 };
    });
    const reload = vi.fn(() => order.push("reload"));
    const result = await runFleetCommand({ id: "c9", commandType: "RELOAD_UI" }, { deviceId: "d", reload });
    expect(result).toMatchObject({ status: "SUCCESS", result: { reloading: true } });
    await vi.advanceTimersByTimeAsync(399);
    expect(reload).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(order).toEqual(["/device/fleet/command-result", "reload"]);
  });

  it("posts the result with the command id and device id; an action's failure is FAILED with its message", async () => {
    const requests = cloud((request) =>
      request.url.endsWith("/device/fleet/diagnostics") ? { status: 500, text: "" } : { status: 200 },
    );
    const result = await runFleetCommand({ id: "c2", commandType: "RUN_DIAGNOSTICS" }, { deviceId: "dev-7" });
    expect(result.status).toBe("FAILED");
    expect(result.error).toBeTruthy();
    const posted = requests.find((r) => r.url.endsWith("/device/fleet/command-result"));
    expect(posted?.body).toEqual({
      commandId: "c2",
      deviceId: "dev-7",
      status: "FAILED",
      result: null,
      error: result.error,
    });
  });

  it.each([
    ["RETRY_PRINT", "cvl:retry-print-queue"],
    ["RECONNECT_SIGNALR", "cvl:signalr-reconnect"],
    ["CHECK_UPDATE", "cvl:check-update"],
    ["REFRESH_SETTINGS", "cvl:settings-changed"],
    ["REFRESH_MENU", "cvl:menu-changed"],
  ])("%s announces %s before it answers", async (type, event) => {
    cloud();
    const heard = vi.fn();
    window.addEventListener(event, heard);
    const result = await executeCommand({ id: "c3", commandType: type }, { deviceId: "d" });
    window.removeEventListener(event, heard);
    expect(result.status).toBe("SUCCESS");
    expect(heard).toHaveBeenCalledTimes(1);
  });
});

describe("diagnostics", () => {
  it("a reachable cloud outside the host: Backend and Menu pass, the hub and the store warn", async () => {
    cloud();
    const result = await executeCommand({ id: "c4", commandType: "RUN_DIAGNOSTICS" }, { deviceId: "d" });
    const checks = (result.result as { checks: { name: string; status: string }[] }).checks;
    expect(checks.map((c) => [c.name, c.status])).toEqual([
      ["Backend", "PASS"],
      ["Menu", "PASS"],
      ["SignalR", "WARNING"],
      ["SQLite/Sync", "WARNING"],
    ]);
    expect(result.result).toMatchObject({ overall: "WARNING" });
  });

  it("an unreachable cloud fails Backend and overall, and the health call carries no authorisation", async () => {
    localStorage.setItem("cvl.station.admin.auth_token", "secret-token");
    const requests = cloud((request) =>
      request.url.endsWith("/device/fleet/diagnostics") ? { status: 200 } : new Error("connection refused"),
    );
    const result = await executeCommand({ id: "c5", commandType: "RUN_DIAGNOSTICS" }, { deviceId: "d" });
    expect(result.result).toMatchObject({ overall: "FAIL" });
    const healthCall = requests.find((r) => r.url.endsWith("/health"));
    expect(healthCall?.headers.Authorization).toBeUndefined();
    expect(healthCall?.timeoutMs).toBe(5000);
  });

  it.each([
    [["PASS", "PASS"], "PASS"],
    [["PASS", "WARNING"], "WARNING"],
    [["WARNING", "FAIL", "PASS"], "FAIL"],
  ] as const)("overall of %j is %s", (statuses, overall) => {
    expect(overallOf(statuses.map((status) => ({ name: "x", status, detail: "" })))).toBe(overall);
  });
});

describe("performance classes", () => {
  it.each([
    [120, false, "CLIENT_HEALTHY"],
    [800, false, "CLIENT_HEALTHY"],
    [801, false, "BACKEND_DEGRADED"],
    [2001, false, "NETWORK_DEGRADED"],
    // A request refused at once is not a healthy client.
    [3, true, "NETWORK_DEGRADED"],
  ])("%s ms (failed %s) is %s", (ms, failed, expected) => {
    expect(classifyPerformance(ms, failed)).toBe(expected);
  });

  it("a failed health request is NETWORK_DEGRADED", async () => {
    cloud(() => new Error("refused"));
    const result = await executeCommand({ id: "c6", commandType: "RUN_PERF_TEST" }, { deviceId: "d" });
    expect(result.result).toMatchObject({ classification: "NETWORK_DEGRADED" });
  });
});

describe("CLEAR_SAFE_CACHE", () => {
  const kept = [
    "cvl.station.pos.auth_token",
    "refresh_token",
    "tenant_id",
    "cvl.fleet.device_id",
    "cvl.station.admin.fleet_device_id",
    "pos_cart",
    "pos_cart_table_4",
    "cvl.customer_screen",
    "secure_card_terminal_key",
    "cvl_offline_order_id_map",
    "cvl_pending_order_updates",
    "print_settings",
    "printSettings",
    "printer_configs",
    "print_rules",
  ];
  const removed = [
    "cvl_logs_buffer_v1",
    "error_logs",
    "update_dismissed_version",
    "cvl.station.pos.current_staff",
    "cvl.station.pos.is_staff_logged_in",
    "restaurant_settings",
  ];

  it("keeps sign-in, tenant, device, carts, the customer screen, the vault and what is not a cache", async () => {
    for (const key of [...kept, ...removed]) localStorage.setItem(key, "x");
    const result = await executeCommand({ id: "c7", commandType: "CLEAR_SAFE_CACHE" }, { deviceId: "d" });
    expect(result).toMatchObject({ status: "SUCCESS", result: { cleared: true } });
    const left = Object.keys(localStorage).sort();
    expect(left).toEqual([...kept].sort());
  });

  it("leaves an unsent payment update to be sent, to the order the offline id map names", async () => {
    const sent: [string, string, string, unknown][] = [];
    let cloudUp = false;
    const sender = {
      send: async (tenantId: string, orderId: string, status: string, extra: Record<string, unknown>) => {
        if (!cloudUp) return false;
        sent.push([tenantId, orderId, status, extra]);
        return true;
      },
      cloudIdFor: cloudOrderIdFor,
    };
    rememberCloudOrderId("local-1", "cloud-9");
    const update = { tenantId: "t1", orderId: "local-1", local: true, status: "completed" };
    expect(await recordOrderUpdate({ ...update, extra: { payment_received: true } }, sender)).toBe("kept");
    await executeCommand({ id: "c8", commandType: "CLEAR_SAFE_CACHE" }, { deviceId: "d" });
    cloudUp = true;
    expect(await flushPendingOrderUpdates(sender)).toBe(1);
    expect(sent).toEqual([["t1", "cloud-9", "completed", { payment_received: true }]]);
  });

  it("a removal that fails is skipped and the rest still go", () => {
    const store = new Map([
      ["a", "1"],
      ["stuck", "2"],
      ["b", "3"],
    ]);
    const storage = {
      get length() {
        return store.size;
      },
      key: (i: number) => [...store.keys()][i] ?? null,
      removeItem: (key: string) => {
        if (key === "stuck") throw new Error("blocked");
        store.delete(key);
      },
    } as unknown as Storage;
    clearSafeCache(storage);
    expect([...store.keys()]).toEqual(["stuck"]);
  });
});
