// Floor rules and the two services, on London time.
process.env.TZ = "Europe/London";
import { afterEach, describe, expect, it } from "vitest";
import { setTransportForTests, tokenManager } from "../../clients/cloud/backendRequest";
import type { TransportRequest } from "../../clients/cloud/transport";
import { mapReservation, mapTable, reservationWriteBody } from "./records";
import {
  activeOrdersOf,
  displayedTableState,
  formatOccupiedTime,
  isActiveOrderOf,
  lowestFreeTableNumber,
  nextReservationOf,
  reservationPhase,
  reservationStart,
  roundToHalfHour,
} from "./rules";
import { reservationService } from "./reservationService";
import { tableService } from "./tableService";

const at = (text: string) => new Date(text);

describe("reservation phases", () => {
  const dinner = mapReservation({
    id: "r1",
    tableNumber: 3,
    reservationDate: "2026-12-16",
    reservationTime: "19:00",
  });

  it.each([
    ["2026-12-16T17:59:59", "upcoming"],
    ["2026-12-16T18:00:00", "locked"],
    ["2026-12-16T20:59:59", "locked"],
    ["2026-12-16T21:00:00", "past"],
  ])("a 19:00 reservation at %s is %s", (now, phase) => {
    expect(reservationPhase(dinner, at(now))).toBe(phase);
  });

  it.each([
    [{ reservation_date: "2026-12-16", reservation_time: "" }, "2026-12-16T12:00:00"],
    [{ reservation_date: "2026-12-16T00:00:00Z", reservation_time: "19:30:15.000" }, "2026-12-16T19:30:15"],
    [{ reservation_date: "2026-07-01", reservation_time: "19:00" }, "2026-07-01T19:00:00"],
  ])("start of %o is local %s", (fields, local) => {
    expect(reservationStart(fields)?.getTime()).toBe(at(local).getTime());
  });

  it.each([
    { reservation_date: "", reservation_time: "19:00" },
    { reservation_date: "2026-02-30", reservation_time: "19:00" },
    { reservation_date: "16/12/2026", reservation_time: "19:00" },
  ])("no start for %o", (fields) => {
    expect(reservationStart(fields)).toBeNull();
    expect(reservationPhase(mapReservation(fields), at("2026-12-16T19:00:00"))).toBe("none");
  });

  it.each(["Cancelled", "CheckedIn", "completed", "NoShow"])("a %s reservation is past", (status) => {
    expect(reservationPhase({ ...dinner, status }, at("2026-12-16T18:30:00"))).toBe("past");
  });

  it("the next reservation is the table's earliest one still to come", () => {
    const list = [
      mapReservation({ id: "late", tableNumber: 3, reservationDate: "2026-12-16", reservationTime: "21:00" }),
      mapReservation({ id: "gone", tableNumber: 3, reservationDate: "2026-12-16", reservationTime: "12:00" }),
      mapReservation({
        id: "off",
        table_number: 3,
        reservation_date: "2026-12-16",
        reservation_time: "18:00",
        status: "Cancelled",
      }),
      mapReservation({
        id: "other",
        tableNumber: 4,
        reservationDate: "2026-12-16",
        reservationTime: "18:00",
      }),
      dinner,
    ];
    expect(nextReservationOf(list, 3, at("2026-12-16T17:00:00"))).toMatchObject({
      reservation: { id: "r1" },
      phase: "upcoming",
    });
    expect(nextReservationOf(list, 3, at("2026-12-16T21:30:00"))).toMatchObject({
      reservation: { id: "late" },
      phase: "locked",
    });
    expect(nextReservationOf(list, 3, at("2026-12-16T23:00:00"))).toBeNull();
  });
});

describe("displayed table state", () => {
  it.each([
    ["Cleaning", 2, "locked", "Cleaning"],
    ["Available", 2, "locked", "Reserved"],
    ["Available", 2, "upcoming", "Occupied"],
    ["Occupied", 0, null, "Occupied"],
    ["Reserved", 0, null, "Reserved"],
    ["Available", 0, "upcoming", "Available"],
  ] as const)("status %s, %i orders, reservation %s: %s", (status, orders, phase, shown) => {
    expect(displayedTableState({ status }, orders, phase ? { phase } : null)).toBe(shown);
  });
});

