// The staff screen's rules: figures, the list's filters, the add and edit
// checks, the one message of a failed save, the permission object, shift
// durations and the labels of a shift's status.
import { PERMISSION_KEYS } from "../../services/staff/accessRules";
import {
  MIN_PASSWORD_LENGTH,
  STAFF_ROLES,
  type NewStaffMember,
  type ShiftFields,
  type StaffChanges,
  type StaffMember,
  type StaffPermissionKey,
  type StaffPermissions,
  type StaffShift,
  type StaffStatus,
} from "../../services/staff/staffApi";
import { ADD_STAFF_FAILED } from "../../services/staff/useStaffData";
import { MONEY, amountTextProblem, nameProblem, readAmount, type AmountRule } from "../../lib/inputRules";

export const ALL = "All";

/** A dictionary key with its values, or a text to show as it is. */
export type Message = { key: string; values?: Record<string, string | number> } | { text: string };

export function headerFigures(staff: readonly StaffMember[], todaysShifts: readonly StaffShift[]) {
  const ratings = staff.map((s) => s.rating);
  const average = ratings.length === 0 ? 0 : ratings.reduce((a, b) => a + b, 0) / ratings.length;
  return {
    active: staff.filter((s) => s.status === "active").length,
    scheduledToday: todaysShifts.filter((s) => s.status === "scheduled").length,
    averageRating: average.toFixed(1),
  };
}

export interface StaffFilter {
  search: string;
  role: string;
  status: string;
}

export function filterStaff(staff: readonly StaffMember[], filter: StaffFilter): StaffMember[] {
  const needle = filter.search.trim().toLowerCase();
  return staff.filter(
    (s) =>
      (needle === "" || s.name.toLowerCase().includes(needle) || s.email.toLowerCase().includes(needle)) &&
      (filter.role === ALL || s.role === filter.role) &&
      (filter.status === ALL || s.status === filter.status),
  );
}

export function initials(name: string): string {
  return name
    .split(/\s+/)
    .filter((word) => word !== "")
    .map((word) => word[0].toUpperCase())
    .join("");
}

/** The staff form as typed. */
export interface StaffForm {
  name: string;
  email: string;
  password: string;
  role: string;
  phone: string;
  salary: string;
  address: string;
  emergencyContact: string;
  status: StaffStatus;
  permissions: StaffPermissions;
}

export function emptyStaffForm(): StaffForm {
  return {
    name: "",
    email: "",
    password: "",
    role: "Waiter",
    phone: "",
    salary: "",
    address: "",
    emergencyContact: "",
    status: "active",
    permissions: {},
  };
}

export function formOf(member: StaffMember): StaffForm {
  return {
    name: member.name,
    email: member.email,
    password: "",
    role: member.role,
    phone: member.phone,
    salary: String(member.salary),
    address: member.address,
    emergencyContact: member.emergencyContact,
    status: member.status,
    permissions: member.permissions,
  };
}

/** Choosing another role clears the form's permissions: the new role's defaults apply. */
export function withRole(form: StaffForm, role: string): StaffForm {
  return role === form.role ? form : { ...form, role, permissions: {} };
}

/** The hourly rate in pounds: a comma counts as the decimal point. */
export const SALARY_RULE: AmountRule = {
  ...MONEY,
  invalidKey: "staff.salaryInvalid",
  negativeKey: "staff.salaryNegative",
};

/** The rate to send, once `salaryProblem` has passed: an empty field is 0. */
function salaryOf(text: string): number {
  const reading = readAmount(text, SALARY_RULE);
  return "value" in reading && reading.value !== null ? reading.value : 0;
}

/** The hourly rate as the cloud takes it: empty (0) or a number of pounds, not negative. */
export function salaryProblem(text: string): Message | null {
  return amountTextProblem(text, SALARY_RULE);
}

/** One "@" with text on both sides and no blanks, as the cloud's sign-in takes it. */
export function emailProblem(text: string): Message | null {
  return /^[^@\s]+@[^@\s]+$/.test(text.trim()) ? null : { key: "staff.emailInvalid" };
}

