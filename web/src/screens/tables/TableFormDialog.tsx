// Adding or editing a table: its name and seats.
import { useState } from "react";
import { useTranslation } from "../../i18n/useTranslation";
import { clampCapacity, lowestFreeTableNumber, tableService, type TableRecord } from "../../services/tables";
import { TablesModal } from "./TablesModal";

export function TableFormDialog({
  tenantId,
  table,
  tables,
  onClose,
  onSaved,
}: {
  tenantId: string;
  table: TableRecord | null;
  tables: readonly TableRecord[];
  onClose: () => void;
  onSaved: () => void;
}) {
  const { t } = useTranslation();
  const [name, setName] = useState(table?.name ?? "");
  const [capacity, setCapacity] = useState(String(table?.capacity ?? 4));
  const [busy, setBusy] = useState(false);

  const save = async () => {
    setBusy(true);
    const seats = clampCapacity(capacity);
    try {
      if (table) {
        await tableService.updateTable(tenantId, table.id, {
          table_number: table.table_number,
          name: name.trim() || null,
          capacity: seats,
          zone: table.zone,
        });
      } else {
        const n = lowestFreeTableNumber(tables);
        await tableService.createTable(tenantId, {
          table_number: n,
          name: name.trim() || "Table " + n,
          capacity: seats,
          status: "Available",
        });
      }
      onSaved();
      onClose();
    } catch {
      window.alert(t(table ? "tables.form.updateFailed" : "tables.form.addFailed"));
    } finally {
      setBusy(false);
    }
  };

  return (
    <TablesModal
      title={t(table ? "tables.form.editTitle" : "tables.form.addTitle")}
      onClose={onClose}
      footer={
        <>
          <button type="button" className="cvl-button cvl-button--ghost" onClick={onClose}>
            {t("tables.cancel")}
          </button>
          <button
            type="button"
            className="cvl-button cvl-button--primary"
            disabled={busy}
            onClick={() => void save()}
          >
            {t("tables.save")}
          </button>
        </>
      }
    >
      <p className="cvl-tables-hint">{t("tables.form.subtitle")}</p>
      <label className="cvl-field">
        {t("tables.form.name")}
        <input
          value={name}
          placeholder={t("tables.form.namePlaceholder")}
          onChange={(e) => setName(e.target.value)}
        />
      </label>
      <label className="cvl-field">
        {t("tables.capacity")}
        <input
          type="number"
          min={1}
          max={50}
          value={capacity}
          onChange={(e) => setCapacity(e.target.value)}
          onBlur={() => setCapacity(String(clampCapacity(capacity)))}
        />
        <span className="cvl-tables-hint">{t("tables.form.capacityHint")}</span>
      </label>
    </TablesModal>
  );
}
