// The page-wide station mode: set once per page load, mirrored in the page
// global, session storage and the token namespace.
import { setTokenManagerStationMode } from "../cloud/tokenManager";
import type { StationMode } from "./stationModes";

export const SESSION_STATION_MODE_KEY = "cvl_session_station_mode";

declare global {
  interface Window {
    __CVL_STATION_MODE__?: StationMode;
  }
}

let current: StationMode = "admin";

export function getStationMode(): StationMode {
  return current;
}

export function applyStationMode(mode: StationMode): void {
  current = mode;
  window.__CVL_STATION_MODE__ = mode;
  try {
    sessionStorage.setItem(SESSION_STATION_MODE_KEY, mode);
  } catch {
    // Without session storage the mode still holds for this page.
  }
  setTokenManagerStationMode(mode);
}

/** Per-station storage keys: "cvl.station." + mode + "." + name. */
export function stationStorageKey(name: string, mode: StationMode = current): string {
  return "cvl.station." + mode + "." + name;
}

export function readSessionMode(): string | null {
  try {
    return sessionStorage.getItem(SESSION_STATION_MODE_KEY);
  } catch {
    return null;
  }
}
