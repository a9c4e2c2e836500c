// Every screen but the hardware panel is its own module, loaded on first use.
import type { LazyExoticComponent } from "react";
import { lazyScreen, type ScreenComponent, type ScreenLoader } from "./lazyScreen";

interface ModuleEntry {
  load: ScreenLoader;
  exportName?: string;
}

// Module ids: screen ids, the sign-in dialog, background modules and the
// disabled screens (whose modules exist but are never rendered).
const MODULES = {
  pos: { load: () => import("../screens/pos/PosSystem") },
  tables: { load: () => import("../screens/tables/TablesPanel") },
  "all-orders": { load: () => import("../screens/all-orders/AllOrdersPanel") },
  "mobile-order": {
    load: () => import("../screens/mobile-order/MobileOrderInterface"),
    exportName: "MobileOrderInterface",
  },
  kiosk: { load: () => import("../screens/kiosk/SelfServiceKiosk") },
  delivery: { load: () => import("../screens/delivery/OnlineOrdersPanel") },
  "group-orders": {
    load: () => import("../screens/group-orders/GroupOrdersPanel"),
    exportName: "GroupOrdersPanel",
  },
  kitchen: { load: () => import("../screens/kitchen/KitchenDisplay") },
  "customer-display": { load: () => import("../screens/customer-display/CustomerDisplayScreen") },
  settings: { load: () => import("../screens/settings/SettingsPanel") },
  "menu-manager": { load: () => import("../screens/menu-manager/MenuManager"), exportName: "MenuManager" },
  staff: { load: () => import("../screens/staff/StaffManagement") },
  communication: {
    load: () => import("../screens/communication/CommunicationPage"),
    exportName: "CommunicationPage",
  },
  website: { load: () => import("../screens/growth/website/SiteEditorPanel") },
  guests: { load: () => import("../screens/guests/GuestsPanel") },
  growth: { load: () => import("../screens/growth/GrowthPanel") },
  "sign-in": { load: () => import("../services/staff/StaffLoginModal") },
  "auto-print": {
    load: () => import("../services/background/auto-print/AutoPrintDaemon"),
    exportName: "AutoPrintDaemon",
  },
  "incoming-alerts": {
    load: () => import("../services/background/incoming-alerts/PosIncomingAlertsHost"),
    exportName: "PosIncomingAlertsHost",
  },
  "legacy-feed-notifications": {
    load: () => import("../services/background/legacy-feed/LegacyFeedNotifications"),
  },
  "legacy-feed-sound": { load: () => import("../services/background/legacy-feed/LegacyFeedSound") },
  inventory: { load: () => import("../screens/menu-manager/inventory/InventoryPanel") },
  analytics: { load: () => import("../screens/growth/analytics/AnalyticsPanel") },
  "qr-menu": { load: () => import("../screens/growth/qr-menu/QRMenuSystem") },
  integrations: { load: () => import("../screens/integrations/ThirdPartyIntegrations") },
} satisfies Record<string, ModuleEntry>;

export type ModuleId = keyof typeof MODULES;

/** Screen ids that share another screen's module. */
const ALIASES: Record<string, ModuleId> = {
  loyalty: "guests",
  "consumer-insights": "guests",
  promotions: "guests",
  gourmet: "guests",
};

/** Screens whose modules exist but which the shell shows as switched off. */
export const DISABLED_SCREENS: readonly string[] = ["inventory", "analytics", "qr-menu", "integrations"];

/** The lazily loaded component of each module; nothing loads before it first renders. */
export const SCREEN_COMPONENTS = Object.fromEntries(
  Object.entries(MODULES).map(([id, entry]: [string, ModuleEntry]) => [
    id,
    lazyScreen(entry.load, entry.exportName),
  ]),
) as Record<ModuleId, LazyExoticComponent<ScreenComponent>>;

export function moduleIdForScreen(screenId: string): ModuleId | null {
  if (screenId in ALIASES) return ALIASES[screenId];
  return screenId in MODULES ? (screenId as ModuleId) : null;
}

export function loadModule(id: ModuleId): Promise<unknown> {
  return MODULES[id].load();
}

export const PRELOAD_LISTS: Readonly<Record<string, readonly ModuleId[]>> = {
  admin: [
    "pos",
    "kitchen",
    "tables",
    "delivery",
    "menu-manager",
    "settings",
    "staff",
    "inventory",
    "analytics",
    "website",
    "group-orders",
    "sign-in",
    "legacy-feed-notifications",
    "legacy-feed-sound",
  ],
  pos: ["pos", "tables", "all-orders", "sign-in"],
  tablet: ["pos", "tables", "all-orders", "sign-in"],
  kitchen: ["kitchen", "sign-in"],
  kiosk: ["kiosk", "sign-in"],
  customer: ["customer-display", "sign-in"],
};

export function preloadListFor(mode: string): readonly ModuleId[] {
  return PRELOAD_LISTS[mode] ?? PRELOAD_LISTS.admin;
}

/** The i-th module (from 0) starts loading after 80 + 120 × i ms; failures are ignored. Answers a cancel function. */
export function schedulePreload(
  list: readonly ModuleId[],
  load: (id: ModuleId) => Promise<unknown> = loadModule,
): () => void {
  const timers = list.map((id, i) =>
    setTimeout(
      () => {
        load(id).catch(() => {});
      },
      80 + 120 * i,
    ),
  );
  return () => timers.forEach(clearTimeout);
}
