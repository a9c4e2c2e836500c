// The till's table picker: every table with its state, occupied ones
// refused, and a die for a random free table. It reads the tables list the
// till keeps polled, so only the open picker renders on its answers.
import { useMemo } from "react";
import { useTables } from "../../services/catalogue/liveSources";
import { mapTable, type TableStatus } from "../../services/tables";
import { chooseTable, randomAvailableTable, tablesByNumber, type TableChoice } from "./tablePicker";

type T = (key: string, values?: Record<string, string | number>) => string;

const STATUS_KEY: Record<TableStatus, string> = {
  Available: "pos.tables.available",
  Occupied: "pos.tables.occupied",
  Reserved: "pos.tables.reserved",
  Cleaning: "pos.tables.cleaning",
};

export function PosTablePicker({
  t,
  tenantId,
  chosen,
  onChosen,
  onRefused,
  onClose,
}: {
  t: T;
  tenantId: string;
  chosen: number | string | null;
  onChosen: (tableNumber: number) => void;
  onRefused: (message: string) => void;
  onClose: () => void;
}) {
  const take = (choice: TableChoice) => {
    if (choice.ok) onChosen(choice.tableNumber);
    else onRefused(t(choice.messageKey));
  };
  const { tables: rawTables } = useTables(tenantId);
  const tables = useMemo(() => rawTables.map(mapTable), [rawTables]);
  const sorted = tablesByNumber(tables);
  return (
    <div className="cvl-modal-backdrop" onClick={(e) => e.target === e.currentTarget && onClose()}>
      <div
        className="cvl-modal cvl-pos-picker"
        role="dialog"
        aria-modal="true"
        aria-label={t("pos.tables.title")}
      >
        <header className="cvl-pos-picker-head">
          <div>
            <h2>{t("pos.tables.title")}</h2>
            <p>{t("pos.tables.subtitle")}</p>
          </div>
          <button
            type="button"
            className="cvl-modal-close"
            aria-label={t("pos.tables.close")}
            onClick={onClose}
          >
            ×
          </button>
        </header>
        <div className="cvl-pos-legend">
          {(["Available", "Occupied", "Reserved"] as const).map((status) => (
            <span key={status} className={"cvl-pos-legend-item cvl-pos-status--" + status.toLowerCase()}>
              {t(STATUS_KEY[status])}
            </span>
          ))}
          <button
            type="button"
            className="cvl-button cvl-pos-random"
            disabled={sorted.length === 0}
            onClick={() => take(randomAvailableTable(sorted))}
          >
            <span aria-hidden="true">🎲</span> {t("pos.tables.random")}
          </button>
        </div>
        {sorted.length === 0 ? (
          <p className="cvl-pos-picker-empty">{t("pos.tables.noneConfigured")}</p>
        ) : (
          <div className="cvl-pos-table-grid">
            {sorted.map((table) => (
              <button
                key={table.id || table.table_number}
                type="button"
                className={"cvl-pos-table cvl-pos-status--" + table.status.toLowerCase()}
                aria-pressed={String(chosen) === String(table.table_number)}
                aria-disabled={table.status === "Occupied"}
                onClick={() => take(chooseTable(table))}
              >
                <strong>{table.table_number}</strong>
                <span>{t(STATUS_KEY[table.status])}</span>
              </button>
            ))}
          </div>
        )}
      </div>
    </div>
  );
}
