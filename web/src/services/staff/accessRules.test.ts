// @vitest-environment node
import { describe, expect, it } from "vitest";
import {
  canAccessPanel,
  effectivePermissions,
  getAvailablePanels,
  normaliseServerPermissions,
  shellAccessGranted,
  type StaffRecord,
} from "./accessRules";

/** A staff member as stored after sign-in: normalised server permissions over the role defaults. */
function signedIn(role: string, server: Record<string, unknown> = {}): StaffRecord {
  return {
    id: role,
    uid: role,
    name: role,
    email: "",
    role,
    permissions: effectivePermissions(role, normaliseServerPermissions(server)),
    loginTime: "",
  };
}

const SCREENS = [
  "pos",
  "tables",
  "all-orders",
  "kitchen",
  "mobile-order",
  "settings",
  "website",
  "guests",
  "hardware",
];

describe("access by role and screen", () => {
  // Each row: the screens the shell grants for a role signed in with its usual server permissions.
  it.each<[string, Record<string, unknown>, string[], string[]]>([
    ["Manager", {}, SCREENS, [...SCREENS]],
    [
      "Cashier",
      { pos: true, tables: true },
      ["pos", "tables", "all-orders"],
      ["pos", "tables", "all-orders"],
    ],
    ["Waiter", { mobileOrders: true, tables: true }, ["tables", "mobile-order"], ["mobile-order"]],
    ["Chef", { kitchen_display: true }, ["kitchen"], ["all-orders", "kitchen"]],
    ["Delivery", { onlineOrders: true }, [], ["delivery"]],
    ["CustomerDisplay", { customerDisplay: true }, [], ["customer-display"]],
    ["Kiosk", { kiosk: true }, [], ["kiosk"]],
  ])("%s", (role, server, shellGranted, available) => {
    const staff = signedIn(role, server);
    expect(SCREENS.filter((id) => shellAccessGranted(staff, id))).toEqual(shellGranted);
    if (role === "Manager") expect(getAvailablePanels(staff)).toContain("communication");
    else expect(getAvailablePanels(staff)).toEqual(available);
  });

  it("refuses everything signed out", () => {
    expect(SCREENS.some((id) => canAccessPanel(null, id) || shellAccessGranted(null, id))).toBe(false);
    expect(getAvailablePanels(null)).toEqual([]);
  });

  it("lets an explicit false beat the role list", () => {
    const cashier = signedIn("Cashier", { pos: true, tables: false });
    expect(shellAccessGranted(cashier, "tables")).toBe(false);
    expect(shellAccessGranted({ role: "Cashier", permissions: {} }, "tables")).toBe(true);
  });

  it("counts only the snake_case and camelCase spellings, and takes loyalty from the role", () => {
    expect(
      normaliseServerPermissions({ kitchenDisplay: true, MobileOrders: true, mobile_orders: "true" }),
    ).toMatchObject({
      kitchen_display: true,
      mobile_orders: false,
    });
    expect(signedIn("Cashier").permissions.loyalty).toBe(false);
    expect(signedIn("Manager").permissions.loyalty).toBe(true);
    expect(effectivePermissions("Cashier", { loyalty: true }).loyalty).toBe(true);
    expect(effectivePermissions(undefined, {})).toMatchObject({ pos: true, tables: true, kiosk: false });
  });

  it("differs between the two rules where the tables say so", () => {
    const settingsOnly = signedIn("Delivery", { settings: true, loyalty: true });
    expect(canAccessPanel(settingsOnly, "website")).toBe(false);
    expect(shellAccessGranted(settingsOnly, "website")).toBe(true);
    expect(canAccessPanel(signedIn("Cashier"), "ai-assistant")).toBe(true);
    expect(canAccessPanel(signedIn("Kiosk"), "ai-assistant")).toBe(false);
  });
});
