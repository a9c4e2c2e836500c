import { resolveStationModeSync } from "./resolveStationMode";
import { readSessionMode } from "./stationState";
import type { StationMode } from "../lib/stationMode";

/** The synchronous resolution over this page's URL, session storage and the host's page value. */
export function resolveFromPage(): StationMode | null {
  return resolveStationModeSync({
    search: window.location.search,
    hash: window.location.hash,
    sessionValue: readSessionMode(),
    launchModeGlobal: window.__CVL_LAUNCH_MODE__,
  });
}
