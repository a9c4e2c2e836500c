import { invoke, isInsideHost } from "./host/bridge";

export interface StationInfo {
  launchMode: string;
  stationId: string;
  version: string;
}

/** The launch values the host handed over, else what the host answers. */
export async function loadStationInfo(): Promise<StationInfo> {
  if (!isInsideHost()) return { launchMode: "admin", stationId: "browser", version: "web" };
  const [mode, pkg, version] = await Promise.all([
    window.__CVL_LAUNCH_MODE__ ?? invoke<string>("get_device_mode"),
    window.__CVL_STATION_PACKAGE__ ?? invoke<{ id: string }>("get_station_package").then((p) => p.id),
    invoke<string>("get_app_version"),
  ]);
  return { launchMode: mode, stationId: pkg, version };
}
