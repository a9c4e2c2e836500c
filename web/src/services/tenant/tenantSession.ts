// Loading the tenant session, and what holds when it cannot be loaded.
import { backendRequest, tokenManager } from "../../clients/cloud/backendRequest";
import { DEFAULT_TENANT_ID } from "../../lib/buildSettings";
import {
  defaultTenantState,
  parseStoredTenant,
  tenantStateFromSession,
  type TenantState,
} from "./tenantRecord";

export const CURRENT_ID_KEY = "current_tenant_id";
export const CURRENT_KEY = "current_tenant";

function read(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

export function write(key: string, value: string | null): void {
  try {
    if (value === null) localStorage.removeItem(key);
    else localStorage.setItem(key, value);
  } catch {
    // Storage refused: the tenant still holds for this page.
  }
}

/** A failed session request keeps the stored tenant; the built-in default only when nothing is stored. */
export function fallbackTenantState(): TenantState {
  const stored = parseStoredTenant(read(CURRENT_KEY));
  const storedId = read(CURRENT_ID_KEY);
  if (stored && (!storedId || storedId === stored.id)) {
    return {
      ...defaultTenantState(stored.id),
      currentTenant: stored,
      tenantNames: { [stored.id]: stored.name },
    };
  }
  if (storedId) return defaultTenantState(storedId);
  return defaultTenantState(DEFAULT_TENANT_ID);
}

/**
 * How long a start with a kept session waits for the cloud's answer before it
 * shows the kept tenant: a cloud that hangs would hold the station for the
 * request's whole time-out, one that refuses answers at once.
 */
export const KEPT_TENANT_WAIT_MS = 500;

/** A kept session (a token) and a kept tenant, which a start can show before the cloud answers. */
export function tenantKept(): boolean {
  return tokenManager.getToken() !== null && (read(CURRENT_KEY) !== null || read(CURRENT_ID_KEY) !== null);
}

export async function loadTenantSession(): Promise<{ state: TenantState; fromSession: boolean }> {
  const token = tokenManager.getToken();
  if (!token) return { state: defaultTenantState(DEFAULT_TENANT_ID), fromSession: false };
  try {
    const answer = await backendRequest("/tenants/session", { token });
    return { state: tenantStateFromSession(answer), fromSession: true };
  } catch {
    return { state: fallbackTenantState(), fromSession: false };
  }
}
