// What the shell's layouts read from the shell.
import type { StationModeConfig } from "../boot/stationModes";
import type { Notifications } from "../services/notify/useNotifications";
import type { StaffRecord } from "../services/staff/accessRules";
import type { TenantContextValue } from "../services/tenant/tenantContext";
import type { ShellFlags } from "./shellRules";

export interface ShellState {
  config: StationModeConfig;
  staff: StaffRecord;
  tenant: TenantContextValue;
  flags: ShellFlags;
  currentScreen: string;
  /** Counter screens visited since the sign-in. */
  mountedCounters: ReadonlySet<string>;
  navigate(screenId: string): void;
  logout(): void;
  notifications: Notifications;
  isFullscreen: boolean;
  toggleFullscreen(): void;
  version: string;
  sidebarOpen: boolean;
  setSidebarOpen(open: boolean): void;
}
