import { lazy, Suspense } from "react";

// The print module loads with the screen, not with the shell.
const PrintSettingsPanel = lazy(() =>
  import("../../printing/PrintSettingsPanel").then((m) => ({ default: m.PrintSettingsPanel })),
);

/** The hardware screen; for now its print-settings tab alone. */
export function HardwarePanel() {
  return (
    <Suspense fallback={null}>
      <PrintSettingsPanel />
    </Suspense>
  );
}
