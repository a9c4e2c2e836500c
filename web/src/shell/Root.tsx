import { StrictMode } from "react";
import { StationModeProvider } from "../boot/StationModeProvider";
import { OnScreenKeyboardHost } from "../osk/OnScreenKeyboardHost";
import { StaffProvider } from "../staff/StaffProvider";
import { ErrorBoundary } from "../telemetry/ErrorBoundary";
import { TenantProvider } from "../tenant/TenantProvider";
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
