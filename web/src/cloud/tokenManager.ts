// The access and refresh tokens, kept per station mode in local storage so
// that several stations of one PC keep separate sessions; the tenant id is shared.
import { STATION_MODES, type StationMode } from "../boot/stationModes";

const TENANT_KEY = "tenant_id";

let namespace: StationMode = "admin";
let currentStationMode: StationMode = "admin";

/** The token namespace follows the station mode once it is applied. */
export function setTokenManagerStationMode(mode: StationMode): void {
  namespace = mode;
  currentStationMode = mode;
}

export function getTokenNamespace(): StationMode {
  return namespace;
}

function stationKey(mode: string, name: string): string {
  return "cvl.station." + mode + "." + name;
}

function read(key: string): string | null {
  try {
    const value = localStorage.getItem(key);
    return value === null || value === "" ? null : value;
  } catch {
    return null;
  }
}

function write(key: string, value: string | null): void {
  try {
    if (value === null) localStorage.removeItem(key);
    else localStorage.setItem(key, value);
  } catch {
    // Storage refused (private mode, quota): the session simply is not kept.
  }
}

// First hit wins: the namespace, the current mode, the other modes in table
// order, then the key of older versions without a mode.
function readWithFallback(name: string): string | null {
  const own = read(stationKey(namespace, name));
  if (own !== null) return own;
  const order: string[] = [currentStationMode, "admin", "pos", "kitchen", "customer", "tablet", "kiosk"];
  const seen = new Set<string>([namespace]);
  for (const mode of order) {
    if (seen.has(mode) || !(STATION_MODES as readonly string[]).includes(mode)) continue;
    seen.add(mode);
    const value = read(stationKey(mode, name));
    if (value !== null) return value;
  }
  return read(name);
}

export const tokenManager = {
  getToken: (): string | null => readWithFallback("auth_token"),
  setToken: (token: string | null): void => write(stationKey(namespace, "auth_token"), token),
  getRefreshToken: (): string | null => readWithFallback("refresh_token"),
  setRefreshToken: (token: string | null): void => write(stationKey(namespace, "refresh_token"), token),
  getTenantId: (): string | null => read(TENANT_KEY),
  setTenantId: (tenantId: string | null): void => write(TENANT_KEY, tenantId),
  /** Removes the access and refresh token of the current namespace only. */
  clear: (): void => {
    write(stationKey(namespace, "auth_token"), null);
    write(stationKey(namespace, "refresh_token"), null);
  },
  isAuthenticated: (): boolean => readWithFallback("auth_token") !== null,
};
