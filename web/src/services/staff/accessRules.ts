// Roles, permission keys and the two access rules: `canAccessPanel`, which
// decides the list of available screens, and the shell's rule, which decides
// every switch of screen and the content.
import { ENABLE_CUSTOMER_AI_ASSISTANT } from "../../lib/buildSettings";

export const ROLES = [
  "Manager",
  "Cashier",
  "Waiter",
  "Chef",
  "Delivery",
  "CustomerDisplay",
  "Kiosk",
] as const;
export type Role = (typeof ROLES)[number];

export const PERMISSION_KEYS = [
  "pos",
  "tables",
  "mobile_orders",
  "kitchen_display",
  "online_orders",
  "inventory",
  "menu_manager",
  "analytics",
  "staff_management",
  "settings",
  "group_orders",
  "kiosk",
  "customer_display",
  "qr_menu",
  "feedback",
  "hardware",
  "integrations",
  "loyalty",
] as const;
export type PermissionKey = (typeof PERMISSION_KEYS)[number];
export type Permissions = Partial<Record<PermissionKey, boolean>>;

export interface StaffRecord {
  id: string;
  uid: string;
  name: string;
  email: string;
  role: string;
  permissions: Permissions;
  loginTime: string;
}

const ROLE_DEFAULTS: Record<string, readonly PermissionKey[]> = {
  Manager: PERMISSION_KEYS,
  Cashier: ["pos", "tables"],
  Waiter: ["mobile_orders", "tables"],
  Chef: ["kitchen_display"],
  Delivery: ["online_orders"],
  CustomerDisplay: ["customer_display"],
  Kiosk: ["kiosk"],
};

export function roleDefaults(role: string | undefined | null): Record<PermissionKey, boolean> {
  const granted = ROLE_DEFAULTS[role || "Cashier"] ?? [];
  return Object.fromEntries(PERMISSION_KEYS.map((key) => [key, granted.includes(key)])) as Record<
    PermissionKey,
    boolean
  >;
}

/** The role's defaults (a missing role counts as Cashier) overlaid by the record's own permissions. */
export function effectivePermissions(
  role: string | undefined | null,
  permissions: Permissions | undefined | null,
): Record<PermissionKey, boolean> {
  const result = roleDefaults(role);
  for (const key of PERMISSION_KEYS) {
    const value = permissions?.[key];
    if (typeof value === "boolean") result[key] = value;
  }
  return result;
}

function camelCase(key: string): string {
  return key.replace(/_([a-z])/g, (_, c: string) => c.toUpperCase());
}

/** The server's permissions: each key but loyalty is true only for true under its snake_case or camelCase name. */
export function normaliseServerPermissions(server: unknown): Permissions {
  const source = server && typeof server === "object" ? (server as Record<string, unknown>) : {};
  const result: Permissions = {};
  for (const key of PERMISSION_KEYS) {
    if (key === "loyalty") continue;
    result[key] = source[key] === true || source[camelCase(key)] === true;
  }
  return result;
}

type Who = Pick<StaffRecord, "role" | "permissions"> | null | undefined;

function has(staff: NonNullable<Who>, key: PermissionKey): boolean {
  return effectivePermissions(staff.role, staff.permissions)[key];
}

const PANEL_PERMISSIONS: Record<string, readonly PermissionKey[]> = {
  pos: ["pos"],
  "all-orders": ["pos", "tables", "kitchen_display"],
  tables: ["tables"],
  kiosk: ["kiosk"],
  "customer-display": ["customer_display"],
  "mobile-order": ["mobile_orders"],
  kitchen: ["kitchen_display"],
  delivery: ["online_orders"],
  "online-orders": ["online_orders"],
  "group-orders": ["group_orders"],
  inventory: ["inventory"],
  "menu-manager": ["menu_manager"],
  "qr-menu": ["qr_menu"],
  analytics: ["analytics"],
  loyalty: ["loyalty"],
  guests: ["loyalty"],
  "consumer-insights": ["analytics", "loyalty"],
  promotions: ["analytics", "loyalty"],
  gourmet: ["analytics", "loyalty"],
  staff: ["staff_management"],
  settings: ["settings"],
  communication: ["settings"],
  hardware: ["hardware"],
  integrations: ["integrations"],
};

/** The rule behind the list of available screens. */
export function canAccessPanel(staff: Who, screenId: string): boolean {
  if (!staff) return false;
  if (staff.role === "Manager") return true;
  if (screenId === "ai-assistant") {
    return ENABLE_CUSTOMER_AI_ASSISTANT && staff.role !== "Kiosk" && staff.role !== "CustomerDisplay";
  }
  const keys = PANEL_PERMISSIONS[screenId];
  return keys !== undefined && keys.some((key) => has(staff, key));
}

export const MANAGER_PANELS = [
  "pos",
  "tables",
  "all-orders",
  "kitchen",
  "kiosk",
  "customer-display",
  "delivery",
  "group-orders",
  "staff",
  "mobile-order",
  "menu-manager",
  "growth",
  "guests",
  "hardware",
  "settings",
  "communication",
] as const;

const STAFF_PANEL_ORDER = [
  "pos",
  "tables",
  "all-orders",
  "kiosk",
  "customer-display",
  "mobile-order",
  "kitchen",
  "delivery",
  "group-orders",
  "menu-manager",
  "guests",
  "staff",
  "settings",
  "communication",
  "hardware",
] as const;

export function getAvailablePanels(staff: Who): string[] {
  if (!staff) return [];
  switch (staff.role) {
    case "Manager":
      return [...MANAGER_PANELS];
    case "CustomerDisplay":
      return ["customer-display"];
    case "Kiosk":
      return ["kiosk"];
    case "Waiter":
      return ["mobile-order"];
    default:
      return STAFF_PANEL_ORDER.filter((id) => canAccessPanel(staff, id));
  }
}

const SHELL_KEYS: Record<string, PermissionKey> = {
  pos: "pos",
  "all-orders": "pos",
  "ai-assistant": "pos",
  tables: "tables",
  kitchen: "kitchen_display",
  "qr-menu": "qr_menu",
  staff: "staff_management",
  "mobile-order": "mobile_orders",
  analytics: "analytics",
  "consumer-insights": "analytics",
  promotions: "analytics",
  gourmet: "analytics",
  "menu-manager": "menu_manager",
  settings: "settings",
  communication: "settings",
  website: "settings",
  guests: "loyalty",
  loyalty: "loyalty",
  "customer-display": "customer_display",
  hardware: "hardware",
  kiosk: "kiosk",
  integrations: "integrations",
  delivery: "online_orders",
  "group-orders": "group_orders",
  inventory: "inventory",
};

const ROLE_SCREENS: Record<string, readonly string[]> = {
  Cashier: ["pos", "tables", "all-orders"],
  Waiter: ["mobile-order"],
  Chef: ["kitchen"],
  Delivery: ["delivery"],
  CustomerDisplay: ["customer-display"],
  Kiosk: ["kiosk"],
};

/** The shell's rule: an explicit true or false in the record decides, else the role's list. */
export function shellAccessGranted(staff: Who, screenId: string): boolean {
  if (!staff) return false;
  if (staff.role === "Manager") return true;
  const key = SHELL_KEYS[screenId];
  const explicit = key !== undefined ? staff.permissions?.[key] : undefined;
  if (typeof explicit === "boolean") return explicit;
  return (ROLE_SCREENS[staff.role] ?? []).includes(screenId);
}
