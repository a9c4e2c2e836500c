import { createContext, useContext } from "react";
import type { Tenant } from "./tenantRecord";

export type { Tenant } from "./tenantRecord";

export interface TenantContextValue {
  currentTenant: Tenant | null;
  setCurrentTenant(tenant: Tenant | null): void;
  tenantId: string;
  setTenantId(id: string): void;
  loading: boolean;
  error: string | null;
  /** The tenant facts come from the cloud's answer, not from what this station kept. */
  sessionLive: boolean;
  availableTenants: string[];
  tenantNames: Record<string, string>;
  isMainBranchManager: boolean;
  isHeadquarters: boolean;
  headquartersTenantId: string | null;
  switchTenant(id: string): void;
  refreshTenantSession(): void;
  selectRestaurant(tenant: Tenant): void;
  logout(): void;
}

export const TenantContext = createContext<TenantContextValue | null>(null);

export const TENANT_CHANGED_EVENT = "cvl:tenant-changed";

export function useTenant(): TenantContextValue {
  const value = useContext(TenantContext);
  if (!value) throw new Error("useTenant must be used within a TenantProvider");
  return value;
}

/** The tenant context, or null outside its provider (the shell shows "Loading..." then). */
export function useOptionalTenant(): TenantContextValue | null {
  return useContext(TenantContext);
}
