// @vitest-environment node
import { describe, expect, it } from "vitest";
import type { TableStatus } from "../../services/tables";
import { chooseTable, randomAvailableTable, tablesByNumber } from "./tablePicker";

const table = (table_number: number, status: TableStatus) => ({
  id: "t" + table_number,
  table_number,
  status,
});

describe("the till's table picker", () => {
  it("lists tables by number", () => {
    const sorted = tablesByNumber([table(10, "Available"), table(2, "Occupied"), table(7, "Reserved")]);
    expect(sorted.map((t) => t.table_number)).toEqual([2, 7, 10]);
  });

  it.each([
    ["Available", { ok: true, tableNumber: 4 }],
    ["Reserved", { ok: true, tableNumber: 4 }],
    ["Occupied", { ok: false, messageKey: "pos.tables.occupiedRefused" }],
  ] as const)("choosing a %s table", (status, expected) => {
    expect(chooseTable(table(4, status))).toEqual(expected);
  });

  it("picks a random table only among the available ones", () => {
    const tables = [table(1, "Occupied"), table(2, "Available"), table(3, "Reserved"), table(4, "Available")];
    expect(randomAvailableTable(tables, () => 0)).toEqual({ ok: true, tableNumber: 2 });
    expect(randomAvailableTable(tables, () => 0.999)).toEqual({ ok: true, tableNumber: 4 });
    expect(randomAvailableTable([table(1, "Occupied"), table(3, "Cleaning")])).toEqual({
      ok: false,
      messageKey: "pos.tables.noneAvailable",
    });
  });
});
