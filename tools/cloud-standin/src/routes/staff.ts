// The staff accounts and their shifts. Staff are served without passwords;
// only a manager creates, changes or removes accounts. A changed role without
// permissions gives the member that role's default panels, as the cloud does.
import { HttpFailure } from "../http.js";
import type { Json, JsonObject, StaffFixture, StandinState } from "../state.js";
import { API, created, noContent, ok, type Route, type RouteContext } from "./route.js";
import { NAME_MAX_LENGTH } from "../validation.js";
import { durationHours, minutes } from "../stores/shifts.js";

const MEMBER = /^\/api\/staff\/((?!shifts$)[^/]+)$/;
const MEMBER_UPDATE = /^\/api\/staff\/((?!shifts$)[^/]+)\/update$/;
const SHIFT = /^\/api\/staff\/shifts\/([^/]+)$/;

const ROLES = ["Manager", "Chef", "Waiter", "Cashier", "Delivery", "CustomerDisplay", "Kiosk"];
const ROLE_DEFAULTS: Record<string, string[]> = {
  Manager: ["pos", "tables", "mobile_orders", "kitchen_display", "online_orders", "inventory", "menu_manager", "analytics", "staff_management", "settings", "group_orders", "kiosk", "customer_display", "qr_menu", "feedback", "hardware", "integrations"],
  Chef: ["kitchen_display"],
  Waiter: ["mobile_orders", "tables"],
  Cashier: ["pos", "tables"],
  Delivery: ["online_orders"],
  CustomerDisplay: ["customer_display"],
  Kiosk: ["kiosk"],
};
const STATUSES = ["active", "inactive", "on-break"];
const SHIFT_STATUSES = ["scheduled", "in_progress", "completed", "missed", "cancelled"];

const roleDefaults = (role: string): JsonObject => Object.fromEntries((ROLE_DEFAULTS[role] ?? []).map((key) => [key, true]));

export function publicProfile({ password: _password, ...staff }: StaffFixture): JsonObject {
  return { ...staff, uid: staff.id, fullName: staff.name, isActive: (staff.status ?? "active") !== "inactive" };
}

function manager(context: RouteContext): void {
  if (context.staff?.role !== "Manager") throw new HttpFailure(403, "Only managers can manage staff");
}

function memberOf(state: StandinState, id: string): StaffFixture {
  const staff = state.staffById(id);
  if (!staff) throw new HttpFailure(404, "Staff member not found");
  return staff;
}

const text = (value: Json | undefined): string | undefined => (typeof value === "string" ? value.trim() : undefined);

function checkEmail(state: StandinState, email: string, self?: string): void {
  if (!/^[^@\s]+@[^@\s]+$/.test(email)) throw new HttpFailure(400, "A valid email is required");
  if (state.staff.some((s) => s.id !== self && s.email.toLowerCase() === email)) {
    throw new HttpFailure(409, "A staff member with this email already exists");
  }
}

function checkName(name: string): void {
  if (name.length > NAME_MAX_LENGTH) throw new HttpFailure(400, "name must be at most " + NAME_MAX_LENGTH + " characters");
}

function checkRole(role: string): void {
  if (!ROLES.includes(role)) throw new HttpFailure(400, "Unknown role: " + role);
}

function checkPassword(password: string): void {
  if (password.length < 6) throw new HttpFailure(400, "Password must be at least 6 characters");
}

/** The profile fields a create or update may set, checked; absent and null values are skipped. */
function profileFields(request: JsonObject): JsonObject {
  const fields: JsonObject = {};
  for (const key of ["phone", "address", "emergencyContact"]) {
    if (typeof request[key] === "string") fields[key] = request[key];
  }
  if (request.salary !== undefined && request.salary !== null) {
    if (typeof request.salary !== "number" || !Number.isFinite(request.salary) || request.salary < 0) {
      throw new HttpFailure(400, "salary must be a number of pounds per hour");
    }
    fields.salary = request.salary;
  }
  if (request.permissions !== undefined && request.permissions !== null) {
    if (typeof request.permissions !== "object" || Array.isArray(request.permissions)) throw new HttpFailure(400, "permissions must be an object");
    fields.permissions = request.permissions;
  }
  return fields;
}

async function update(context: RouteContext): Promise<ReturnType<typeof ok>> {
  manager(context);
  const staff = memberOf(context.state, context.params[0]);
  const request = await context.body();
  const changes: JsonObject = profileFields(request);
  const name = text(request.name) || text(request.fullName);
  if (name) {
    checkName(name);
    changes.name = name;
  }
  const email = text(request.email)?.toLowerCase();
  if (email) {
    checkEmail(context.state, email, staff.id);
    changes.email = email;
  }
  const role = text(request.role);
  if (role) {
    checkRole(role);
    changes.role = role;
    if (role !== staff.role && changes.permissions === undefined) changes.permissions = roleDefaults(role);
  }
  const status = text(request.status) ?? (request.isActive === false ? "inactive" : request.isActive === true ? "active" : undefined);
  if (status !== undefined) {
    if (!STATUSES.includes(status)) throw new HttpFailure(400, "Unknown status: " + status);
    changes.status = status;
  }
  const password = text(request.password);
  if (password) {
    checkPassword(password);
    changes.password = password;
  }
  Object.assign(staff, changes, { updatedAt: new Date().toISOString() });
  return ok(publicProfile(staff));
}

