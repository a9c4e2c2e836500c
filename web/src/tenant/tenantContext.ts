import { createContext, useContext } from "react";

export interface TenantContextValue {
  tenantId: string;
}

export const TenantContext = createContext<TenantContextValue | null>(null);

export function useTenant(): TenantContextValue {
  const value = useContext(TenantContext);
  if (!value) throw new Error("useTenant must be used within a TenantProvider");
  return value;
}
