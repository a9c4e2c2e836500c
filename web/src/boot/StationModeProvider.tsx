import { useEffect, useState, type ReactNode } from "react";
import { isInsideHost } from "../clients/host/bridge";
import { getArgs, getDeviceMode, getStationPackage } from "../clients/host/commands";
import { resolveFromPage } from "./resolveFromPage";
import { settleStationMode, type HostModeSources } from "./resolveStationMode";
import { applyStationMode, readSessionMode } from "./stationState";
import type { StationMode } from "../lib/stationMode";

const pageHost: HostModeSources = {
  get insideHost() {
    return isInsideHost();
  },
  getStationPackage,
  getDeviceMode,
  getArgs,
  setStationPackageId: (id) => {
    window.__CVL_STATION_PACKAGE__ = id;
  },
};

/** Renders its children once the station mode is applied. */
export function StationModeProvider({ children }: { children: ReactNode }) {
  const [mode, setMode] = useState<StationMode | null>(() => {
    const early = resolveFromPage();
    if (early) applyStationMode(early);
    return early;
  });

  useEffect(() => {
    if (mode !== null) return;
    return settleStationMode(resolveFromPage, pageHost, readSessionMode, (settled) => {
      applyStationMode(settled);
      setMode(settled);
    });
    // The mode is settled once per page load.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  if (mode === null) {
    return (
      <div className="cvl-boot-wait" role="status">
        Starting station…
      </div>
    );
  }
  return <>{children}</>;
}
