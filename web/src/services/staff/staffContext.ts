// The signed-in staff member as the screens read it.
import { createContext, useContext } from "react";
import type { PermissionKey, StaffRecord } from "./accessRules";

export type { StaffRecord } from "./accessRules";

export interface StaffContextValue {
  currentStaff: StaffRecord | null;
  isLoggedIn: boolean;
  login(staff: StaffRecord): void;
  logout(): void;
  hasPermission(key: PermissionKey): boolean;
  canAccessPanel(screenId: string): boolean;
  getAvailablePanels(): string[];
}

export const StaffContext = createContext<StaffContextValue | null>(null);

export function useStaff(): StaffContextValue {
  const value = useContext(StaffContext);
  if (!value) throw new Error("useStaff must be used within a StaffProvider");
  return value;
}
