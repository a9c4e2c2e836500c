// The access and refresh tokens, kept per station mode in local storage so
// that several stations of one PC keep separate sessions; the tenant id is shared.
import type { StationMode } from "../../lib/stationMode";

const TENANT_KEY = "tenant_id";

let namespace: StationMode = "admin";

/** The token namespace follows the station mode once it is applied. */
export function setTokenManagerStationMode(mode: StationMode): void {
  namespace = mode;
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

// A station reads only its own namespace: falling back to another station's
// tokens would let a cashier or kiosk act (and refresh) with the manager's
// session. A token of older versions, kept without a mode, is moved into the
// namespace the first time it is read and then no longer exists bare.
function readOwn(name: string): string | null {
  const key = stationKey(namespace, name);
  const own = read(key);
  if (own !== null) return own;
  const legacy = read(name);
  if (legacy === null) return null;
  write(key, legacy);
  write(name, null);
  return read(key) ?? legacy;
}

export const tokenManager = {
  getToken: (): string | null => readOwn("auth_token"),
  setToken: (token: string | null): void => write(stationKey(namespace, "auth_token"), token),
  getRefreshToken: (): string | null => readOwn("refresh_token"),
  setRefreshToken: (token: string | null): void => write(stationKey(namespace, "refresh_token"), token),
  getTenantId: (): string | null => read(TENANT_KEY),
  setTenantId: (tenantId: string | null): void => write(TENANT_KEY, tenantId),
  /** Removes the access and refresh token of the current namespace only. */
  clear: (): void => {
    write(stationKey(namespace, "auth_token"), null);
    write(stationKey(namespace, "refresh_token"), null);
  },
  isAuthenticated: (): boolean => readOwn("auth_token") !== null,
};
