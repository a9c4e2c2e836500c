// The staff accounts and shifts of a restaurant on the cloud: the records as
// the page holds them, read from either spelling of each field, and the two
// services that list and write them.
import { tenantQuery } from "../../clients/cloud/apiBase";
import { BackendError, backendRequest } from "../../clients/cloud/backendRequest";
import { firstOf, isObject, listOf, numberOf, present, textOf, type JsonObject } from "../../lib/jsonValues";
import { normaliseServerPermissions, type PermissionKey } from "./accessRules";

export const STAFF_ROLES = [
  "Manager",
  "Chef",
  "Waiter",
  "Cashier",
  "Delivery",
  "CustomerDisplay",
  "Kiosk",
] as const;
export type StaffRole = (typeof STAFF_ROLES)[number];

export const STAFF_STATUSES = ["active", "inactive", "on-break"] as const;
export type StaffStatus = (typeof STAFF_STATUSES)[number];

export const SHIFT_STATUSES = ["scheduled", "in_progress", "completed", "missed", "cancelled"] as const;
export type ShiftStatus = (typeof SHIFT_STATUSES)[number];

/** The panel flags a staff member carries: every permission key but loyalty, which follows the role. */
export type StaffPermissionKey = Exclude<PermissionKey, "loyalty">;
export type StaffPermissions = Partial<Record<StaffPermissionKey, boolean>>;

export interface StaffMember {
  id: string;
  tenant_id: string | null;
  email: string;
  name: string;
  role: string;
  permissions: StaffPermissions;
  status: StaffStatus;
  phone: string;
  address: string;
  /** The hourly rate in pounds. */
  salary: number;
  emergencyContact: string;
  hireDate: string | null;
  rating: number;
  averageServiceRating?: number;
  totalFeedbacks?: number;
  created_at: string | null;
  updated_at: string | null;
}

export interface StaffShift {
  id: string;
  tenant_id: string | null;
  staff_id: string;
  staff_name: string;
  role: string;
  /** YYYY-MM-DD */
  date: string;
  /** HH:MM */
  start_time: string;
  end_time: string;
  status: ShiftStatus | string;
  notes: string;
  duration_hours: number | null;
}

function textOrNull(value: unknown): string | null {
  return present(value) && value !== "" ? String(value) : null;
}

function statusOf(record: JsonObject): StaffStatus {
  const given = record.status;
  if ((STAFF_STATUSES as readonly unknown[]).includes(given)) return given as StaffStatus;
  return firstOf(record.isActive, record.is_active) === false ? "inactive" : "active";
}

/** Keeps only the 17 flags, each true only for a literal true under one of its two spellings. */
export function staffPermissionsOf(server: unknown): StaffPermissions {
  return normaliseServerPermissions(server) as StaffPermissions;
}

export function mapStaffMember(cloud: unknown): StaffMember {
  const s = isObject(cloud) ? cloud : {};
  const rating = numberOf(s.rating);
  const serviceRating = numberOf(firstOf(s.averageServiceRating, s.average_service_rating));
  const feedbacks = numberOf(firstOf(s.totalFeedbacks, s.total_feedbacks));
  const role = textOf(s.role).trim();
  return {
    id: textOf(s.id),
    tenant_id: textOrNull(firstOf(s.tenantId, s.tenant_id)),
    email: textOf(s.email),
    name: textOf(firstOf(s.name, s.fullName, s.full_name)),
    role: role === "" ? "Waiter" : role,
    permissions: staffPermissionsOf(s.permissions),
    status: statusOf(s),
    phone: textOf(s.phone),
    address: textOf(s.address),
    salary: numberOf(s.salary) ?? 0,
    emergencyContact: textOf(firstOf(s.emergencyContact, s.emergency_contact)),
    hireDate: textOrNull(firstOf(s.hireDate, s.hire_date)),
    rating: rating === undefined ? 4 : Math.min(5, Math.max(0, rating)),
    ...(serviceRating !== undefined ? { averageServiceRating: serviceRating } : {}),
    ...(feedbacks !== undefined ? { totalFeedbacks: feedbacks } : {}),
    created_at: textOrNull(firstOf(s.createdAt, s.created_at)),
    updated_at: textOrNull(firstOf(s.updatedAt, s.updated_at)),
  };
}

