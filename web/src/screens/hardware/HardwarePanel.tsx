import { PrintSettingsPanel } from "../../printing/PrintSettingsPanel";

/** The hardware screen; for now its print-settings tab alone. */
export function HardwarePanel() {
  return <PrintSettingsPanel />;
}
