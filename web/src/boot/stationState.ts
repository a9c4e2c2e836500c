// The page-wide station mode: set once per page load, mirrored in the page
// global, session storage and the token namespace.
import { setTokenManagerStationMode } from "../clients/cloud/tokenManager";
import { setCurrentStationMode, type StationMode } from "../lib/stationMode";

export const SESSION_STATION_MODE_KEY = "cvl_session_station_mode";

declare global {
  interface Window {
    __CVL_STATION_MODE__?: StationMode;
  }
}

export function applyStationMode(mode: StationMode): void {
  setCurrentStationMode(mode);
  window.__CVL_STATION_MODE__ = mode;
  try {
    sessionStorage.setItem(SESSION_STATION_MODE_KEY, mode);
  } catch {
    // Without session storage the mode still holds for this page.
  }
  setTokenManagerStationMode(mode);
}

export function readSessionMode(): string | null {
  try {
    return sessionStorage.getItem(SESSION_STATION_MODE_KEY);
  } catch {
    return null;
  }
}
