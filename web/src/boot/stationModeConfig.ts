// The mode-table entry the shell uses, resolved on its own: the query, the
// host's commands, else "automatic" from the fragment, the width and touch.
import { modeFromArgs, queryMode } from "./resolveStationMode";
import { STATION_MODE_TABLE, type StationModeConfig } from "./stationModes";
import { isStationMode } from "../lib/stationMode";

export interface ConfigSources {
  search: string;
  hash: string;
  insideHost: boolean;
  getDeviceMode(): Promise<unknown>;
  getArgs(): Promise<unknown>;
  /** Inner width, else screen width. */
  width(): number;
  hasTouch(): boolean;
}

export interface ResolvedConfig {
  config: StationModeConfig;
  /** True when neither the query nor the host named the entry. */
  automatic: boolean;
}

export function automaticConfig(
  sources: Pick<ConfigSources, "hash" | "width" | "hasTouch">,
): StationModeConfig {
  if (sources.hash.includes("kiosk")) return STATION_MODE_TABLE.kiosk;
  if (sources.width() <= 768 || sources.hasTouch()) return STATION_MODE_TABLE.tablet;
  return STATION_MODE_TABLE.admin;
}

export async function resolveStationModeConfig(sources: ConfigSources): Promise<ResolvedConfig> {
  try {
    const query = queryMode(sources.search);
    if (isStationMode(query)) return { config: STATION_MODE_TABLE[query], automatic: false };
    if (sources.insideHost) {
      const deviceMode = await sources.getDeviceMode();
      if (isStationMode(deviceMode)) return { config: STATION_MODE_TABLE[deviceMode], automatic: false };
      const fromArgs = modeFromArgs(await sources.getArgs());
      if (fromArgs) return { config: STATION_MODE_TABLE[fromArgs], automatic: false };
    }
    return { config: automaticConfig(sources), automatic: true };
  } catch {
    return { config: STATION_MODE_TABLE.admin, automatic: false };
  }
}
