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
/** The last session answer's branch and head-office facts, for a start while the cloud is away. */
export const SESSION_FACTS_KEY = "cvl:tenantSessionFacts";

type SessionFacts = Omit<TenantState, "currentTenant">;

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

function strings(value: unknown): string[] | null {
  return Array.isArray(value) && value.every((v) => typeof v === "string") ? (value as string[]) : null;
}

function readFacts(): SessionFacts | null {
  try {
    const value: unknown = JSON.parse(read(SESSION_FACTS_KEY) ?? "null");
    if (!value || typeof value !== "object") return null;
    const facts = value as Record<string, unknown>;
    const available = strings(facts.availableTenants);
    const names = facts.tenantNames;
    if (!available || !names || typeof names !== "object" || Array.isArray(names)) return null;
    const tenantNames: Record<string, string> = {};
    for (const [id, name] of Object.entries(names)) if (typeof name === "string") tenantNames[id] = name;
    const hqId = typeof facts.headquartersTenantId === "string" ? facts.headquartersTenantId : null;
    const isHq = facts.isHeadquarters === true && hqId !== null;
    return {
      availableTenants: available,
      tenantNames,
      isMainBranchManager: facts.isMainBranchManager === true,
      isHeadquarters: isHq,
      headquartersTenantId: isHq ? hqId : null,
    };
  } catch {
    return null;
  }
}

/** Kept after every session answer; dropped on sign-out, so another account never inherits them. */
export function storeSessionFacts(state: TenantState | null): void {
  if (!state) return write(SESSION_FACTS_KEY, null);
  const facts: SessionFacts = {
    availableTenants: state.availableTenants,
    tenantNames: state.tenantNames,
    isMainBranchManager: state.isMainBranchManager,
    isHeadquarters: state.isHeadquarters,
    headquartersTenantId: state.headquartersTenantId,
  };
  write(SESSION_FACTS_KEY, JSON.stringify(facts));
}

/**
 * A failed session request keeps the stored tenant, with the branches and head-office facts of the
 * last answer when that tenant was among them (so a head office still shows its dashboard); the
 * built-in default only when nothing is stored.
 */
export function fallbackTenantState(): TenantState {
  const stored = parseStoredTenant(read(CURRENT_KEY));
  const storedId = read(CURRENT_ID_KEY);
  let state: TenantState;
  if (stored && (!storedId || storedId === stored.id)) {
    state = {
      ...defaultTenantState(stored.id),
      currentTenant: stored,
      tenantNames: { [stored.id]: stored.name },
    };
  } else if (storedId) {
    state = defaultTenantState(storedId);
  } else {
    return defaultTenantState(DEFAULT_TENANT_ID);
  }
  const id = state.currentTenant?.id ?? "";
  const facts = readFacts();
  if (!facts || !(facts.availableTenants.includes(id) || facts.headquartersTenantId === id)) return state;
  return {
    ...facts,
    currentTenant: state.currentTenant,
    availableTenants: facts.availableTenants.includes(id)
      ? facts.availableTenants
      : [...facts.availableTenants, id],
    tenantNames: { ...state.tenantNames, ...facts.tenantNames },
  };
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

export interface LoadedTenantSession {
  state: TenantState;
  fromSession: boolean;
  /** A signed-in station whose session request failed: worth asking again. */
  failed: boolean;
}

export async function loadTenantSession(): Promise<LoadedTenantSession> {
  const token = tokenManager.getToken();
  if (!token) {
    storeSessionFacts(null);
    return { state: defaultTenantState(DEFAULT_TENANT_ID), fromSession: false, failed: false };
  }
  try {
    const answer = await backendRequest("/tenants/session", { token });
    const state = tenantStateFromSession(answer);
    storeSessionFacts(state);
    return { state, fromSession: true, failed: false };
  } catch {
    return { state: fallbackTenantState(), fromSession: false, failed: true };
  }
}
