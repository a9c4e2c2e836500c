// The station modes, and the one mode this page load runs in. Boot sets it
// (see boot/stationState); everything else only reads it.

export const STATION_MODES = ["pos", "kitchen", "customer", "tablet", "admin", "kiosk"] as const;

export type StationMode = (typeof STATION_MODES)[number];

/** Only the six texts exactly. */
export function isStationMode(value: unknown): value is StationMode {
  return typeof value === "string" && (STATION_MODES as readonly string[]).includes(value);
}

let current: StationMode = "admin";

export function getStationMode(): StationMode {
  return current;
}

/** Boot's part of applying a mode; call `applyStationMode` instead. */
export function setCurrentStationMode(mode: StationMode): void {
  current = mode;
}

/** Per-station storage keys: "cvl.station." + mode + "." + name. */
export function stationStorageKey(name: string, mode: StationMode = current): string {
  return "cvl.station." + mode + "." + name;
}