/** The checks both forms share, after their own required fields. */
function detailsProblem(form: StaffForm, emailGiven: boolean): Message | null {
  if (emailGiven) {
    const email = emailProblem(form.email);
    if (email) return email;
  }
  return nameProblem(form.name) ?? salaryProblem(form.salary);
}

/** The add form can be saved only with a phone number. */
export function canSaveNew(form: StaffForm): boolean {
  return form.phone.trim() !== "";
}

export function newStaffRequest(
  form: StaffForm,
  tenantId: string,
): { error: Message } | { member: NewStaffMember } {
  if (!tenantId) return { error: { key: "staff.tenantRequired" } };
  if (form.name.trim() === "" || form.email.trim() === "" || form.password === "") {
    return { error: { key: "staff.missingFields" } };
  }
  if (form.password.length < MIN_PASSWORD_LENGTH) return { error: { key: "staff.passwordShort" } };
  const problem = detailsProblem(form, true);
  if (problem) return { error: problem };
  return {
    member: {
      name: form.name.trim(),
      email: form.email.trim(),
      password: form.password,
      role: form.role,
      phone: form.phone,
      salary: salaryOf(form.salary),
      address: form.address,
      emergencyContact: form.emergencyContact,
      permissions: form.permissions,
    },
  };
}

export function editRequest(
  form: StaffForm,
  original: StaffMember,
): { error: Message } | { changes: StaffChanges } {
  const password = form.password.trim();
  if (password !== "" && password.length < MIN_PASSWORD_LENGTH) {
    return { error: { key: "staff.passwordShort" } };
  }
  // An emptied e-mail is not sent, so the stored one stays.
  const problem = detailsProblem(form, form.email.trim() !== "");
  if (problem) return { error: problem };
  const changes: StaffChanges = {
    name: form.name.trim(),
    email: form.email.trim(),
    role: form.role,
    phone: form.phone,
    address: form.address,
    emergencyContact: form.emergencyContact,
    salary: salaryOf(form.salary),
    status: form.status,
  };
  if (password !== "") changes.password = password;
  if (form.role === original.role) changes.permissions = form.permissions;
  return { changes };
}

const NETWORK_TEXTS = ["failed to fetch", "network error", "networkerror", "load failed"];

/** The one message a failed staff save shows. */
export function saveErrorMessage(error: unknown, email: string): Message {
  const text = error instanceof Error ? error.message : typeof error === "string" ? error : "";
  const lower = text.toLowerCase();
  if (lower.includes("already exists") || lower.includes("conflict")) {
    return { key: "staff.errorExists", values: { email } };
  }
  if (lower.includes("only managers") || lower.includes("permission"))
    return { key: "staff.errorPermission" };
  if (NETWORK_TEXTS.some((t) => lower.includes(t))) {
    return text.length > 20 ? { text } : { key: "staff.errorNetwork" };
  }
  const trimmed = text.trim();
  if (trimmed === ADD_STAFF_FAILED) return { key: "staff.addFailed" };
  if (trimmed !== "" && trimmed !== "undefined" && trimmed !== "null") return { text };
  return { key: "staff.errorSave" };
}

/** The dialog's panels, in order, each with its dictionary key. */
export const PERMISSION_PANELS: readonly StaffPermissionKey[] = [
  "pos",
  "kiosk",
  "customer_display",
  "tables",
  "mobile_orders",
  "kitchen_display",
  "online_orders",
  "group_orders",
  "menu_manager",
  "staff_management",
  "settings",
  "hardware",
];

export const STAFF_PERMISSION_KEYS = PERMISSION_KEYS.filter(
  (key): key is StaffPermissionKey => key !== "loyalty",
);

/** The full object of 17 flags: all off, then the member's, then the change. */
export function permissionsWith(
  current: StaffPermissions,
  change: StaffPermissions,
): Record<StaffPermissionKey, boolean> {
  const result = Object.fromEntries(STAFF_PERMISSION_KEYS.map((k) => [k, false])) as Record<
    StaffPermissionKey,
    boolean
  >;
  for (const source of [current, change]) {
    for (const key of STAFF_PERMISSION_KEYS) if (typeof source[key] === "boolean") result[key] = source[key];
  }
  return result;
}