export function mapStaffShift(cloud: unknown): StaffShift {
  const s = isObject(cloud) ? cloud : {};
  const status = textOf(s.status).trim();
  return {
    id: textOf(s.id),
    tenant_id: textOrNull(firstOf(s.tenantId, s.tenant_id)),
    staff_id: textOf(firstOf(s.staffId, s.staff_id)),
    staff_name: textOf(firstOf(s.staffName, s.staff_name)),
    role: textOf(firstOf(s.role, s.staffRole, s.staff_role)),
    date: textOf(firstOf(s.date, s.shiftDate, s.shift_date)),
    start_time: textOf(firstOf(s.startTime, s.start_time)),
    end_time: textOf(firstOf(s.endTime, s.end_time)),
    status: status === "" ? "scheduled" : status,
    notes: textOf(s.notes),
    duration_hours: numberOf(firstOf(s.durationHours, s.duration_hours)) ?? null,
  };
}

/** What a new staff member is created with. */
export interface NewStaffMember {
  email: string;
  name: string;
  role?: string;
  password: string;
  phone?: string;
  salary?: number;
  address?: string;
  emergencyContact?: string;
  permissions?: StaffPermissions;
}

/** The fields an update may change; only those given are sent. */
export interface StaffChanges {
  name?: string;
  role?: string;
  email?: string;
  phone?: string;
  address?: string;
  emergencyContact?: string;
  salary?: number;
  status?: StaffStatus;
  password?: string;
  permissions?: StaffPermissions;
}

export const MIN_PASSWORD_LENGTH = 6;
export const UPDATE_STAFF_FAILED = "Failed to update staff member";

function isEmptyObject(value: object | undefined): boolean {
  return !value || Object.keys(value).length === 0;
}

export function createStaffBody(member: NewStaffMember): JsonObject {
  const body: JsonObject = {
    email: member.email ?? null,
    name: member.name ?? null,
    fullName: member.name ?? null,
    role: member.role || "Waiter",
    password: member.password ?? null,
    phone: member.phone ?? null,
    salary: typeof member.salary === "number" && Number.isFinite(member.salary) ? member.salary : null,
    address: member.address ?? null,
    emergencyContact: member.emergencyContact ?? null,
  };
  if (!isEmptyObject(member.permissions)) body.permissions = member.permissions as JsonObject;
  return body;
}

/**
 * The update body: only what is given. A changed role goes without the
 * permissions, so the cloud gives the member the new role's defaults.
 */
export function updateStaffBody(changes: StaffChanges, currentRole?: string): JsonObject {
  const body: JsonObject = {};
  const name = changes.name?.trim();
  if (name) {
    body.name = name;
    body.fullName = name;
  }
  const role = changes.role?.trim();
  if (role) body.role = role;
  const email = changes.email?.trim().toLowerCase();
  if (email) body.email = email;
  if (changes.phone !== undefined) body.phone = String(changes.phone);
  if (changes.address !== undefined) body.address = String(changes.address);
  if (changes.emergencyContact !== undefined) body.emergencyContact = changes.emergencyContact;
  if (typeof changes.salary === "number" && Number.isFinite(changes.salary)) body.salary = changes.salary;
  if (changes.status !== undefined) {
    body.status = changes.status;
    if (changes.status === "active") body.isActive = true;
    if (changes.status === "inactive") body.isActive = false;
  }
  const password = changes.password?.trim();
  if (password && password.length >= MIN_PASSWORD_LENGTH) body.password = password;
  const roleChanged = role !== undefined && role !== "" && currentRole !== undefined && role !== currentRole;
  if (!roleChanged && !isEmptyObject(changes.permissions))
    body.permissions = changes.permissions as JsonObject;
  return body;
}

/** A cloud that does not take this way of sending an update. */
function refusesMethod(e: unknown): boolean {
  return e instanceof BackendError && e.code === "method_not_allowed";
}

