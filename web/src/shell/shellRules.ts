// The shell's decisions as plain rules: which layout, which navigation items,
// whether a switch of screen is allowed, and what the content shows.
import type { StationModeConfig } from "../boot/stationModes";
import type { StationMode } from "../lib/stationMode";
import { getAvailablePanels, shellAccessGranted, type StaffRecord } from "../services/staff/accessRules";

/** A staff role's name in the interface language; a role the dictionaries do not know shows as stored. */
export function roleLabel(t: (key: string) => string, role: string): string {
  const key = "staff.roles." + role;
  const text = t(key);
  return text === key ? role : text;
}

/** The build's screen switch. */
export const SCREEN_ENABLED: Readonly<Record<string, boolean>> = {
  pos: true,
  kitchen: true,
  tables: true,
  kiosk: true,
  "customer-display": true,
  delivery: true,
  "group-orders": true,
  staff: true,
  "mobile-order": true,
  "menu-manager": true,
  website: true,
  guests: true,
  growth: true,
  hardware: true,
  settings: true,
  communication: true,
  inventory: false,
  analytics: false,
  integrations: false,
  "qr-menu": false,
  loyalty: false,
  "consumer-insights": false,
  promotions: false,
  gourmet: false,
  "ai-assistant": false,
};

export function screenEnabled(id: string): boolean {
  return SCREEN_ENABLED[id] === true;
}

export interface NavItem {
  id: string;
  /** Dictionary key of the label. */
  labelKey: string;
  icon: string;
  colour: string;
}

export const NAV_ITEMS: readonly NavItem[] = [
  { id: "pos", labelKey: "nav.pos", icon: "🛒", colour: "#2563eb" },
  { id: "tables", labelKey: "nav.tables", icon: "🍽️", colour: "#0d9488" },
  { id: "delivery", labelKey: "nav.delivery", icon: "🛵", colour: "#ea580c" },
  { id: "mobile-order", labelKey: "nav.mobileOrder", icon: "📝", colour: "#7c3aed" },
  { id: "kiosk", labelKey: "nav.kiosk", icon: "🖥️", colour: "#0891b2" },
  { id: "customer-display", labelKey: "nav.customerDisplay", icon: "📺", colour: "#4f46e5" },
  { id: "kitchen", labelKey: "nav.kitchen", icon: "🍳", colour: "#dc2626" },
  { id: "group-orders", labelKey: "nav.groupOrders", icon: "🎯", colour: "#db2777" },
  { id: "menu-manager", labelKey: "nav.menuManager", icon: "📋", colour: "#65a30d" },
  { id: "growth", labelKey: "nav.growth", icon: "📈", colour: "#16a34a" },
  { id: "guests", labelKey: "nav.guests", icon: "👥", colour: "#9333ea" },
  { id: "communication", labelKey: "nav.communication", icon: "☎️", colour: "#0284c7" },
  { id: "hardware", labelKey: "nav.hardware", icon: "🖨️", colour: "#475569" },
  { id: "staff", labelKey: "nav.staff", icon: "🧑‍🍳", colour: "#b45309" },
  { id: "settings", labelKey: "nav.settings", icon: "⚙️", colour: "#334155" },
  { id: "all-orders", labelKey: "nav.allOrders", icon: "🧾", colour: "#0f766e" },
];

export function navItem(id: string): NavItem | undefined {
  return NAV_ITEMS.find((item) => item.id === id);
}

const LOCKED_ENTRIES: readonly StationMode[] = ["pos", "kitchen", "kiosk", "customer"];

export function isStationLocked(entry: StationMode): boolean {
  return LOCKED_ENTRIES.includes(entry);
}

export interface ShellFlags {
  customerView: boolean;
  kioskView: boolean;
  kitchenEntry: boolean;
  stationLocked: boolean;
  compactToolbar: boolean;
}

export function shellFlags(entry: StationMode, role: string | undefined, currentScreen: string): ShellFlags {
  const customerView = entry === "customer" || role === "CustomerDisplay";
  const kioskView = entry === "kiosk" || role === "Kiosk";
  const compactToolbar =
    !customerView &&
    !kioskView &&
    currentScreen !== "kiosk" &&
    currentScreen !== "customer-display" &&
    (entry === "pos" || entry === "kitchen" || role !== "Manager");
  return {
    customerView,
    kioskView,
    kitchenEntry: entry === "kitchen",
    stationLocked: isStationLocked(entry),
    compactToolbar,
  };
}

export type ShellLayout = "loading" | "sign-in" | "kiosk" | "kitchen" | "customer" | "standard" | "no-tenant";

