// @vitest-environment node
import { describe, expect, it } from "vitest";
import { STATION_MODE_TABLE } from "../boot/stationModes";
import type { StationMode } from "../lib/stationMode";
import {
  effectivePermissions,
  normaliseServerPermissions,
  type StaffRecord,
} from "../services/staff/accessRules";
import tr from "../i18n/dictionaries/tr";
import { en } from "../i18n/dictionaries/en";
import { translate } from "../i18n/translate";
import {
  roleLabel,
  chooseLayout,
  compactToolbarScreens,
  contentGate,
  displayedScreen,
  navigationRefusal,
  shellFlags,
  sidebarItems,
} from "./shellRules";

/** A staff member as the shell holds them after sign-in, with the demo restaurant's server permissions. */
function staff(role: string, server: Record<string, unknown> = {}): StaffRecord {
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

const DEMO: Record<string, StaffRecord> = {
  Manager: staff("Manager"),
  Cashier: staff("Cashier", { pos: true, tables: true }),
  Waiter: staff("Waiter", { mobileOrders: true, tables: true }),
  Chef: staff("Chef", { kitchen_display: true }),
  Delivery: staff("Delivery", { onlineOrders: true }),
  CustomerDisplay: staff("CustomerDisplay", { customerDisplay: true }),
  Kiosk: staff("Kiosk", { kiosk: true }),
};

describe("navigation by role and entry", () => {
  // Each row: the screens a role may switch to on an entry, of the screens tried.
  const TRIED = [
    "pos",
    "tables",
    "all-orders",
    "kitchen",
    "mobile-order",
    "delivery",
    "settings",
    "hardware",
  ];
  it.each<[string, StationMode, string[]]>([
    ["Manager", "admin", TRIED],
    ["Manager", "pos", ["pos", "tables", "all-orders", "hardware"]],
    ["Manager", "kitchen", ["kitchen", "hardware"]],
    ["Cashier", "pos", ["pos", "tables", "all-orders"]],
    ["Cashier", "admin", ["pos", "tables", "all-orders"]],
    ["Waiter", "tablet", ["mobile-order"]],
    ["Chef", "admin", ["kitchen"]],
    ["Chef", "pos", []],
    ["Delivery", "admin", ["delivery"]],
  ])("%s on the %s entry", (role, entry, allowed) => {
    const granted = TRIED.filter(
      (screenId) =>
        navigationRefusal({
          staff: DEMO[role],
          config: STATION_MODE_TABLE[entry],
          screenId,
          managerPackage: true,
        }) === null,
    );
    expect(granted).toEqual(allowed);
  });

  it.each<[boolean, string, string]>([
    [true, "settings", "shell.stationLock"],
    [false, "settings", "shell.stationInstallLock"],
    [true, "kitchen", "shell.stationLock"],
  ])("a cashier on the pos entry (manager package %s) asking for %s", (managerPackage, screenId, key) => {
    expect(
      navigationRefusal({ staff: DEMO.Cashier, config: STATION_MODE_TABLE.pos, screenId, managerPackage }),
    ).toBe(key);
  });

  it("refuses by the shell rule with the permission text", () => {
    const noTables = staff("Cashier", { pos: true, tables: false });
    const refusal = (screenId: string) =>
      navigationRefusal({
        staff: noTables,
        config: STATION_MODE_TABLE.admin,
        screenId,
        managerPackage: true,
      });
    expect(refusal("tables")).toBe("shell.noPermissionScreen");
    expect(refusal("pos")).toBeNull();
    expect(
      navigationRefusal({
        staff: null,
        config: STATION_MODE_TABLE.admin,
        screenId: "pos",
        managerPackage: true,
      }),
    ).toBe("shell.noPermissionScreen");
  });
});

describe("sidebar and toolbar", () => {
  it("lists the enabled items for a manager, without all-orders, growth only outside locked entries", () => {
    const ids = sidebarItems(DEMO.Manager, "admin").map(({ item }) => item.id);
    expect(ids).toEqual([
      "pos",
      "tables",
      "delivery",
      "mobile-order",
      "kiosk",
      "customer-display",
      "kitchen",
      "group-orders",
      "menu-manager",
      "growth",
      "guests",
      "communication",
      "hardware",
      "staff",
      "settings",
    ]);
    expect(sidebarItems(DEMO.Manager, "pos").map(({ item }) => item.id)).not.toContain("growth");
    expect(sidebarItems(DEMO.Manager, "admin").every(({ granted }) => granted)).toBe(true);
  });

  it("disables the items the shell refuses", () => {
    const granted = sidebarItems(DEMO.Cashier, "admin")
      .filter(({ granted }) => granted)
      .map(({ item }) => item.id);
    expect(granted).toEqual(["pos", "tables"]);
  });

  it.each<[string, StationMode, string[]]>([
    ["Cashier", "pos", ["pos", "tables", "all-orders"]],
    ["Manager", "kitchen", ["kitchen"]],
    ["Waiter", "tablet", ["mobile-order"]],
    ["Chef", "admin", ["all-orders", "kitchen"]],
  ])("compact toolbar of %s on %s", (role, entry, screens) => {
    expect(compactToolbarScreens(DEMO[role], STATION_MODE_TABLE[entry])).toEqual(screens);
  });
});

describe("flags and layout", () => {
  it.each<[StationMode, string, string, boolean]>([
    ["admin", "Manager", "pos", false],
    ["pos", "Manager", "pos", true],
    ["admin", "Cashier", "pos", true],
    ["admin", "Manager", "kiosk", false],
    ["tablet", "Waiter", "customer-display", false],
  ])("compact toolbar on %s for %s on %s: %s", (entry, role, screen, compact) => {
    expect(shellFlags(entry, role, screen).compactToolbar).toBe(compact);
  });

  it.each<[string, Parameters<typeof chooseLayout>[0], string]>([
    [
      "loading wins",
      { tenantLoading: true, signedIn: true, hasTenant: true, flags: shellFlags("admin", "Manager", "pos") },
      "loading",
    ],
    [
      "signed out",
      {
        tenantLoading: false,
        signedIn: false,
        hasTenant: true,
        flags: shellFlags("kitchen", undefined, "pos"),
      },
      "sign-in",
    ],
    [
      "kiosk role anywhere",
      { tenantLoading: false, signedIn: true, hasTenant: true, flags: shellFlags("admin", "Kiosk", "pos") },
      "kiosk",
    ],
    [
      "kitchen entry",
      {
        tenantLoading: false,
        signedIn: true,
        hasTenant: true,
        flags: shellFlags("kitchen", "Manager", "pos"),
      },
      "kitchen",
    ],
    [
      "customer role",
      {
        tenantLoading: false,
        signedIn: true,
        hasTenant: true,
        flags: shellFlags("pos", "CustomerDisplay", "pos"),
      },
      "customer",
    ],
    [
      "no tenant",
      {
        tenantLoading: false,
        signedIn: true,
        hasTenant: false,
        flags: shellFlags("admin", "Manager", "pos"),
      },
      "no-tenant",
    ],
  ])("%s", (_, input, layout) => {
    expect(chooseLayout(input)).toBe(layout);
  });
});

describe("content", () => {
  it.each<[string, string, string]>([
    ["Manager", "settings", "screen"],
    ["Cashier", "tables", "screen"],
    // Refused, and a granted screen exists to move to.
    ["Cashier", "settings", "loading"],
    // Available by the list rule but refused by the shell: kitchen is the way out.
    ["Chef", "all-orders", "loading"],
    ["Chef", "kitchen", "screen"],
  ])("%s on %s: %s", (role, screen, gate) => {
    expect(contentGate(DEMO[role], screen)).toBe(gate);
  });

  it("shows the no-permission text when no screen can be reached", () => {
    const nothing = staff("Delivery", { onlineOrders: false });
    expect(contentGate(nothing, "pos")).toBe("no-permission");
    expect(contentGate(nothing, "delivery")).toBe("no-permission");
  });

  it.each<[string, string, StationMode, string]>([
    ["Manager", "growth", "admin", "growth"],
    ["Manager", "growth", "pos", "pos"],
    ["Cashier", "growth", "admin", "pos"],
    ["Manager", "online-orders", "admin", "pos"],
    ["Manager", "loyalty", "admin", "loyalty"],
    ["Manager", "inventory", "admin", "inventory"],
  ])("%s asking for %s on %s is shown %s", (role, id, entry, shown) => {
    expect(displayedScreen(id, { staff: DEMO[role], config: STATION_MODE_TABLE[entry] })).toBe(shown);
  });
});

describe("role names", () => {
  const inTurkish = (key: string) => translate(key, tr, en);
  it.each([
    ["Cashier", inTurkish("staff.roles.Cashier")],
    ["CustomerDisplay", inTurkish("staff.roles.CustomerDisplay")],
    // A role the dictionaries do not know is shown as stored, not as a key.
    ["Sommelier", "Sommelier"],
  ])("%s reads %s", (role, shown) => {
    expect(roleLabel(inTurkish, role)).toBe(shown);
    expect(shown).not.toMatch(/^staff\./);
  });
  it("is not the English name in Turkish", () => {
    expect(roleLabel(inTurkish, "Cashier")).not.toBe("Cashier");
  });
});
