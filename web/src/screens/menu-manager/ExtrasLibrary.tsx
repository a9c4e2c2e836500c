// The saved extras: inventory items offered as paid extras, grouped by
// category, which products copy into their till questions.
import { useState } from "react";
import {
  extrasGroupNames,
  extrasInGroup,
  OTHER_GROUP,
  saveHiddenGroups,
  type Extra,
} from "../../services/catalogue/extrasGroups";
import { useTranslation } from "../../i18n/useTranslation";
import { formatMoney } from "../../lib/round2";
import type { JsonObject } from "../../lib/jsonValues";
import { useInventoryMutations, type InventoryItem } from "./inventory/inventoryApi";
import { PRICE } from "../../lib/inputRules";
import { AmountField } from "../../ui/AmountField";
import {
  addGroup,
  deleteGroup,
  extraFromForm,
  extraWrite,
  type ExtraForm,
  type LibraryGroups,
} from "./extrasLibraryRules";

const emptyForm = (group: string): ExtraForm => ({
  name: "",
  group,
  price: "",
  stock: "",
  isRemovable: false,
});
const errorText = (e: unknown) => (e instanceof Error ? e.message : String(e));

export function ExtrasLibrary({
  tenantId,
  extras,
  inventory = [],
  groups,
  onGroups,
  reload,
}: {
  tenantId: string;
  extras: Extra[];
  /** The stock items the extras are, so a write keeps what the library does not edit. */
  inventory?: readonly InventoryItem[];
  groups: LibraryGroups;
  onGroups: (next: LibraryGroups) => void;
  reload: () => Promise<void>;
}) {
  const { t } = useTranslation();
  const { createInventoryItem, updateInventoryItem, deleteInventoryItem } = useInventoryMutations(tenantId);
  const names = extrasGroupNames(extras, groups.added, groups.hidden);
  // Open on the first category that holds extras, so the library never opens looking empty.
  const [selected, setSelected] = useState<string>(
    () => names.find((n) => extrasInGroup(extras, n, groups.hidden).length > 0) ?? names[0] ?? OTHER_GROUP,
  );
  const [newGroup, setNewGroup] = useState("");
  const [form, setForm] = useState<ExtraForm>(emptyForm(selected));
  const [editingId, setEditingId] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const group = names.includes(selected) ? selected : OTHER_GROUP;
  const storedItem = (id: string) => inventory.find((i) => i.id === id) as unknown as JsonObject | undefined;
  const shown = extrasInGroup(extras, group, groups.hidden);

  const changeGroups = (next: LibraryGroups) => {
    saveHiddenGroups(tenantId, next.hidden);
    onGroups(next);
  };
  const run = async (work: () => Promise<void>) => {
    setError(null);
    try {
      await work();
    } catch (e) {
      setError(errorText(e));
    } finally {
      await reload();
    }
  };
  const select = (name: string) => {
    setSelected(name);
    if (!editingId) setForm(emptyForm(name));
  };
  const add = () => {
    const name = newGroup.trim();
    if (name === "") return;
    changeGroups(addGroup(groups, name));
    setNewGroup("");
    select(name);
  };
  const removeGroup = () => {
    if (group.toLowerCase() === OTHER_GROUP.toLowerCase()) {
      window.alert(t("menuManager.otherCannotBeDeleted"));
      return;
    }
    const question =
      shown.length > 0
        ? t("menuManager.confirmDeleteGroup", { name: group, n: shown.length })
        : t("menuManager.confirmDeleteEmptyGroup", { name: group });
    if (!window.confirm(question)) return;
    void run(async () => {
      changeGroups(await deleteGroup(groups, group, extras, updateInventoryItem, storedItem));
      select(OTHER_GROUP);
    });
  };
  const saveExtra = () => {
    const editedExtra = editingId ? extras.find((e) => e.id === editingId) : undefined;
    const extra = extraFromForm(form, editingId ?? "", extras, editedExtra?.unit ?? "each");
    if ("key" in extra) {
      setError(t(extra.key, extra.values));
      return;
    }
    void run(async () => {
      if (editingId) await updateInventoryItem(editingId, extraWrite(extra, storedItem(editingId)));
      else await createInventoryItem(extraWrite(extra));
      setEditingId(null);
      setForm(emptyForm(group));
    });
  };
  const removeExtra = (extra: Extra) => {
    if (!window.confirm(t("menuManager.confirmDeleteExtra", { name: extra.name }))) return;
    void run(async () => {
      await deleteInventoryItem(extra.id);
    });
  };

  return (
    <div className="cvl-bo-extras">
      <div className="cvl-bo-section">
        <div className="cvl-bo-toolbar">
          {names.map((name) => (
            <button
              key={name}
              type="button"
              className="cvl-bo-tab"
              aria-selected={name === group}
              onClick={() => select(name)}
            >
              {name} ({extrasInGroup(extras, name, groups.hidden).length})
            </button>
          ))}
        </div>
        <div className="cvl-bo-toolbar">
          <input
            aria-label={t("menuManager.newExtrasCategory")}
            placeholder={t("menuManager.newExtrasCategory")}
            value={newGroup}
            onChange={(e) => setNewGroup(e.target.value)}
          />
          <button type="button" className="cvl-bo-button" onClick={add}>
            {t("menuManager.add")}
          </button>
          <span className="cvl-bo-grow" />
          <button type="button" className="cvl-bo-button cvl-bo-danger" onClick={removeGroup}>
            {t("menuManager.deleteCategory", { name: group })}
          </button>
        </div>
      </div>
      <div className="cvl-bo-section">
        <h3>{editingId ? t("menuManager.editExtra") : t("menuManager.newExtra")}</h3>
        <div className="cvl-bo-toolbar">
          <input
            aria-label={t("menuManager.name")}
            placeholder={t("menuManager.name")}
            value={form.name}
            onChange={(e) => setForm({ ...form, name: e.target.value })}
          />
          <select
            aria-label={t("menuManager.category")}
            value={form.group}
            onChange={(e) => setForm({ ...form, group: e.target.value })}
          >
            {[...new Set([form.group, ...names])].map((n) => (
              <option key={n}>{n}</option>
            ))}
          </select>
          <AmountField
            rule={PRICE}
            aria-label={t("menuManager.price")}
            placeholder={t("menuManager.price")}
            value={form.price}
            onChange={(price) => setForm({ ...form, price })}
          />
          <AmountField
            rule={{ negative: true }}
            aria-label={t("menuManager.stock")}
            placeholder={t("menuManager.stock")}
            value={form.stock}
            onChange={(stock) => setForm({ ...form, stock })}
          />
          <label className="cvl-bo-check">
            <input
              type="checkbox"
              checked={form.isRemovable}
              onChange={(e) => setForm({ ...form, isRemovable: e.target.checked })}
            />
            {t("menuManager.removable")}
          </label>
          <button type="button" className="cvl-bo-button cvl-bo-primary" onClick={saveExtra}>
            {editingId ? t("menuManager.update") : t("menuManager.add")}
          </button>
          {editingId && (
            <button
              type="button"
              className="cvl-bo-button"
              onClick={() => {
                setEditingId(null);
                setForm(emptyForm(group));
              }}
            >
              {t("menuManager.cancelEdit")}
            </button>
          )}
        </div>
        {error && (
          <p className="cvl-bo-error" role="alert">
            {error}
          </p>
        )}
      </div>
      <table className="cvl-bo-table">
        <tbody>
          {shown.map((extra) => (
            <tr key={extra.id}>
              <td className="cvl-bo-clip" title={extra.name}>
                <strong>{extra.name}</strong>
              </td>
              <td>{formatMoney(extra.price)}</td>
              <td className="cvl-bo-muted">
                {extra.stock === null ? "—" : extra.stock + " " + extra.unit}
                {extra.isRemovable ? " · " + t("menuManager.removable") : ""}
              </td>
              <td>
                <div className="cvl-bo-row">
                  <button
                    type="button"
                    className="cvl-bo-button cvl-bo-small"
                    onClick={() => {
                      setEditingId(extra.id);
                      setForm({
                        name: extra.name,
                        group: extra.group,
                        price: String(extra.price),
                        stock: extra.stock === null ? "" : String(extra.stock),
                        isRemovable: extra.isRemovable,
                      });
                    }}
                  >
                    {t("menuManager.edit")}
                  </button>
                  <button
                    type="button"
                    className="cvl-bo-button cvl-bo-small cvl-bo-danger"
                    onClick={() => removeExtra(extra)}
                  >
                    {t("menuManager.delete")}
                  </button>
                </div>
              </td>
            </tr>
          ))}
        </tbody>
      </table>
      {shown.length === 0 && <p className="cvl-bo-muted">{t("menuManager.noExtras")}</p>}
    </div>
  );
}
