// The staff session: restore at start, sign-in, sign-out, session expiry and
// the access rules for the signed-in member.
import { useCallback, useEffect, useMemo, useState, type ReactNode } from "react";
import { SESSION_EXPIRED_EVENT } from "../../clients/cloud/backendRequest";
import { activateCustomerDisplayMode } from "../customer-screen/displayWindows";
import { enterFullscreen } from "../../clients/host/commands";
import {
  canAccessPanel,
  effectivePermissions,
  getAvailablePanels,
  type PermissionKey,
  type StaffRecord,
} from "./accessRules";
import { announceSignIn } from "../../lib/authEvents";
import { StaffContext, type StaffContextValue } from "./staffContext";
import {
  clearSession,
  dropLegacyKeys,
  restoreStaff,
  storeStaff,
  withEffectivePermissions,
} from "./staffSession";

function queryView(): string | null {
  try {
    return new URLSearchParams(window.location.search).get("view");
  } catch {
    return null;
  }
}

/** Full screen follows the role: a customer display moves to the second monitor (else full screen), a kiosk enters full screen. */
async function applyRoleWindow(role: string): Promise<void> {
  if (role === "CustomerDisplay" && queryView() !== "sale") {
    await activateCustomerDisplayMode();
  } else if (role === "Kiosk") {
    await enterFullscreen();
  }
}

export function StaffProvider({ children }: { children: ReactNode }) {
  const [currentStaff, setCurrentStaff] = useState<StaffRecord | null>(restoreStaff);

  const login = useCallback((staff: StaffRecord) => {
    const record = withEffectivePermissions(staff);
    storeStaff(record);
    dropLegacyKeys();
    setCurrentStaff(record);
    announceSignIn();
    applyRoleWindow(record.role).catch(() => {});
  }, []);

  const logout = useCallback(() => {
    setCurrentStaff(null);
    clearSession();
  }, []);

  useEffect(() => {
    window.addEventListener(SESSION_EXPIRED_EVENT, logout);
    return () => window.removeEventListener(SESSION_EXPIRED_EVENT, logout);
  }, [logout]);

  const value = useMemo<StaffContextValue>(
    () => ({
      currentStaff,
      isLoggedIn: currentStaff !== null,
      login,
      logout,
      hasPermission: (key: PermissionKey) =>
        currentStaff !== null && effectivePermissions(currentStaff.role, currentStaff.permissions)[key],
      canAccessPanel: (screenId: string) => canAccessPanel(currentStaff, screenId),
      getAvailablePanels: () => getAvailablePanels(currentStaff),
    }),
    [currentStaff, login, logout],
  );
  return <StaffContext.Provider value={value}>{children}</StaffContext.Provider>;
}
