import { afterEach, describe, expect, it, vi } from "vitest";
import { loadStationInfo } from "./stationInfo";

describe("loadStationInfo", () => {
  afterEach(() => {
    delete window.__CVL_HOST__;
    delete window.__CVL_LAUNCH_MODE__;
    delete window.__CVL_STATION_PACKAGE__;
  });

  it("prefers the values the host set in the page", async () => {
    const invoke = vi.fn(async (name: string) => (name === "get_app_version" ? "1.2.20" : "unexpected"));
    window.__CVL_HOST__ = { invoke };
    window.__CVL_LAUNCH_MODE__ = "kitchen";
    window.__CVL_STATION_PACKAGE__ = "kds-1";
    expect(await loadStationInfo()).toEqual({ launchMode: "kitchen", stationId: "kds-1", version: "1.2.20" });
    expect(invoke).toHaveBeenCalledTimes(1);
  });

  it("asks the host when the page values are missing", async () => {
    const answers: Record<string, unknown> = {
      get_device_mode: "pos",
      get_station_package: { id: "till" },
      get_app_version: "1.2.20",
    };
    window.__CVL_HOST__ = { invoke: async (name: string) => answers[name] };
    expect(await loadStationInfo()).toEqual({ launchMode: "pos", stationId: "till", version: "1.2.20" });
  });
});
