// The shell's places for the setup tour and the support dialog: the tour
// opens by itself for a Manager while it is due; the sidebar opens either.
// Over the head-office dashboard the tour waits: its steps set up one
// location, and the dashboard has none of their panels. It shows once the
// manager works in a location (its own till or a branch).
import { Suspense, useState } from "react";
import { useTranslation } from "../i18n/useTranslation";
import type { ShellState } from "./shellState";
import { isTourDue } from "../services/help/onboarding";
import { OnboardingWizard, SupportDialog } from "../services/help/lazyHelp";

export interface HelpOverlays {
  openTour(): void;
  openSupport(): void;
}

const NO_TOUR_ENTRIES = ["kitchen", "customer", "kiosk"];

export function useHelpOverlays(shell: ShellState, headOfficeView = false) {
  const { t } = useTranslation();
  const tenantId = shell.tenant.tenantId || null;
  const manager = shell.staff.role === "Manager" && !NO_TOUR_ENTRIES.includes(shell.config.mode);
  const [tourOpen, setTourOpen] = useState(() => manager && isTourDue(tenantId));
  const [supportOpen, setSupportOpen] = useState(false);
  const toast = (type: "success" | "error") => (message: string) =>
    shell.notifications.addToast({ type, title: t("support.toastTitle"), message });

  const overlays = (
    <Suspense fallback={null}>
      {manager && tenantId && tourOpen && !headOfficeView && (
        <OnboardingWizard
          tenantId={tenantId}
          open={tourOpen}
          onClose={() => setTourOpen(false)}
          navigate={shell.navigate}
        />
      )}
      {supportOpen && (
        <SupportDialog
          open={supportOpen}
          onClose={() => setSupportOpen(false)}
          staffName={shell.staff.name}
          staffEmail={shell.staff.email}
          staffRole={shell.staff.role}
          restaurantName={shell.tenant.currentTenant?.name}
          tenantId={tenantId ?? undefined}
          appVersion={shell.version}
          onSuccess={toast("success")}
          onError={toast("error")}
        />
      )}
    </Suspense>
  );
  const actions: HelpOverlays = {
    openTour: () => setTourOpen(true),
    openSupport: () => setSupportOpen(true),
  };
  return { overlays, actions, tourAvailable: manager && tenantId !== null && !headOfficeView };
}