export function chooseLayout(input: {
  tenantLoading: boolean;
  signedIn: boolean;
  hasTenant: boolean;
  flags: ShellFlags;
}): ShellLayout {
  if (input.tenantLoading) return "loading";
  if (!input.signedIn) return "sign-in";
  if (input.flags.kioskView) return "kiosk";
  if (input.flags.kitchenEntry) return "kitchen";
  if (input.flags.customerView) return "customer";
  return input.hasTenant ? "standard" : "no-tenant";
}

/** The sidebar's items: enabled navigation items, growth only for a Manager outside the locked entries. */
export function sidebarItems(
  staff: StaffRecord | null,
  entry: StationMode,
): { item: NavItem; granted: boolean }[] {
  return NAV_ITEMS.filter((item) => screenEnabled(item.id))
    .filter((item) => item.id !== "growth" || (staff?.role === "Manager" && !isStationLocked(entry)))
    .map((item) => ({ item, granted: shellAccessGranted(staff, item.id) }));
}

/** The compact toolbar's screens: the entry's list on pos and kitchen, else the available screens; never hardware or guests. */
export function compactToolbarScreens(staff: StaffRecord | null, config: StationModeConfig): string[] {
  const list =
    config.mode === "pos" || config.mode === "kitchen"
      ? [...config.allowedScreens]
      : getAvailablePanels(staff);
  return list.filter((id) => id !== "hardware" && id !== "guests");
}

/** Dictionary key of the warning for a refused switch, or null when the switch is allowed. */
export function navigationRefusal(input: {
  staff: StaffRecord | null;
  config: StationModeConfig;
  screenId: string;
  /** The station package is the manager package. */
  managerPackage: boolean;
}): string | null {
  const { staff, config, screenId } = input;
  if (isStationLocked(config.mode) && !config.allowedScreens.includes(screenId)) {
    return input.managerPackage ? "shell.stationLock" : "shell.stationInstallLock";
  }
  if (!shellAccessGranted(staff, screenId)) return "shell.noPermissionScreen";
  if (staff && staff.role !== "Manager") {
    const available = getAvailablePanels(staff);
    if (available.length > 0 && !available.includes(screenId)) return "shell.noPermissionScreen";
  }
  return null;
}

export type ContentGate = "screen" | "loading" | "no-permission";

/**
 * What the content shows for a non-Manager before the screen itself. "Loading..."
 * only while the screen rule will move them to a screen the shell really grants;
 * with no such screen the no-permission text (rather than "Loading..." forever).
 */
export function contentGate(staff: StaffRecord | null, screenId: string): ContentGate {
  if (!staff || staff.role === "Manager") return "screen";
  const available = getAvailablePanels(staff);
  const reachable = available.some((id) => shellAccessGranted(staff, id));
  if (!shellAccessGranted(staff, screenId)) return reachable ? "loading" : "no-permission";
  if (available.length > 0 && !available.includes(screenId)) return reachable ? "loading" : "no-permission";
  return "screen";
}

/** Dictionary keys of the disabled screens' texts. */
export const DISABLED_TEXT: Readonly<Record<string, string>> = {
  inventory: "shell.inventoryDisabled",
  analytics: "shell.analyticsDisabled",
  "qr-menu": "shell.qrMenuDisabled",
  integrations: "shell.integrationsDisabled",
};

export const COUNTER_SCREENS = ["pos", "tables", "all-orders"] as const;

export function isCounterScreen(id: string): boolean {
  return (COUNTER_SCREENS as readonly string[]).includes(id);
}

/** Screens rendered alone; guests also stands for its aliases. */
const SOLO_SCREENS = new Set([
  "kitchen",
  "customer-display",
  "delivery",
  "staff",
  "settings",
  "communication",
  "mobile-order",
  "menu-manager",
  "guests",
  "loyalty",
  "consumer-insights",
  "promotions",
  "gourmet",
  "growth",
  "group-orders",
  "website",
  "hardware",
  "kiosk",
]);

export const WITH_NOTIFY = new Set(["pos", "kitchen", "staff", "settings", "communication", "all-orders"]);

/** Whether the POS screen draws the compact toolbar itself (from its `toolbar` prop). */
export const POS_DRAWS_TOOLBAR = true;

/** The screen that is shown for a current screen id. */
export function displayedScreen(
  id: string,
  shell: { staff: StaffRecord; config: StationModeConfig },
): string {
  if (id === "ai-assistant" || id in DISABLED_TEXT) return id;
  if (id === "growth" && (shell.staff.role !== "Manager" || isStationLocked(shell.config.mode))) return "pos";
  if (isCounterScreen(id) || SOLO_SCREENS.has(id)) return id;
  return "pos";
}
