// The signed-in staff member as the screens read it.
import { createContext, useContext } from "react";

export interface StaffRecord {
  id: string;
  uid: string;
  name: string;
  email: string;
  role: string;
  permissions: Record<string, boolean>;
  loginTime: string;
}

export interface StaffContextValue {
  currentStaff: StaffRecord | null;
  isLoggedIn: boolean;
  login(staff: StaffRecord): void;
  logout(): void;
}

export const StaffContext = createContext<StaffContextValue | null>(null);

export function useStaff(): StaffContextValue {
  const value = useContext(StaffContext);
  if (!value) throw new Error("useStaff must be used within a StaffProvider");
  return value;
}