describe("active orders", () => {
  it.each([
    [{ table_number: 4, status: "Pending" }, true],
    [{ table_number: "4", status: "served" }, true],
    [{ table_number: 4, status: "ready", payment_received: true }, false],
    [{ table_number: 4, status: "preparing", payment_completed_at: "2026-12-16T12:00:00Z" }, false],
    [{ table_number: 4, status: "cancelled" }, false],
    [{ table_number: 4, status: "completed" }, false],
    [{ table_number: 5, status: "pending" }, false],
    [{ status: "pending" }, false],
  ])("%o is active on table 4: %s", (order, active) => {
    expect(isActiveOrderOf(order, 4)).toBe(active);
  });

  it("lists the newest first", () => {
    const orders = [
      { id: "a", table_number: 4, status: "pending", created_at: "2026-12-16T12:00:00Z" },
      { id: "b", table_number: 4, status: "served", created_at: "2026-12-16T13:00:00Z" },
    ];
    expect(activeOrdersOf(orders, 4).map((o) => o.id)).toEqual(["b", "a"]);
  });
});

describe("small floor rules", () => {
  it.each([
    ["2026-12-16T19:14:59", "2026-12-16T19:00:00"],
    ["2026-12-16T19:15:00", "2026-12-16T19:30:00"],
    ["2026-12-16T23:50:00", "2026-12-17T00:00:00"],
    ["2026-12-16T00:10:40", "2026-12-16T00:00:00"],
  ])("%s rounds to the half hour %s", (from, to) => {
    expect(roundToHalfHour(at(from)).getTime()).toBe(at(to).getTime());
  });

  it.each([
    [40, "40s"],
    [300, "5m"],
    [3900, "1h 5m"],
  ])("%is at a table shows %s", (seconds, text) => {
    expect(formatOccupiedTime(new Date(0), new Date(seconds * 1000))).toBe(text);
  });

  it("a new table takes the lowest free number", () => {
    expect(lowestFreeTableNumber([1, 2, 4].map((n) => ({ table_number: n })))).toBe(3);
    expect(lowestFreeTableNumber([])).toBe(1);
  });
});

describe("records", () => {
  it("reads either key form and fills the defaults", () => {
    expect(mapTable({ id: "t", tableNumber: 7, status: "occupied", currentOrderId: "o1" })).toMatchObject({
      table_number: 7,
      name: null,
      capacity: 4,
      status: "Occupied",
      current_order_id: "o1",
    });
    expect(mapReservation({ id: "r", party_size: 5, deposit_paid: true, lockNotified: true })).toMatchObject({
      party_size: 5,
      guests: 5,
      status: "Pending",
      source: "desktop",
      deposit_paid: true,
      lock_notified: true,
      customer_name: "",
    });
  });

  it("writes a reservation in camelCase", () => {
    expect(
      reservationWriteBody({
        customer_name: "Ava",
        date: "2026-12-17",
        time: "00:00:00",
        guests: "3",
        table_number: "2",
      }),
    ).toEqual({
      customerName: "Ava",
      customerPhone: null,
      customerEmail: null,
      reservationDate: "2026-12-17",
      reservationTime: "00:00:00",
      partySize: 3,
      tableNumber: 2,
      notes: null,
      status: null,
      source: null,
      depositAmount: null,
      depositPaid: null,
    });
  });
});

describe("services", () => {
  let sent: TransportRequest[] = [];
  afterEach(() => setTransportForTests(null));

  function cloud(answer: unknown) {
    sent = [];
    tokenManager.setToken("token-1");
    setTransportForTests(async (request) => {
      sent.push(request);
      return { status: 200, statusText: "OK", text: answer === undefined ? "" : JSON.stringify(answer) };
    });
  }

  it("puts the tenant in every path and sends the written forms", async () => {
    cloud({ id: "t9", tableNumber: 9 });
    await tableService.createTable("ten 1", { table_number: 9, name: "Table 9", seats: 6 });
    await tableService.updateStatus("ten 1", "t9", "Occupied", { occupied_since: "2026-12-16T12:00:00Z" });
    await reservationService.updateReservation("ten 1", "r/1", { status: "Cancelled" });
    await tableService.deleteTable("ten 1", "t9");
    expect(sent.map((r) => r.method + " " + r.url.replace(/^.*\/api/, ""))).toEqual([
      "POST /tables?tenantId=ten%201",
      "PATCH /tables/t9/status?tenantId=ten%201",
      "PATCH /reservations/r%2F1?tenantId=ten%201",
      "DELETE /tables/t9?tenantId=ten%201",
    ]);
    expect(sent.map((r) => r.body)).toEqual([
      { tableNumber: 9, name: "Table 9", capacity: 6, status: "Available", zone: null },
      { status: "Occupied", currentOrderId: null, occupiedSince: "2026-12-16T12:00:00Z" },
      { status: "Cancelled" },
      undefined,
    ]);
  });

  it("answers null for a status change or update without a record", async () => {
    cloud(undefined);
    expect(await tableService.updateStatus("t", "x", "Available")).toBeNull();
    expect(await reservationService.updateReservation("t", "x", { notes: "window" })).toBeNull();
  });
});
