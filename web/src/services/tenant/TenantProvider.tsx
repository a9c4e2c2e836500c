// The current tenant, the branches the account may open and the head-office
// facts; reloaded at start and on every `cvl:auth-changed`.
import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { tokenManager } from "../../clients/cloud/backendRequest";
import { AUTH_CHANGED_EVENT, announceAuthChanged } from "../../lib/authEvents";
import { TENANT_CHANGED_EVENT, TenantContext, type TenantContextValue } from "./tenantContext";
import { defaultTenant, type Tenant, type TenantState } from "./tenantRecord";
import {
  CURRENT_ID_KEY,
  CURRENT_KEY,
  KEPT_TENANT_WAIT_MS,
  fallbackTenantState,
  loadTenantSession,
  storeSessionFacts,
  tenantKept,
  write,
} from "./tenantSession";

const RETRY_FIRST_MS = 5000;
const RETRY_MAX_MS = 60000;

export function TenantProvider({ children }: { children: ReactNode }) {
  const [state, setState] = useState<TenantState>(fallbackTenantState);
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState<string | null>(null);
  const [sessionLive, setSessionLive] = useState(false);
  const [retrying, setRetrying] = useState(false);
  const generation = useRef(0);
  const lastWritten = useRef<{ id: string | null; record: string | null }>({ id: null, record: null });

  // A loud load (start, sign-in) is never overtaken by a quiet retry: it owns `loading`.
  const loudPending = useRef(false);

  const settle = useCallback((next: TenantState, fromSession: boolean, failed: boolean) => {
    if (fromSession && next.currentTenant) tokenManager.setTenantId(next.currentTenant.id);
    setSessionLive(fromSession);
    setRetrying(failed);
  }, []);

  const reload = useCallback(
    async (atStart: boolean) => {
      loudPending.current = true;
      const mine = ++generation.current;
      const loaded = loadTenantSession();
      await Promise.resolve();
      if (mine === generation.current) setLoading(true);
      // At start the state is the kept tenant already: shown once the cloud is
      // slow to answer, and replaced by the answer when it comes.
      const showKept =
        atStart && tenantKept()
          ? setTimeout(() => {
              if (mine === generation.current) setLoading(false);
            }, KEPT_TENANT_WAIT_MS)
          : undefined;
      const { state: next, fromSession, failed } = await loaded;
      clearTimeout(showKept);
      if (mine !== generation.current) return;
      loudPending.current = false;
      setState(next);
      settle(next, fromSession, failed);
      setError(null);
      setLoading(false);
    },
    [settle],
  );

  /** A retry while the cloud is away: only an answer changes what the screens show. */
  const retryQuietly = useCallback(async () => {
    if (loudPending.current) return;
    const mine = ++generation.current;
    const { state: next, fromSession, failed } = await loadTenantSession();
    if (mine !== generation.current || failed) return;
    setState(next);
    settle(next, fromSession, failed);
  }, [settle]);

  useEffect(() => {
    void reload(true);
    const onAuthChanged = () => void reload(false);
    window.addEventListener(AUTH_CHANGED_EVENT, onAuthChanged);
    return () => window.removeEventListener(AUTH_CHANGED_EVENT, onAuthChanged);
  }, [reload]);

  // While the cloud is away the kept tenant holds; the session is asked for again, quietly, until
  // it answers, so its screens (the head-office dashboard above all) come back without a reload.
  useEffect(() => {
    if (!retrying) return;
    let attempt = 1;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const again = () => {
      clearTimeout(timer);
      void retryQuietly();
      timer = setTimeout(again, Math.min(RETRY_FIRST_MS * 2 ** attempt++, RETRY_MAX_MS));
    };
    timer = setTimeout(again, RETRY_FIRST_MS);
    window.addEventListener("online", again);
    return () => {
      clearTimeout(timer);
      window.removeEventListener("online", again);
    };
  }, [retrying, retryQuietly]);

  // The current tenant is written back whenever it changes.
  useEffect(() => {
    const tenant = state.currentTenant;
    const id = tenant?.id ?? null;
    const record = tenant ? JSON.stringify(tenant) : null;
    if (id === lastWritten.current.id && record === lastWritten.current.record) return;
    lastWritten.current = { id, record };
    if (tenant) {
      write(CURRENT_ID_KEY, id);
      write(CURRENT_KEY, record);
    }
  }, [state.currentTenant]);

  const setCurrentTenant = useCallback((tenant: Tenant | null) => {
    setState((s) => ({ ...s, currentTenant: tenant }));
  }, []);

  const setTenantId = useCallback((id: string) => {
    setState((s) => ({
      ...s,
      currentTenant:
        s.currentTenant?.id === id ? s.currentTenant : defaultTenant(id, s.tenantNames[id] ?? id),
    }));
  }, []);

  const switchTenant = useCallback(
    (id: string) => {
      if (!state.availableTenants.includes(id)) {
        setError("You do not have access to this branch");
        return;
      }
      const tenant = defaultTenant(id, state.tenantNames[id] ?? id);
      setState((s) => ({ ...s, currentTenant: tenant }));
      write(CURRENT_ID_KEY, id);
      write(CURRENT_KEY, JSON.stringify(tenant));
      tokenManager.setTenantId(id);
      setError(null);
      window.dispatchEvent(new CustomEvent(TENANT_CHANGED_EVENT, { detail: { tenantId: id } }));
      window.location.reload();
    },
    [state.availableTenants, state.tenantNames],
  );

  const selectRestaurant = useCallback((tenant: Tenant) => {
    try {
      localStorage.setItem(CURRENT_ID_KEY, tenant.id);
      localStorage.setItem(CURRENT_KEY, JSON.stringify(tenant));
      setState((s) => ({ ...s, currentTenant: tenant }));
    } catch {
      setError("Failed to select restaurant");
    }
  }, []);

  const logout = useCallback(() => {
    try {
      localStorage.removeItem(CURRENT_ID_KEY);
      localStorage.removeItem(CURRENT_KEY);
      storeSessionFacts(null);
      lastWritten.current = { id: null, record: null };
      setState((s) => ({ ...s, currentTenant: null }));
    } catch {
      setError("Failed to logout");
    }
  }, []);

  const value = useMemo<TenantContextValue>(
    () => ({
      ...state,
      tenantId: state.currentTenant?.id ?? "",
      setCurrentTenant,
      setTenantId,
      loading,
      error,
      sessionLive,
      switchTenant,
      refreshTenantSession: announceAuthChanged,
      selectRestaurant,
      logout,
    }),
    [
      state,
      loading,
      error,
      sessionLive,
      setCurrentTenant,
      setTenantId,
      switchTenant,
      selectRestaurant,
      logout,
    ],
  );
  return <TenantContext.Provider value={value}>{children}</TenantContext.Provider>;
}