/** The flags that are on, as the permissions list shows them ("KITCHEN DISPLAY"). */
export function grantedLabels(permissions: StaffPermissions): string[] {
  return STAFF_PERMISSION_KEYS.filter((key) => permissions[key] === true).map((key) =>
    key.replace("_", " ").toUpperCase(),
  );
}

function minutesOf(time: string): number | null {
  const match = /^(\d{1,2}):(\d{2})/.exec(time.trim());
  if (!match) return null;
  const [hours, minutes] = [Number(match[1]), Number(match[2])];
  return hours < 24 && minutes < 60 ? hours * 60 + minutes : null;
}

/** Hours from start to end, one decimal; an end before the start is on the next day. */
export function shiftHours(start: string, end: string): number {
  const from = minutesOf(start);
  const to = minutesOf(end);
  if (from === null || to === null) return 0;
  const minutes = to < from ? to + 24 * 60 - from : to - from;
  return Math.round((minutes / 60) * 10) / 10;
}

export function todayYmd(now: Date = new Date()): string {
  const pad = (n: number) => String(n).padStart(2, "0");
  return now.getFullYear() + "-" + pad(now.getMonth() + 1) + "-" + pad(now.getDate());
}

export function emptyShiftForm(date: string): ShiftFields {
  return {
    staff_id: "",
    staff_name: "",
    role: "",
    date,
    start_time: "09:00",
    end_time: "17:00",
    status: "scheduled",
    notes: "",
  };
}

/** Why a shift cannot be saved: both times as HH:MM, and not the same (a shift of no length). */
export function shiftProblem(form: ShiftFields): Message | null {
  const from = minutesOf(form.start_time ?? "");
  const to = minutesOf(form.end_time ?? "");
  if (from === null || to === null) return { key: "staff.shiftTimesRequired" };
  return from === to ? { key: "staff.shiftZeroLength" } : null;
}

/** A time as the cloud takes it ("9:00" and "09:00:00" become "09:00"); unreadable text stays. */
function hhmm(time: string | undefined): string {
  const m = minutesOf(time ?? "");
  if (m === null) return time ?? "";
  const pad = (n: number) => String(n).padStart(2, "0");
  return pad(Math.floor(m / 60)) + ":" + pad(m % 60);
}

/** What a shift form saves: an edit keeps the shift's own status, a new shift is "scheduled". */
export function savedShift(form: ShiftFields, existing: StaffShift | null): ShiftFields {
  return {
    staff_id: form.staff_id,
    staff_name: form.staff_name,
    date: form.date,
    start_time: hhmm(form.start_time),
    end_time: hhmm(form.end_time),
    status: existing ? existing.status : "scheduled",
    role: form.role,
    notes: form.notes,
    duration_hours: shiftHours(form.start_time ?? "", form.end_time ?? ""),
  };
}

/** The status "Start" or "Complete" moves a shift to, or null when neither applies. */
export function nextShiftStatus(status: string): "in_progress" | "completed" | null {
  if (status === "scheduled") return "in_progress";
  if (status === "in_progress") return "completed";
  return null;
}

const KNOWN_SHIFT_STATUSES = ["scheduled", "in_progress", "completed", "missed", "cancelled"];

/** A shift status as shown: a translated label for the known ones, else the text with its underscores as spaces. */
export function shiftStatusLabel(status: string): Message {
  if (KNOWN_SHIFT_STATUSES.includes(status)) return { key: "staff.shiftStatus." + status };
  const spaced = status.replace(/_/g, " ");
  return { text: spaced.charAt(0).toUpperCase() + spaced.slice(1) };
}

/** The text of a message in the interface language. */
export function messageText(
  t: (key: string, values?: Record<string, string | number>) => string,
  m: Message,
) {
  return "text" in m ? m.text : t(m.key, m.values);
}

/** A role's name in the interface language; a role this station does not know keeps its own text. */
export function roleLabel(t: (key: string) => string, role: string): string {
  return (STAFF_ROLES as readonly string[]).includes(role) ? t("staff.roles." + role) : role;
}