function staffPath(tenantId: string, id?: string, tail = ""): string {
  return "/staff" + (id === undefined ? "" : "/" + encodeURIComponent(id)) + tail + tenantQuery(tenantId);
}

function shiftPath(tenantId: string, id?: string): string {
  return "/staff/shifts" + (id === undefined ? "" : "/" + encodeURIComponent(id)) + tenantQuery(tenantId);
}

function recordOf(answer: unknown): unknown {
  return isObject(answer) && isObject(answer.staff) ? answer.staff : answer;
}

export const staffApi = {
  async getStaff(tenantId: string, signal?: AbortSignal): Promise<StaffMember[]> {
    return listOf(await backendRequest<unknown>(staffPath(tenantId), { tenantId, signal })).map(
      mapStaffMember,
    );
  },

  async createStaff(tenantId: string, member: NewStaffMember): Promise<StaffMember> {
    const answer = await backendRequest<unknown>(staffPath(tenantId), {
      method: "POST",
      tenantId,
      body: createStaffBody(member),
    });
    return mapStaffMember(recordOf(answer));
  },

  /** PUT, then PATCH, then POST ".../update": the next way only when the cloud refuses the method. */
  async updateStaff(
    tenantId: string,
    id: string,
    changes: StaffChanges,
    currentRole?: string,
  ): Promise<StaffMember> {
    const body = updateStaffBody(changes, currentRole);
    const ways: [string, string][] = [
      ["PUT", staffPath(tenantId, id)],
      ["PATCH", staffPath(tenantId, id)],
      ["POST", staffPath(tenantId, id, "/update")],
    ];
    let last: unknown = null;
    for (const [method, path] of ways) {
      try {
        return mapStaffMember(recordOf(await backendRequest<unknown>(path, { method, tenantId, body })));
      } catch (e) {
        last = e;
        if (!refusesMethod(e)) break;
      }
    }
    throw last instanceof Error ? last : new Error(UPDATE_STAFF_FAILED);
  },

  async deleteStaff(tenantId: string, id: string): Promise<void> {
    await backendRequest(staffPath(tenantId, id), { method: "DELETE", tenantId });
  },
};

/** A shift as the forms hold it. */
export type ShiftFields = Partial<Omit<StaffShift, "id" | "tenant_id">>;

/** The cloud's shift body: only the fields given (a create defaults the status to "scheduled"). */
export function shiftBody(shift: ShiftFields, creating: boolean): JsonObject {
  const body: JsonObject = {};
  const put = (key: string, value: unknown) => {
    if (value !== undefined) body[key] = value as JsonObject[string];
  };
  put("staffId", shift.staff_id);
  put("staffName", shift.staff_name);
  put("date", shift.date);
  put("startTime", shift.start_time);
  put("endTime", shift.end_time);
  put("role", shift.role);
  put("notes", shift.notes);
  put("status", shift.status ?? (creating ? "scheduled" : undefined));
  return body;
}

export const shiftApi = {
  async getShifts(tenantId: string, date?: string, signal?: AbortSignal): Promise<StaffShift[]> {
    const query = date ? "&date=" + encodeURIComponent(date) : "";
    return listOf(await backendRequest<unknown>(shiftPath(tenantId) + query, { tenantId, signal })).map(
      mapStaffShift,
    );
  },

  async createShift(tenantId: string, shift: ShiftFields): Promise<StaffShift> {
    return mapStaffShift(
      await backendRequest<unknown>(shiftPath(tenantId), {
        method: "POST",
        tenantId,
        body: shiftBody(shift, true),
      }),
    );
  },

  async updateShift(tenantId: string, id: string, shift: ShiftFields): Promise<StaffShift> {
    return mapStaffShift(
      await backendRequest<unknown>(shiftPath(tenantId, id), {
        method: "PATCH",
        tenantId,
        body: shiftBody(shift, false),
      }),
    );
  },

  async deleteShift(tenantId: string, id: string): Promise<void> {
    await backendRequest(shiftPath(tenantId, id), { method: "DELETE", tenantId });
  },

  updateShiftStatus(tenantId: string, id: string, status: ShiftStatus): Promise<StaffShift> {
    return shiftApi.updateShift(tenantId, id, { status });
  },
};
