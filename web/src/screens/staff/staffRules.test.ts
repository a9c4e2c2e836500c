// @vitest-environment node
import { describe, expect, it } from "vitest";
import { mapStaffMember, mapStaffShift } from "../../services/staff/staffApi";
import {
  editRequest,
  emptyShiftForm,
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
  shiftProblem,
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

describe("shift form checks", () => {
  it.each<[string, string, string | null]>([
    ["", "17:00", "staff.shiftTimesRequired"],
    ["09:00", "", "staff.shiftTimesRequired"],
    ["9 am", "17:00", "staff.shiftTimesRequired"],
    ["24:00", "08:00", "staff.shiftTimesRequired"],
    ["10:00", "10:00", "staff.shiftZeroLength"],
    ["10:00", "10:00:00", "staff.shiftZeroLength"],
    ["09:00", "17:30", null],
    ["22:00", "06:00", null],
  ])("%j to %j", (start, end, key) => {
    const form = { ...emptyShiftForm("2026-12-17"), start_time: start, end_time: end };
    expect(shiftProblem(form)).toEqual(key === null ? null : { key });
  });

  it("sends the times as HH:MM", () => {
    const form = { ...emptyShiftForm("2026-12-17"), start_time: "9:00", end_time: "17:30:00" };
    expect(savedShift(form, null)).toMatchObject({ start_time: "09:00", end_time: "17:30" });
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
    // What the cloud would refuse with its own technical text is caught here.
    ["an e-mail without @", { email: "ivy.x.test" }, "t", "staff.emailInvalid"],
    ["an e-mail with a blank", { email: "ivy @x.test" }, "t", "staff.emailInvalid"],
    ["an e-mail without a domain", { email: "ivy@" }, "t", "staff.emailInvalid"],
    ["a negative rate", { salary: "-5" }, "t", "staff.salaryNegative"],
    ["a rate in words", { salary: "ten" }, "t", "staff.salaryInvalid"],
    ["a grouped rate", { salary: "1.234,50" }, "t", "staff.salaryInvalid"],
    ["a rate with three decimals", { salary: "1.234" }, "t", "validation.amountDecimals"],
    ["a rate of Infinity", { salary: "Infinity" }, "t", "staff.salaryInvalid"],
    ["complete", {}, "t", null],
    ["a rate of 0", { salary: "0" }, "t", null],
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

  it.each<[string, Partial<typeof filled>, string | null]>([
    ["an emptied e-mail (not sent, the stored one stays)", { email: "  " }, null],
    ["a malformed e-mail", { email: "ivy@@x" }, "staff.emailInvalid"],
    ["a negative rate", { salary: " -0.5 " }, "staff.salaryNegative"],
    ["a rate of 12.5", { salary: "12.5" }, null],
  ])("an edit with %s", (_, change, key) => {
    const ivy = mapStaffMember({ id: "i", name: "Ivy", email: "ivy@x.test", role: "Waiter" });
    const result = editRequest({ ...formOf(ivy), ...change }, ivy);
    if (key) expect(result).toEqual({ error: { key } });
    else expect(result).toEqual({ changes: expect.objectContaining({ name: "Ivy" }) });
  });

  it.each(["11.50", "11,50", " 11,5 "])("a new member at %j an hour sends the rate as 11.5", (salary) => {
    expect(newStaffRequest({ ...filled, salary }, "t")).toEqual({
      member: expect.objectContaining({ salary: 11.5 }),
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
