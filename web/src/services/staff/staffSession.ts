// The staff session in local storage, under the station mode's namespace.
import { stationStorageKey } from "../../lib/stationMode";
import { tokenManager } from "../../clients/cloud/tokenManager";
import { effectivePermissions, type StaffRecord } from "./accessRules";
import { storeSessionFacts } from "../tenant/tenantSession";

const LEGACY_KEYS = ["current_staff", "is_staff_logged_in"];

function remove(key: string): void {
  try {
    localStorage.removeItem(key);
  } catch {
    // Storage refused: nothing to remove.
  }
}

/**
 * Older versions kept the session without a mode. The two staff keys are
 * dropped; the bare tokens are moved into this station's namespace (reading
 * them does that) rather than deleted, so an upgraded station stays signed in.
 */
export function dropLegacyKeys(): void {
  tokenManager.getToken();
  tokenManager.getRefreshToken();
  LEGACY_KEYS.forEach(remove);
  remove("auth_token");
  remove("refresh_token");
}

export function withEffectivePermissions(staff: StaffRecord): StaffRecord {
  return { ...staff, permissions: effectivePermissions(staff.role, staff.permissions) };
}

export function storeStaff(staff: StaffRecord): void {
  try {
    localStorage.setItem(stationStorageKey("current_staff"), JSON.stringify(staff));
    localStorage.setItem(stationStorageKey("is_staff_logged_in"), "true");
  } catch {
    // The session then lasts for this page only.
  }
}

function isStaffRecord(value: unknown): value is StaffRecord {
  if (!value || typeof value !== "object") return false;
  const record = value as Record<string, unknown>;
  return typeof record.id === "string" && typeof record.role === "string";
}

/** The stored staff member, with permissions recomputed and written back; an unreadable record signs out. */
export function restoreStaff(): StaffRecord | null {
  let restored: StaffRecord | null = null;
  try {
    if (localStorage.getItem(stationStorageKey("is_staff_logged_in")) === "true") {
      const text = localStorage.getItem(stationStorageKey("current_staff"));
      let parsed: unknown = null;
      try {
        parsed = text === null ? null : JSON.parse(text);
      } catch {
        parsed = null;
      }
      if (isStaffRecord(parsed)) {
        restored = withEffectivePermissions(parsed);
        storeStaff(restored);
      } else {
        clearStaffKeys();
      }
    }
  } catch {
    restored = null;
  }
  dropLegacyKeys();
  return restored;
}

export function clearStaffKeys(): void {
  remove(stationStorageKey("current_staff"));
  remove(stationStorageKey("is_staff_logged_in"));
}

/** Sign-out and session expiry: staff keys, this namespace's tokens and the bare legacy keys. */
export function clearSession(): void {
  [...LEGACY_KEYS, "auth_token", "refresh_token"].forEach(remove);
  clearStaffKeys();
  tokenManager.clear();
  // The account's branches and head-office facts go with it: the next one never inherits them.
  storeSessionFacts(null);
}
