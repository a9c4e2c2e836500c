// @vitest-environment node
import { describe, expect, it } from "vitest";
import { mapStaffMember, mapStaffShift } from "../../services/staff/staffApi";
import {
  editRequest,
  emptyStaffForm,
  filterStaff,
  formOf,
  grantedLabels,
  headerFigures,
  initials,
  newStaffRequest,
  permissionsWith,
  saveErrorMessage,
  savedShift,
  shiftHours,
  shiftStatusLabel,
  withRole,
  type Message,
} from "./staffRules";

const ana = mapStaffMember({
  id: "a",
  name: "Ana de la Cruz",
  email: "ana@demo.test",
  role: "Waiter",
  rating: 4.5,
});
const bo = mapStaffMember({
  id: "b",
  name: "Bo",
  email: "BO@x.test",
  role: "Chef",
  isActive: false,
  rating: 3,
});

describe("save error message", () => {
  it.each<[string, unknown, Message]>([
    [
      "conflict",
      new Error("HTTP 409 Conflict"),
      { key: "staff.errorExists", values: { email: "ana@demo.test" } },
    ],
    [
      "already exists",
      new Error("A staff member with this email already exists"),
      { key: "staff.errorExists", values: { email: "ana@demo.test" } },
    ],
    ["permission", new Error("Only managers can manage staff"), { key: "staff.errorPermission" }],
    ["a short network text", new Error("Failed to fetch"), { key: "staff.errorNetwork" }],
    [
      "a long network text is shown as it is",
      new Error("Network error — could not reach http://127.0.0.1:5000/api/staff."),
      { text: "Network error — could not reach http://127.0.0.1:5000/api/staff." },
    ],
    ["another text as it is", new Error("salary must be a number"), { text: "salary must be a number" }],
    ["undefined", new Error("undefined"), { key: "staff.errorSave" }],
    ["nothing", null, { key: "staff.errorSave" }],
  ])("%s", (_, error, expected) => {
    expect(saveErrorMessage(error, "ana@demo.test")).toEqual(expected);
  });
});

describe("shift hours", () => {
  it.each([
    ["09:00", "17:30", 8.5],
    ["18:00", "02:00", 8],
    ["22:15", "06:05", 7.8],
    ["09:00", "09:00", 0],
    ["", "17:00", 0],
  ])("%s to %s is %d h", (start, end, hours) => {
    expect(shiftHours(start, end)).toBe(hours);
  });
});

describe("shift status labels", () => {
  it.each<[string, Message]>([
    ["scheduled", { key: "staff.shiftStatus.scheduled" }],
    ["completed", { key: "staff.shiftStatus.completed" }],
    ["in_progress", { key: "staff.shiftStatus.in_progress" }],
    ["cancelled", { key: "staff.shiftStatus.cancelled" }],
    ["missed", { key: "staff.shiftStatus.missed" }],
    ["late_start_approved", { text: "Late start approved" }],
  ])("%s", (status, expected) => {
    expect(shiftStatusLabel(status)).toEqual(expected);
  });

  it("an edited shift keeps its status; a new one is scheduled", () => {
    const running = mapStaffShift({ id: "s", status: "in_progress", startTime: "18:00", endTime: "02:00" });
    expect(savedShift({ ...running, end_time: "03:00" }, running)).toMatchObject({
      status: "in_progress",
      duration_hours: 9,
    });
    expect(savedShift({ ...running }, null).status).toBe("scheduled");
  });
});

describe("staff list and figures", () => {
  it("counts active staff, today's scheduled shifts and the average rating", () => {
    const shifts = ["scheduled", "in_progress", "scheduled"].map((status, i) =>
      mapStaffShift({ id: String(i), status }),
    );
    expect(headerFigures([ana, bo], shifts)).toEqual({ active: 1, scheduledToday: 2, averageRating: "3.8" });
    expect(headerFigures([], []).averageRating).toBe("0.0");
  });

  it.each([
    [{ search: "bo@X", role: "All", status: "All" }, ["b"]],
    [{ search: "cruz", role: "Waiter", status: "active" }, ["a"]],
    [{ search: "", role: "All", status: "inactive" }, ["b"]],
    [{ search: "", role: "Kiosk", status: "All" }, []],
  ])("filters %o", (filter, ids) => {
    expect(filterStaff([ana, bo], filter).map((s) => s.id)).toEqual(ids);
  });

  it("shows initials and the granted flags", () => {
    expect(initials(" Ana  de la Cruz")).toBe("ADLC");
    expect(grantedLabels({ kitchen_display: true, pos: true, tables: false })).toEqual([
      "POS",
      "KITCHEN DISPLAY",
    ]);
  });
});

describe("adding and editing", () => {
  const filled = {
    ...emptyStaffForm(),
    name: " Ivy ",
    email: " ivy@x.test ",
    password: "secret",
    phone: "0700",
  };
  it.each<[string, Partial<typeof filled>, string, string | null]>([
    ["no tenant", {}, "", "staff.tenantRequired"],
    ["no name", { name: "  " }, "t", "staff.missingFields"],
    ["no password", { password: "" }, "t", "staff.missingFields"],
    ["a short password", { password: "12345" }, "t", "staff.passwordShort"],
    ["a 2,000-character name", { name: "n".repeat(2000) }, "t", "validation.nameTooLong"],
    ["complete", {}, "t", null],
    ["a 120-character name", { name: "n".repeat(120) }, "t", null],
  ])("%s", (_, change, tenant, key) => {
    const result = newStaffRequest({ ...filled, ...change }, tenant);
    if (key) expect(result).toEqual({ error: expect.objectContaining({ key }) });
    else
      expect(result).toEqual({
        member: expect.objectContaining({
          name: (change.name ?? filled.name).trim(),
          email: "ivy@x.test",
          role: "Waiter",
          salary: 0,
        }),
      });
  });

  it("a changed role drops the permissions; a short new password stops the edit", () => {
    const waiter = mapStaffMember({ id: "w", name: "W", role: "Waiter", permissions: { tables: true } });
    const form = withRole(formOf(waiter), "Cashier");
    expect(form.permissions).toEqual({});
    const request = editRequest({ ...form, salary: "12.5" }, waiter);
    expect(request).toEqual({ changes: expect.objectContaining({ role: "Cashier", salary: 12.5 }) });
    expect("changes" in request && "permissions" in request.changes).toBe(false);
    expect(editRequest({ ...formOf(waiter), password: "abc" }, waiter)).toEqual({
      error: { key: "staff.passwordShort" },
    });
    expect(editRequest({ ...formOf(waiter), name: "n".repeat(121) }, waiter)).toEqual({
      error: { key: "validation.nameTooLong", values: { max: 120 } },
    });
  });

  it("builds the full 17-flag object from all off, the member's flags and the change", () => {
    const flags = permissionsWith({ pos: true, tables: true }, { tables: false, hardware: true });
    expect(Object.keys(flags)).toHaveLength(17);
    expect(
      Object.entries(flags)
        .filter(([, on]) => on)
        .map(([key]) => key),
    ).toEqual(["pos", "hardware"]);
  });
});