function shiftFields(state: StandinState, request: JsonObject): JsonObject {
  const fields: JsonObject = {};
  for (const key of ["staffId", "staffName", "role", "notes"]) if (typeof request[key] === "string") fields[key] = request[key];
  if (request.date !== undefined) {
    if (typeof request.date !== "string" || !/^\d{4}-\d{2}-\d{2}$/.test(request.date)) throw new HttpFailure(400, "date must be YYYY-MM-DD");
    fields.date = request.date;
  }
  for (const key of ["startTime", "endTime"]) {
    if (request[key] === undefined) continue;
    if (minutes(request[key]) === null) throw new HttpFailure(400, key + " must be HH:MM");
    fields[key] = request[key];
  }
  if (request.status !== undefined) {
    if (typeof request.status !== "string" || !SHIFT_STATUSES.includes(request.status)) throw new HttpFailure(400, "Unknown shift status");
    fields.status = request.status;
  }
  if (typeof fields.staffId === "string") {
    const staff = memberOf(state, fields.staffId);
    fields.staffName ??= staff.name;
    fields.role ??= staff.role;
  }
  return fields;
}

function shiftIndex(state: StandinState, id: string): number {
  const at = state.staffShifts.findIndex((s) => s.id === id);
  if (at < 0) throw new HttpFailure(404, "Shift not found");
  return at;
}

const refused = (context: RouteContext) => {
  if (context.state.staffUpdatePostOnly) throw new HttpFailure(405, "Method not allowed");
  return update(context);
};

export const staffRoutes: Route[] = [
  {
    method: "GET",
    access: "session",
    path: API + "/staff",
    handle: ({ state }) => ok(state.staff.map(publicProfile)),
  },
  {
    method: "POST",
    access: "session",
    path: API + "/staff",
    handle: async (context) => {
      manager(context);
      const { state } = context;
      const request = await context.body();
      const name = text(request.name) || text(request.fullName);
      const email = text(request.email)?.toLowerCase() ?? "";
      const password = text(request.password) ?? "";
      if (!name || !email || !password) throw new HttpFailure(400, "name, email and password are required");
      checkName(name);
      checkEmail(state, email);
      checkPassword(password);
      const role = text(request.role) || "Waiter";
      checkRole(role);
      const fields = profileFields(request);
      const now = new Date().toISOString();
      const staff: StaffFixture = {
        id: "st-" + state.newId(),
        name,
        email,
        password,
        role,
        status: "active",
        salary: 0,
        rating: 4,
        hireDate: now.slice(0, 10),
        ...fields,
        // A new account opens nothing until the manager sets its permissions.
        permissions: (fields.permissions as JsonObject | undefined) ?? {},
        tenantId: state.tenant.id,
        createdAt: now,
        updatedAt: now,
      };
      state.staff.push(staff);
      return created({ staff: publicProfile(staff) });
    },
  },
  { method: "PUT", access: "session", path: MEMBER, handle: refused },
  { method: "PATCH", access: "session", path: MEMBER, handle: refused },
  { method: "POST", access: "session", path: MEMBER_UPDATE, handle: update },
  {
    method: "DELETE",
    access: "session",
    path: MEMBER,
    handle: (context) => {
      manager(context);
      const staff = memberOf(context.state, context.params[0]);
      context.state.staff.splice(context.state.staff.indexOf(staff), 1);
      return ok({ deleted: true });
    },
  },
  {
    method: "GET",
    access: "session",
    path: API + "/staff/shifts",
    handle: ({ state, url }) => {
      const date = url.searchParams.get("date");
      return ok(state.staffShifts.filter((s) => !date || s.date === date));
    },
  },
  {
    method: "POST",
    access: "session",
    path: API + "/staff/shifts",
    handle: async (context) => {
      manager(context);
      const { state } = context;
      const fields = shiftFields(state, await context.body());
      if (!fields.staffId || !fields.date || !fields.startTime || !fields.endTime) {
        throw new HttpFailure(400, "staffId, date, startTime and endTime are required");
      }
      const shift: JsonObject = { status: "scheduled", notes: "", ...fields, id: "sh-" + state.newId(), tenantId: state.tenant.id };
      shift.durationHours = durationHours(shift);
      state.staffShifts.push(shift);
      return created(shift);
    },
  },
  {
    method: "PATCH",
    access: "session",
    path: SHIFT,
    handle: async (context) => {
      manager(context);
      const { state } = context;
      const at = shiftIndex(state, context.params[0]);
      const shift: JsonObject = { ...state.staffShifts[at], ...shiftFields(state, await context.body()) };
      shift.durationHours = durationHours(shift);
      state.staffShifts[at] = shift;
      return ok(shift);
    },
  },
  {
    method: "DELETE",
    access: "session",
    path: SHIFT,
    handle: (context) => {
      manager(context);
      context.state.staffShifts.splice(shiftIndex(context.state, context.params[0]), 1);
      return noContent();
    },
  },
  // For tests: PUT and PATCH of a staff member answer 405 while this is on.
  {
    method: "POST",
    access: "control",
    path: "/__standin/staff-update-post-only",
    handle: async ({ state, body }) => {
      state.staffUpdatePostOnly = (await body()).on === true;
      return noContent();
    },
  },
];
