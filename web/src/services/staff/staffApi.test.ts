// @vitest-environment node
import { afterEach, describe, expect, it } from "vitest";
import { setTransportForTests } from "../../clients/cloud/backendRequest";
import type { TransportResponse } from "../../clients/cloud/transport";
import {
  mapStaffMember,
  mapStaffShift,
  shiftBody,
  staffApi,
  updateStaffBody,
  type StaffChanges,
} from "./staffApi";

afterEach(() => setTransportForTests(null));

describe("staff records", () => {
  it.each<[string, Record<string, unknown>, Partial<ReturnType<typeof mapStaffMember>>]>([
    ["isActive false without a status is inactive", { id: "a", isActive: false }, { status: "inactive" }],
    ["a status beats isActive", { id: "a", isActive: false, status: "on-break" }, { status: "on-break" }],
    [
      "defaults",
      { id: "a" },
      { name: "", role: "Waiter", status: "active", salary: 0, rating: 4, hireDate: null, tenant_id: null },
    ],
    [
      "snake_case fields",
      { id: "a", full_name: "Ana Cruz", tenant_id: "t1", emergency_contact: "Bo", hire_date: "2024-01-02" },
      { name: "Ana Cruz", tenant_id: "t1", emergencyContact: "Bo", hireDate: "2024-01-02" },
    ],
    ["a rating beyond 5 is held at 5", { id: "a", rating: 9, salary: "12.5" }, { rating: 5, salary: 12.5 }],
  ])("%s", (_, cloud, expected) => {
    expect(mapStaffMember(cloud)).toMatchObject(expected);
  });

  it("counts a flag only for a literal true under its snake_case or camelCase name", () => {
    const { permissions } = mapStaffMember({
      id: "a",
      permissions: {
        kitchenDisplay: true,
        KitchenDisplay: true,
        OnlineOrders: true,
        pos: "true",
        tables: true,
      },
    });
    expect(Object.keys(permissions)).toHaveLength(17);
    expect(Object.entries(permissions).filter(([, on]) => on)).toEqual([
      ["tables", true],
      ["kitchen_display", true],
    ]);
  });

  it("reads a shift from either spelling, scheduled by default", () => {
    expect(
      mapStaffShift({
        id: "s",
        staff_id: "st",
        staffRole: "Chef",
        shift_date: "2026-01-02",
        startTime: "09:00",
      }),
    ).toMatchObject({
      staff_id: "st",
      role: "Chef",
      date: "2026-01-02",
      start_time: "09:00",
      status: "scheduled",
    });
  });
});

describe("update body", () => {
  it.each<[string, StaffChanges, string | undefined, Record<string, unknown>]>([
    [
      "Waiter to Cashier sends the role without permissions",
      { role: "Cashier", permissions: { pos: true } },
      "Waiter",
      { role: "Cashier" },
    ],
    [
      "the same role keeps the permissions",
      { role: "Waiter", permissions: { pos: true } },
      "Waiter",
      { role: "Waiter", permissions: { pos: true } },
    ],
    ["an empty permissions object is not sent", { permissions: {} }, "Waiter", {}],
    [
      "trimmed name twice, lower-case e-mail, isActive from the status",
      { name: "  Ana Cruz ", email: " Ana@Demo.TEST ", status: "inactive" },
      undefined,
      { name: "Ana Cruz", fullName: "Ana Cruz", email: "ana@demo.test", status: "inactive", isActive: false },
    ],
    ["on-break carries no isActive", { status: "on-break" }, undefined, { status: "on-break" }],
    ["empty name, role and e-mail are left out", { name: " ", role: "", email: "" }, "Waiter", {}],
    ["a short password is left out", { password: " 12345 " }, undefined, {}],
    ["a long enough password is trimmed", { password: " 123456 " }, undefined, { password: "123456" }],
    ["a salary that is no number is left out", { salary: Number.NaN, phone: "" }, undefined, { phone: "" }],
  ])("%s", (_, changes, currentRole, expected) => {
    expect(updateStaffBody(changes, currentRole)).toEqual(expected);
  });

  it("sends a shift's given status on an update, and scheduled only on a create", () => {
    expect(shiftBody({ start_time: "10:00" }, false)).toEqual({ startTime: "10:00" });
    expect(shiftBody({ staff_id: "st" }, true)).toEqual({ staffId: "st", status: "scheduled" });
    expect(shiftBody({ status: "in_progress" }, false)).toEqual({ status: "in_progress" });
  });
});

describe("updateStaff's ways of sending", () => {
  const answer = (status: number, text = ""): Partial<TransportResponse> => ({ status, text });
  it.each<[string, Partial<TransportResponse>[], string[], string | null]>([
    ["PUT answers", [answer(200, '{"id":"a","name":"Ana"}')], ["PUT"], null],
    [
      "405 to PUT and PATCH goes on to POST .../update",
      [answer(405), answer(405), answer(200, '{"staff":{"id":"a","name":"Ana"}}')],
      ["PUT", "PATCH", "POST /update"],
      null,
    ],
    [
      "a 'method not allowed' text counts like a 405",
      [answer(400, '{"error":"Method Not Allowed here"}'), answer(200, '{"id":"a"}')],
      ["PUT", "PATCH"],
      null,
    ],
    [
      "a 404 of the last way ends with it",
      [answer(405), answer(405), answer(404, '{"error":"Staff member not found"}')],
      ["PUT", "PATCH", "POST /update"],
      "Staff member not found",
    ],
    [
      "any other failure ends at once",
      [answer(404, '{"error":"Staff member not found"}')],
      ["PUT"],
      "Staff member not found",
    ],
  ])("%s", async (_, answers, ways, failure) => {
    const seen: string[] = [];
    setTransportForTests(async (request) => {
      const path = new URL(request.url).pathname;
      seen.push(request.method + (path.endsWith("/update") ? " /update" : ""));
      expect(new URL(request.url).search).toBe("?tenantId=t%201");
      return { status: 200, statusText: "", text: "", ...answers.shift() };
    });
    const result = staffApi.updateStaff("t 1", "a", { name: "Ana" });
    if (failure) await expect(result).rejects.toThrow(failure);
    else await expect(result).resolves.toMatchObject({ id: "a" });
    expect(seen).toEqual(ways);
  });
});
