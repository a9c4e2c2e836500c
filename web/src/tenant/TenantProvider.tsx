// The tenant the station works for. For now the stored tenant, else the
// build's default; the tenant session is loaded here once it is built.
import { useMemo, type ReactNode } from "react";
import { tokenManager } from "../cloud/tokenManager";
import { DEFAULT_TENANT_ID } from "../shared/buildSettings";
import { TenantContext } from "./tenantContext";

export function TenantProvider({ children }: { children: ReactNode }) {
  const value = useMemo(() => ({ tenantId: tokenManager.getTenantId() ?? DEFAULT_TENANT_ID }), []);
  return <TenantContext.Provider value={value}>{children}</TenantContext.Provider>;
}
