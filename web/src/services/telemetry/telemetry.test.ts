import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { setTransportForTests } from "../../clients/cloud/backendRequest";
import type { TransportRequest } from "../../clients/cloud/transport";
import { ErrorReportingService, ERROR_LOGS_KEY, pendingReportsForTests } from "./errorReporting";
import { LOG_BUFFER_KEY, Logger } from "./logger";
import { metricAlerts } from "./monitoringClient";
import { percentile, PerformanceSampler } from "../../lib/performanceSampler";
import { redactContext, redactText } from "./redaction";
import { LAUNCH_FLAG_KEY, platformWord, UsageTelemetry } from "./usageTelemetry";

beforeEach(() => localStorage.clear());
afterEach(() => {
  setTransportForTests(null);
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe("performance sampler", () => {
  it.each([
    [[10, 20, 30, 40], 50, 20],
    [[10, 20, 30, 40], 95, 40],
    [[40, 10, 30, 20], 50, 20],
    [[7], 95, 7],
    [[1.26, 1.24], 50, 1.2],
    [[], 50, null],
  ])("percentile of %j at %s is %s", (samples, p, expected) => {
    expect(percentile(samples, p)).toBe(expected);
  });

  it("keeps the newest 60 samples and drops bad ones", () => {
    const sampler = new PerformanceSampler(0);
    for (let i = 1; i <= 61; i++) sampler.noteApi(i);
    sampler.noteApi(-1);
    sampler.noteApi(Number.NaN);
    expect(sampler.apiSamples()).toHaveLength(60);
    expect(sampler.apiSamples()[0]).toBe(2);
  });

  it("a navigation feeds both navigation and UI; the snapshot has the nine fields", () => {
    const sampler = new PerformanceSampler(0);
    sampler.noteNavigation(100);
    sampler.noteLongTask(70);
    sampler.noteLongTask(120);
    sampler.noteJsError();
    expect(sampler.snapshot(5999)).toEqual({
      uiLatencyP50: 100,
      uiLatencyP95: 100,
      navigationP95: 100,
      apiP50: null,
      apiP95: null,
      longTaskCount: 2,
      longestTaskMs: 120,
      jsErrorCount: 1,
      uptimeSeconds: 5,
    });
  });
});

describe("redaction", () => {
  it.each([
    ["login failed, password: hunter2", "login failed, password=[REDACTED]"],
    ['{"password":"abc def"}', '{"password=[REDACTED] def"}'],
    ["api_key=abcdefghijklmnopqrstu1", "api_key=[REDACTED]"],
    ["API-KEY: 'abcdefghijklmnopqrstuvwxyz'", "api_key=[REDACTED]'"],
    ["api_key=abcdefghijklmnopqrs", "api_key=abcdefghijklmnopqrs"],
    ["token abcdefghijklmnopqrstuvwx end", "token=[REDACTED] end"],
    ["Secret=abcdefghijklmnopqrstuvwx", "secret=[REDACTED]"],
    ["", "Unknown error"],
  ])("%j → %j", (text, expected) => {
    expect(redactText(text)).toBe(expected);
  });

  it("redacts secret keys at any depth; lists come out keyed by position", () => {
    expect(
      redactContext({
        userPassword: "x",
        apiKey: "k",
        nested: { Authorization: "Bearer y", list: [{ refresh_token: "z" }, 3], ok: 1 },
        name: "Ana",
      }),
    ).toEqual({
      userPassword: "[REDACTED]",
      apiKey: "[REDACTED]",
      nested: { Authorization: "[REDACTED]", list: { 0: { refresh_token: "[REDACTED]" }, 1: 3 }, ok: 1 },
      name: "Ana",
    });
  });
});

describe("error reports", () => {
  function localCopies(): { error: string }[] {
    return JSON.parse(localStorage.getItem(ERROR_LOGS_KEY) ?? "[]");
  }

  it("51 reports while the cloud is unreachable keep the newest 50 locally, redacted", async () => {
    localStorage.setItem("cvl.station.admin.auth_token", "tok");
    const fetchMock = vi.fn(async () => {
      throw new TypeError("Failed to fetch");
    });
    vi.stubGlobal("fetch", fetchMock);
    const service = new ErrorReportingService("tenant-1");
    for (let i = 1; i <= 51; i++) {
      service.reportError({ error: "boom " + i + " password: p" + i, context: { token: "t" } });
      await vi.waitFor(() => expect(pendingReportsForTests()).toBe(0));
      await Promise.resolve();
    }
    await vi.waitFor(() => expect(localCopies()).toHaveLength(50));
    const copies = localCopies();
    expect(copies[0].error).toBe("boom 2 password=[REDACTED]");
    expect(copies[49]).toMatchObject({
      error: "boom 51 password=[REDACTED]",
      context: { token: "[REDACTED]" },
    });
    expect(new ErrorReportingService("tenant-1").getRecentErrors(2).map((r) => r.error)).toEqual([
      "boom 51 password=[REDACTED]",
      "boom 50 password=[REDACTED]",
    ]);
  });

  it("sends to /errors with the token and tenant; a non-2xx answer keeps a local copy", async () => {
    localStorage.setItem("cvl.station.admin.auth_token", "tok");
    const calls: [string, RequestInit][] = [];
    vi.stubGlobal(
      "fetch",
      vi.fn(async (url: string, init: RequestInit) => {
        calls.push([url, init]);
        return new Response("", { status: calls.length === 1 ? 201 : 503 });
      }),
    );
    const service = new ErrorReportingService("tenant-9", "2.1.0");
    service.reportError({ error: "first", component: "Menu" });
    await vi.waitFor(() => expect(calls).toHaveLength(1));
    service.reportError({ error: "second" });
    await vi.waitFor(() => expect(localCopies()).toHaveLength(1));
    expect(calls[0][0]).toMatch(/\/errors$/);
    expect(calls[0][1].headers).toMatchObject({ Authorization: "Bearer tok", "X-Tenant-Id": "tenant-9" });
    expect(JSON.parse(String(calls[0][1].body))).toMatchObject({
      tenantId: "tenant-9",
      error: "first",
      component: "Menu",
      severity: "error",
      version: "2.1.0",
    });
    expect(localCopies()[0].error).toBe("second");
  });

  it("without a session a report goes straight to the local copy", async () => {
    const fetchMock = vi.fn();
    vi.stubGlobal("fetch", fetchMock);
    new ErrorReportingService("t").reportError({ error: "offline" });
    await vi.waitFor(() => expect(localCopies()).toHaveLength(1));
    expect(fetchMock).not.toHaveBeenCalled();
  });
});

describe("log buffer", () => {
  it("writes 2 s after the first change, keeps the newest 1000 and prunes after a day", () => {
    vi.useFakeTimers();
    let now = Date.parse("2026-12-16T00:00:00Z");
    const log = new Logger(() => now);
    for (let i = 0; i < 1001; i++) log.info("line " + i);
    log.error("failed", new Error("bad"), { step: 2 });
    expect(localStorage.getItem(LOG_BUFFER_KEY)).toBeNull();
    vi.advanceTimersByTime(2000);
    const stored = JSON.parse(localStorage.getItem(LOG_BUFFER_KEY)!);
    expect(stored).toHaveLength(1000);
    expect(stored[0].message).toBe("line 2");
    expect(stored[999]).toMatchObject({ level: "error", context: { step: 2, errorMessage: "bad" } });
    now += 25 * 60 * 60 * 1000;
    log.warn("fresh");
    log.prune();
    expect(log.getEntries().map((e) => e.message)).toEqual(["fresh"]);
  });

  it("drops entries older than a day when the buffer is read and when it is written, without a prune call", () => {
    vi.useFakeTimers();
    let now = Date.parse("2026-12-16T12:00:00Z");
    const at = (hoursAgo: number) => new Date(now - hoursAgo * 60 * 60 * 1000).toISOString();
    localStorage.setItem(
      LOG_BUFFER_KEY,
      JSON.stringify([
        { level: "info", message: "two days old", timestamp: at(48) },
        { level: "warn", message: "an hour old", timestamp: at(1) },
      ]),
    );
    const log = new Logger(() => now);
    expect(log.getEntries().map((e) => e.message)).toEqual(["an hour old"]);
    log.info("now");
    now += 23.5 * 60 * 60 * 1000;
    vi.advanceTimersByTime(2000);
    expect(
      JSON.parse(localStorage.getItem(LOG_BUFFER_KEY)!).map((e: { message: string }) => e.message),
    ).toEqual(["now"]);
  });
});

describe("usage events", () => {
  function cloud() {
    const bodies: Record<string, unknown>[] = [];
    setTransportForTests(async (request: TransportRequest) => {
      bodies.push(request.body as Record<string, unknown>);
      return { status: 200, statusText: "", text: "" };
    });
    return bodies;
  }

  it("the first page load sends first_launch, the next session_start; a session end carries its length", async () => {
    const bodies = cloud();
    let now = 1000;
    const firstPage = new UsageTelemetry(() => now);
    await firstPage.trackFirstLaunch("t1");
    await firstPage.trackFirstLaunch("t1");
    expect(localStorage.getItem(LAUNCH_FLAG_KEY)).toBe("true");
    await firstPage.trackLogin("t1");
    now += 90500;
    await firstPage.trackSessionEnd("t1");
    await firstPage.trackSessionEnd("t1");
    await new UsageTelemetry().trackFirstLaunch("t1");
    expect(bodies.map((b) => b.action)).toEqual(["first_launch", "login", "session_end", "session_start"]);
    expect(bodies[2]).toMatchObject({ tenantId: "t1", sessionDuration: 90, version: "1.0.0" });
  });

  it.each([
    ["darwin", "", "mac"],
    ["win32", "", "windows"],
    ["linux", "", "linux"],
    ["sunos", "", "windows"],
    [null, "Mozilla/5.0 (Macintosh; Intel Mac OS X)", "mac"],
    [null, "Mozilla/5.0 (X11; Linux x86_64)", "linux"],
    [null, "Mozilla/5.0 (Windows NT 10.0)", "windows"],
  ])("platform of %s / %j is %s", (os, agent, expected) => {
    expect(platformWord(os, agent)).toBe(expected);
  });
});

describe("monitoring alerts", () => {
  it("names the critical ones with their figures", () => {
    const alerts = metricAlerts({
      disk: { free: 3.456, usage: 95 },
      hardware: { printer_online: false },
      network: { ping: 1500 },
      cpu: { usage: 50 },
    });
    expect(alerts.map((a) => [a.type, a.severity, a.message])).toEqual([
      ["critical_disk_space", "critical", "Critical: Disk space is very low (3.46GB free)"],
      ["printer_offline", "critical", "Critical: Printer is offline"],
      ["high_network_latency", "warning", "Warning: High network latency (1500ms)"],
      ["low_disk_space", "warning", "Alert: low_disk_space"],
    ]);
  });
});
