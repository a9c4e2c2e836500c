// The mode table the shell uses for title, lock rules and toolbar.
import type { StationMode } from "../lib/stationMode";

export interface StationModeConfig {
  mode: StationMode;
  /** Carried as data; full screen follows the signed-in role. */
  fullscreen: boolean;
  /** Binding only in the station-locked modes pos, kitchen, kiosk and customer. */
  allowedScreens: readonly string[];
  title: string;
  icon: string;
}

export const STATION_MODE_TABLE: Readonly<Record<StationMode, StationModeConfig>> = {
  pos: {
    mode: "pos",
    fullscreen: false,
    allowedScreens: ["pos", "tables", "all-orders", "hardware"],
    title: "Corvella POS & Tables",
    icon: "🛒",
  },
  kitchen: {
    mode: "kitchen",
    fullscreen: true,
    allowedScreens: ["kitchen", "hardware"],
    title: "Corvella Kitchen Display",
    icon: "👨🍳",
  },
  customer: {
    mode: "customer",
    fullscreen: true,
    allowedScreens: ["customer-display"],
    title: "Corvella Customer Display",
    icon: "📺",
  },
  kiosk: {
    mode: "kiosk",
    fullscreen: true,
    allowedScreens: ["kiosk", "hardware"],
    title: "Corvella Kiosk",
    icon: "🖥️",
  },
  tablet: {
    mode: "tablet",
    fullscreen: false,
    allowedScreens: ["pos", "tables", "all-orders", "mobile-order"],
    title: "Corvella Tablet",
    icon: "📱",
  },
  admin: {
    mode: "admin",
    fullscreen: false,
    allowedScreens: ["pos", "kitchen", "tables", "online-orders", "staff", "analytics", "settings"],
    title: "Corvella Manager",
    icon: "⚙️",
  },
};

/** Modes whose allowed-screen list binds. */
export function isStationLocked(mode: StationMode): boolean {
  return mode === "pos" || mode === "kitchen" || mode === "kiosk" || mode === "customer";
}
