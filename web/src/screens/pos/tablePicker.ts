// The till's table picker: tables by number, occupied ones refused, and a
// random free one on request.
import type { TableRecord } from "../../services/tables";

export type PickedTable = Pick<TableRecord, "id" | "table_number" | "status">;

export function tablesByNumber<T extends PickedTable>(tables: readonly T[]): T[] {
  return [...tables].sort((a, b) => a.table_number - b.table_number);
}

export type TableChoice = { ok: true; tableNumber: number } | { ok: false; messageKey: string };

/** Any table but an occupied one may be chosen. */
export function chooseTable(table: PickedTable): TableChoice {
  return table.status === "Occupied"
    ? { ok: false, messageKey: "pos.tables.occupiedRefused" }
    : { ok: true, tableNumber: table.table_number };
}

/** A random table whose status is "Available"; `random` is in [0, 1). */
export function randomAvailableTable(
  tables: readonly PickedTable[],
  random: () => number = Math.random,
): TableChoice {
  const free = tables.filter((t) => t.status === "Available");
  if (free.length === 0) return { ok: false, messageKey: "pos.tables.noneAvailable" };
  const at = Math.min(free.length - 1, Math.floor(random() * free.length));
  return { ok: true, tableNumber: free[at].table_number };
}
