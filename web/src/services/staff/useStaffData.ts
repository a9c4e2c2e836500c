// The staff list and one day's shifts through the shared polling cache, and
// the staff writes the staff screen makes.
import { useCallback } from "react";
import { usePolledQuery } from "../../clients/cloud/usePolledQuery";
import {
  shiftApi,
  staffApi,
  type NewStaffMember,
  type StaffChanges,
  type StaffMember,
  type StaffPermissions,
  type StaffShift,
} from "./staffApi";

export const STAFF_POLL_MS = 15000;
export const ADD_STAFF_FAILED = "Failed to add staff member. Please try again.";
export const DELETE_STAFF_FAILED = "Failed to delete staff member. Please try again.";
export const UPDATE_PERMISSIONS_FAILED = "Failed to update permissions";

const NO_STAFF: StaffMember[] = [];
const NO_SHIFTS: StaffShift[] = [];

/** A failed load counts as an empty list. */
async function orEmpty<T>(load: () => Promise<T[]>): Promise<T[]> {
  try {
    return await load();
  } catch {
    return [];
  }
}

export function useStaffMembers(tenantId: string | null | undefined) {
  const tenant = tenantId ?? "";
  const query = usePolledQuery<StaffMember[]>(
    tenant === "" ? "" : "staff-members:" + tenant,
    (signal) => orEmpty(() => staffApi.getStaff(tenant, signal)),
    { intervalMs: STAFF_POLL_MS },
  );
  return { staff: query.data ?? NO_STAFF, loading: query.loading, refreshStaff: query.refresh };
}

export function useStaffShifts(tenantId: string | null | undefined, date: string) {
  const tenant = tenantId ?? "";
  const query = usePolledQuery<StaffShift[]>(
    tenant === "" || date === "" ? "" : "staff-shifts:" + tenant + ":" + date,
    (signal) => orEmpty(() => shiftApi.getShifts(tenant, date, signal)),
    { intervalMs: STAFF_POLL_MS },
  );
  return { shifts: query.data ?? NO_SHIFTS, loading: query.loading, refreshShifts: query.refresh };
}

/** Rejects with the cloud's error, or with the write's own text when the error has none. */
function withFallback<T>(run: () => Promise<T>, fallback: string): Promise<T> {
  return run().catch((e: unknown) => {
    throw e instanceof Error && e.message ? e : new Error(fallback);
  });
}

export function useStaffMutations(tenantId: string) {
  const createStaffMember = useCallback(
    (member: NewStaffMember) => withFallback(() => staffApi.createStaff(tenantId, member), ADD_STAFF_FAILED),
    [tenantId],
  );
  const updateStaffMember = useCallback(
    (id: string, changes: StaffChanges, currentRole?: string) =>
      staffApi.updateStaff(tenantId, id, changes, currentRole),
    [tenantId],
  );
  const deleteStaffMember = useCallback(
    (id: string) => withFallback(() => staffApi.deleteStaff(tenantId, id), DELETE_STAFF_FAILED),
    [tenantId],
  );
  const updateStaffPermissions = useCallback(
    (id: string, permissions: StaffPermissions) =>
      withFallback(() => staffApi.updateStaff(tenantId, id, { permissions }), UPDATE_PERMISSIONS_FAILED),
    [tenantId],
  );
  return { createStaffMember, updateStaffMember, deleteStaffMember, updateStaffPermissions };
}
