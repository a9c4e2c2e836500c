import { StrictMode } from "react";
import { StationModeProvider } from "../boot/StationModeProvider";
import { OnScreenKeyboardHost } from "../ui/osk/OnScreenKeyboardHost";
import { StaffProvider } from "../services/staff/StaffProvider";
import { ErrorBoundary } from "../services/telemetry/ErrorBoundary";
import { TenantProvider } from "../services/tenant/TenantProvider";
import { AppShell } from "./AppShell";

/** The providers in their order; the shell and the keyboard host sit inside the staff session. */
export function Root() {
  return (
    <StrictMode>
      <StationModeProvider>
        <TenantProvider>
          <StaffProvider>
            <AppShell />
            <ErrorBoundary>
              <OnScreenKeyboardHost />
            </ErrorBoundary>
          </StaffProvider>
        </TenantProvider>
      </StationModeProvider>
    </StrictMode>
  );
}
