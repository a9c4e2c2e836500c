// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  modeFromArgs,
  resolveStationModeSync,
  settleStationMode,
  type HostModeSources,
  type SyncModeSources,
} from "./resolveStationMode";
import type { StationMode } from "../lib/stationMode";

const none: SyncModeSources = { search: "", hash: "", sessionValue: null, launchModeGlobal: undefined };

describe("resolveStationModeSync", () => {
  it.each<[string, Partial<SyncModeSources>, StationMode | null]>([
    ["query wins over session storage", { search: "?mode=kiosk", sessionValue: "pos" }, "kiosk"],
    ["invalid query is skipped", { search: "?mode=bar", sessionValue: "pos" }, "pos"],
    ["query must match exactly", { search: "?mode=POS" }, null],
    ["fragment containing kitchen", { hash: "#/kitchen-screen" }, "kitchen"],
    ["kiosk is tested before customer", { hash: "#customer-kiosk" }, "kiosk"],
    ["exact fragment", { hash: "#admin" }, "admin"],
    ["fragment containing customer", { hash: "#/customer" }, "customer"],
    ["fragment beats session storage", { hash: "#tablet", sessionValue: "pos" }, "tablet"],
    [
      "session storage beats the host's page value",
      { sessionValue: "pos", launchModeGlobal: "kitchen" },
      "pos",
    ],
    ["host page value", { launchModeGlobal: "kitchen" }, "kitchen"],
    ["invalid page value", { launchModeGlobal: "manager" }, null],
    ["nothing", {}, null],
  ])("%s", (_, sources, expected) => {
    expect(resolveStationModeSync({ ...none, ...sources })).toBe(expected);
  });
});

describe("modeFromArgs", () => {
  it.each<[unknown, StationMode | null]>([
    [["C:/app.exe", "--mode=kiosk"], "kiosk"],
    [["app", "--mode=pos=1"], "pos"],
    [["app", "--mode="], null],
    [["app", "--mode=bar", "--mode=pos"], null],
    [["app", "--other", "--mode=tablet"], "tablet"],
    ["--mode=pos", null],
  ])("%j gives %s", (args, expected) => {
    expect(modeFromArgs(args)).toBe(expected);
  });
});

describe("settleStationMode", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  function host(overrides: Partial<HostModeSources>): HostModeSources {
    return {
      insideHost: true,
      getStationPackage: async () => ({ id: "till-1" }),
      getDeviceMode: async () => "admin",
      getArgs: async () => [],
      setStationPackageId: () => {},
      ...overrides,
    };
  }
  const never = () => new Promise<never>(() => {});

  it("applies a synchronous result at once without asking the host", () => {
    const apply = vi.fn();
    const getDeviceMode = vi.fn();
    settleStationMode(
      () => "pos",
      host({ getDeviceMode }),
      () => null,
      apply,
    );
    expect(apply).toHaveBeenCalledExactlyOnceWith("pos");
    expect(getDeviceMode).not.toHaveBeenCalled();
  });

  it("takes --mode= from the arguments when the device mode is empty, and keeps the package id", async () => {
    const apply = vi.fn();
    const setStationPackageId = vi.fn();
    settleStationMode(
      () => null,
      host({
        getDeviceMode: async () => "",
        getArgs: async () => ["C:/app.exe", "--mode=kiosk"],
        setStationPackageId,
      }),
      () => null,
      apply,
    );
    await vi.advanceTimersByTimeAsync(0);
    expect(apply).toHaveBeenCalledExactlyOnceWith("kiosk");
    expect(setStationPackageId).toHaveBeenCalledWith("till-1");
    await vi.advanceTimersByTimeAsync(5000);
    expect(apply).toHaveBeenCalledTimes(1);
  });

  it("carries on when the package cannot be read", async () => {
    const apply = vi.fn();
    settleStationMode(
      () => null,
      host({ getStationPackage: async () => Promise.reject("no"), getDeviceMode: async () => "kitchen" }),
      () => null,
      apply,
    );
    await vi.advanceTimersByTimeAsync(0);
    expect(apply).toHaveBeenCalledExactlyOnceWith("kitchen");
  });

  it.each<[string, string | null, StationMode]>([
    ["admin without a session value", null, "admin"],
    ["the session value", "customer", "customer"],
    ["admin for an invalid session value", "bar", "admin"],
  ])("a host that never answers gives %s at 2.5 s", async (_, session, expected) => {
    const apply = vi.fn();
    settleStationMode(
      () => null,
      host({ getDeviceMode: never }),
      () => session,
      apply,
    );
    await vi.advanceTimersByTimeAsync(2499);
    expect(apply).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(apply).toHaveBeenCalledExactlyOnceWith(expected);
  });

  it("a failing device mode ends the attempt; the guard decides", async () => {
    const apply = vi.fn();
    const getArgs = vi.fn(async () => ["app", "--mode=pos"]);
    settleStationMode(
      () => null,
      host({ getDeviceMode: async () => Promise.reject("x"), getArgs }),
      () => null,
      apply,
    );
    await vi.advanceTimersByTimeAsync(2499);
    expect(apply).not.toHaveBeenCalled();
    expect(getArgs).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(apply).toHaveBeenCalledExactlyOnceWith("admin");
  });

  it("a host answering without a mode gives admin at once", async () => {
    const apply = vi.fn();
    settleStationMode(
      () => null,
      host({ getDeviceMode: async () => "", getArgs: async () => ["app"] }),
      () => null,
      apply,
    );
    await vi.advanceTimersByTimeAsync(0);
    expect(apply).toHaveBeenCalledExactlyOnceWith("admin");
  });

  it("an answer needing both races loses to the guard, and the late answer is dropped", async () => {
    const apply = vi.fn();
    settleStationMode(
      () => null,
      host({
        getDeviceMode: () => new Promise((r) => setTimeout(() => r(""), 1500)),
        getArgs: () => new Promise((r) => setTimeout(() => r(["app", "--mode=tablet"]), 1500)),
      }),
      () => null,
      apply,
    );
    await vi.advanceTimersByTimeAsync(2500);
    expect(apply).toHaveBeenCalledExactlyOnceWith("admin");
    await vi.advanceTimersByTimeAsync(1000);
    expect(apply).toHaveBeenCalledTimes(1);
  });

  it("outside the host settles on admin without calling commands", async () => {
    const apply = vi.fn();
    const getDeviceMode = vi.fn();
    settleStationMode(
      () => null,
      host({ insideHost: false, getDeviceMode }),
      () => null,
      apply,
    );
    await vi.advanceTimersByTimeAsync(0);
    expect(apply).toHaveBeenCalledExactlyOnceWith("admin");
    expect(getDeviceMode).not.toHaveBeenCalled();
  });
});
