import { describe, expect, it } from "vitest";
import { resolveStationModeConfig, type ConfigSources } from "./stationModeConfig";

function sources(overrides: Partial<ConfigSources>): ConfigSources {
  return {
    search: "",
    hash: "",
    insideHost: false,
    getDeviceMode: async () => "",
    getArgs: async () => [],
    width: () => 1280,
    hasTouch: () => false,
    ...overrides,
  };
}

describe("resolveStationModeConfig", () => {
  it.each<[string, Partial<ConfigSources>, string, boolean]>([
    ["query names the entry", { search: "?mode=kitchen", hash: "#kiosk" }, "kitchen", false],
    ["host device mode", { insideHost: true, getDeviceMode: async () => "pos" }, "pos", false],
    [
      "host arguments after an empty device mode",
      { insideHost: true, getArgs: async () => ["a", "--mode=customer"] },
      "customer",
      false,
    ],
    ["automatic: fragment with kiosk", { hash: "#/kiosk" }, "kiosk", true],
    ["automatic: a fragment with kitchen does not name the entry", { hash: "#kitchen" }, "admin", true],
    ["automatic: narrow window", { width: () => 768 }, "tablet", true],
    ["automatic: touch", { hasTouch: () => true }, "tablet", true],
    ["automatic: wide window", {}, "admin", true],
    [
      "a failing host gives admin",
      { insideHost: true, getDeviceMode: () => Promise.reject(new Error("x")) },
      "admin",
      false,
    ],
  ])("%s", async (_, overrides, mode, automatic) => {
    const resolved = await resolveStationModeConfig(sources(overrides));
    expect(resolved.config.mode).toBe(mode);
    expect(resolved.automatic).toBe(automatic);
  });
});
