// The staff session. For now only the signed-out state and the sign-in
// record; the session store and the access rules are built here.
import { useMemo, useState, type ReactNode } from "react";
import { StaffContext, type StaffContextValue, type StaffRecord } from "./staffContext";

export function StaffProvider({ children }: { children: ReactNode }) {
  const [currentStaff, setCurrentStaff] = useState<StaffRecord | null>(null);
  const value = useMemo<StaffContextValue>(
    () => ({
      currentStaff,
      isLoggedIn: currentStaff !== null,
      login: setCurrentStaff,
      logout: () => setCurrentStaff(null),
    }),
    [currentStaff],
  );
  return <StaffContext.Provider value={value}>{children}</StaffContext.Provider>;
}
