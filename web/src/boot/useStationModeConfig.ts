import { useEffect, useState } from "react";
import { isInsideHost } from "../clients/host/bridge";
import { getArgs, getDeviceMode } from "../clients/host/commands";
import { automaticConfig, resolveStationModeConfig, type ConfigSources } from "./stationModeConfig";
import { STATION_MODE_TABLE, type StationModeConfig } from "./stationModes";

export const RESIZE_SETTLE_MS = 150;

function pageSources(): ConfigSources {
  return {
    search: window.location.search,
    hash: window.location.hash,
    insideHost: isInsideHost(),
    getDeviceMode,
    getArgs,
    width: () => window.innerWidth || window.screen?.width || 0,
    hasTouch: () => "ontouchstart" in window || (navigator.maxTouchPoints ?? 0) > 0,
  };
}

/** The mode-table entry for the shell; the admin entry until resolved. */
export function useStationModeConfig(): StationModeConfig {
  const [config, setConfig] = useState<StationModeConfig>(STATION_MODE_TABLE.admin);

  useEffect(() => {
    let active = true;
    let resizeTimer: ReturnType<typeof setTimeout> | undefined;
    let onResize: (() => void) | undefined;
    resolveStationModeConfig(pageSources()).then(({ config: resolved, automatic }) => {
      if (!active) return;
      setConfig(resolved);
      if (!automatic) return;
      onResize = () => {
        clearTimeout(resizeTimer);
        resizeTimer = setTimeout(() => {
          try {
            setConfig(automaticConfig(pageSources()));
          } catch {
            setConfig(STATION_MODE_TABLE.admin);
          }
        }, RESIZE_SETTLE_MS);
      };
      window.addEventListener("resize", onResize);
    });
    return () => {
      active = false;
      clearTimeout(resizeTimer);
      if (onResize) window.removeEventListener("resize", onResize);
    };
  }, []);

  return config;
}
