// The stock view: items with their figures and filters, stock movements, the
// (not yet offered) purchase orders and recipe usage. Shown as the menu
// manager's Stock tab.
import { useCallback, useEffect, useMemo, useState } from "react";
import { useProducts } from "../../../services/catalogue/liveSources";
import type { JsonObject } from "../../../lib/jsonValues";
import { useTranslation } from "../../../i18n/useTranslation";
import { formatMoney } from "../../../lib/round2";
import { useTenant } from "../../../services/tenant/tenantContext";
import { saveCsvFile } from "../../../services/files/csv";
import { useDebouncedValue } from "../../../lib/useDebouncedValue";
import "../../../ui/styles/backOffice.css";
import {
  CUSTOMIZATION_CATEGORIES,
  ITEM_CATEGORIES,
  ITEM_UNITS,
  inventoryApi,
  useInventoryItems,
  useInventoryMutations,
  type InventoryItem,
  type InventoryMovement,
} from "./inventoryApi";
import {
  ALL_FILTER,
  csvFileName,
  filterItems,
  inventoryCsv,
  isLow,
  latestMovements,
  missingItemField,
  movementReady,
  itemProblem,
  savedItem,
  stockFigures,
  usageRows,
  type MovementForm,
} from "./inventoryRules";
import { BackOfficeTabs } from "../../../ui/BackOfficeTabs";
import { AmountField } from "../../../ui/AmountField";
import { amountOr } from "../../../lib/inputRules";

type Tab = "inventory" | "movements" | "orders" | "analytics";
const TABS: Tab[] = ["inventory", "movements", "orders", "analytics"];
const STATUSES = ["in_stock", "low_stock", "out_of_stock"];

const errorText = (e: unknown, fallback: string) => (e instanceof Error && e.message ? e.message : fallback);
const money = formatMoney;
// Day first is read differently by staff from different places; the ISO date is not.
const date = (iso: string | null) => (iso ? iso.slice(0, 10) : "—");

function emptyItemForm(): JsonObject {
  return {
    name: "",
    category: ITEM_CATEGORIES[0],
    quantity: 0,
    unit: ITEM_UNITS[0],
    reorder_level: 0,
    cost_per_unit: 0,
    supplier_name: "",
    supplier_contact: "",
    location: "",
    sku: "",
    is_customizable: false,
    customization_price: 0,
    customization_category: "other",
    is_removable: false,
    expiry_date: "",
  };
}

function ItemForm({
  initial,
  items,
  onSave,
  onClose,
}: {
  initial: JsonObject;
  /** The listed items, whose names a new name may not repeat. */
  items: readonly InventoryItem[];
  onSave: (form: JsonObject) => Promise<void>;
  onClose: () => void;
}) {
  const { t } = useTranslation();
  const [form, setForm] = useState<JsonObject>(initial);
  const [error, setError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const set = (key: string, value: unknown) => setForm((f) => ({ ...f, [key]: value }));
  const text = (key: string, label: string, type = "text") => (
    <label className="cvl-bo-field">
      {label}
      {type === "amount" ? (
        // Negatives are named by the form in the field's own words.
        <AmountField
          name={key}
          rule={{ negative: true }}
          value={String(form[key] ?? "")}
          onChange={(typed) => set(key, typed)}
        />
      ) : (
        <input type={type} value={String(form[key] ?? "")} onChange={(e) => set(key, e.target.value)} />
      )}
    </label>
  );
  const choice = (key: string, label: string, options: readonly string[]) => (
    <label className="cvl-bo-field">
      {label}
      <select value={String(form[key] ?? "")} onChange={(e) => set(key, e.target.value)}>
        {options.map((o) => (
          <option key={o} value={o}>
            {o}
          </option>
        ))}
      </select>
    </label>
  );
  const submit = async () => {
    const missing = missingItemField(form);
    if (missing) {
      setError(t("inventory.required"));
      return;
    }
    const problem = itemProblem(form, items);
    if (problem) {
      setError(t(problem.key, problem.values));
      return;
    }
    setSaving(true);
    setError(null);
    try {
      await onSave(savedItem(form));
    } catch (e) {
      // The form stays as typed so nothing is lost.
      setError(errorText(e, t("inventory.saveFailed")));
    } finally {
      setSaving(false);
    }
  };
  return (
    <div className="cvl-bo-overlay" role="dialog" aria-label={t("inventory.itemForm")}>
      <div className="cvl-bo-dialog">
        <h3>{initial.id ? t("inventory.editItem") : t("inventory.addItem")}</h3>
        <div className="cvl-bo-fields">
          {text("name", t("inventory.name"))}
          {text("sku", t("inventory.sku"))}
          {choice("category", t("inventory.category"), ITEM_CATEGORIES)}
          {choice("unit", t("inventory.unit"), ITEM_UNITS)}
          {text("quantity", t("inventory.quantity"), "amount")}
          {text("reorder_level", t("inventory.reorderLevel"), "amount")}
          {text("cost_per_unit", t("inventory.costPerUnit"), "amount")}
          {text("supplier_name", t("inventory.supplier"))}
          {text("supplier_contact", t("inventory.supplierContact"))}
          {text("location", t("inventory.location"))}
          {text("expiry_date", t("inventory.expiryDate"), "date")}
        </div>
        <label className="cvl-bo-check">
          <input
            type="checkbox"
            checked={form.is_customizable === true}
            onChange={(e) => set("is_customizable", e.target.checked)}
          />
          {t("inventory.usedForCustomisation")}
        </label>
        {form.is_customizable === true && (
          <div className="cvl-bo-fields">
            {text("customization_price", t("inventory.customizationPrice"), "amount")}
            {choice("customization_category", t("inventory.customizationCategory"), CUSTOMIZATION_CATEGORIES)}
            <label className="cvl-bo-check">
              <input
                type="checkbox"
                checked={form.is_removable === true}
                onChange={(e) => set("is_removable", e.target.checked)}
              />
              {t("inventory.removable")}
            </label>
          </div>
        )}
        {error && (
          <p className="cvl-bo-error" role="alert">
            {error}
          </p>
        )}
        <div className="cvl-bo-row">
          <button type="button" className="cvl-bo-button cvl-bo-primary" disabled={saving} onClick={submit}>
            {t("inventory.save")}
          </button>
          <button type="button" className="cvl-bo-button" onClick={onClose}>
            {t("inventory.cancel")}
          </button>
        </div>
      </div>
    </div>
  );
}

function ItemsTab({
  items,
  refresh,
  tenantId,
}: {
  items: InventoryItem[];
  refresh: () => Promise<void>;
  tenantId: string;
}) {
  const { t } = useTranslation();
  const { createInventoryItem, updateInventoryItem, deleteInventoryItem } = useInventoryMutations(tenantId);
  const [search, setSearch] = useState("");
  const searched = useDebouncedValue(search, 300);
  const [category, setCategory] = useState(ALL_FILTER);
  const [status, setStatus] = useState(ALL_FILTER);
  const [editing, setEditing] = useState<JsonObject | null>(null);
  const [error, setError] = useState<string | null>(null);
  const shown = filterItems(items, { search: searched, category, status });
  const low = items.filter(isLow);
  const categories = [...new Set(items.map((i) => i.category).filter((c) => c !== ""))];

  const save = async (form: JsonObject) => {
    const id = typeof editing?.id === "string" ? editing.id : "";
    if (id) await updateInventoryItem(id, form);
    else await createInventoryItem(form);
    setEditing(null);
    await refresh();
  };
  const remove = async (item: InventoryItem) => {
    if (!window.confirm(t("inventory.confirmDelete"))) return;
    try {
      setError(null);
      await deleteInventoryItem(item.id);
      await refresh();
    } catch (e) {
      setError(errorText(e, t("inventory.deleteFailed")));
    }
  };
  const doExport = async () => {
    try {
      if (await saveCsvFile(inventoryCsv(shown), csvFileName(new Date())))
        window.alert(t("inventory.exported"));
    } catch (e) {
      window.alert(t("inventory.exportFailed", { msg: errorText(e, "") }));
    }
  };

  return (
    <>
      {low.length > 0 && (
        <div className="cvl-bo-warning" role="status">
          <strong>{t("inventory.lowBanner", { n: low.length })}</strong>
          <div>
            {low
              .slice(0, 3)
              .map((i) =>
                t("inventory.remaining", { name: i.name, q: String(i.quantity), u: String(i.unit) }),
              )
              .join(" · ")}
          </div>
        </div>
      )}
      <div className="cvl-bo-toolbar">
        <input
          className="cvl-bo-grow"
          type="search"
          placeholder={t("inventory.search")}
          aria-label={t("inventory.search")}
          value={search}
          onChange={(e) => setSearch(e.target.value)}
        />
        <select
          aria-label={t("inventory.category")}
          value={category}
          onChange={(e) => setCategory(e.target.value)}
        >
          <option value={ALL_FILTER}>{t("inventory.allCategories")}</option>
          {categories.map((c) => (
            <option key={c}>{c}</option>
          ))}
        </select>
        <select aria-label={t("inventory.status")} value={status} onChange={(e) => setStatus(e.target.value)}>
          <option value={ALL_FILTER}>{t("inventory.allStatuses")}</option>
          {STATUSES.map((s) => (
            <option key={s} value={s}>
              {t("inventory.statuses." + s)}
            </option>
          ))}
        </select>
        <button type="button" className="cvl-bo-button" onClick={doExport}>
          {t("inventory.export")}
        </button>
        <button
          type="button"
          className="cvl-bo-button cvl-bo-primary"
          onClick={() => setEditing(emptyItemForm())}
        >
          {t("inventory.addItem")}
        </button>
      </div>
      {error && (
        <p className="cvl-bo-error" role="alert">
          {error}
        </p>
      )}
      <table className="cvl-bo-table">
        <thead>
          <tr>
            <th>{t("inventory.item")}</th>
            <th>{t("inventory.category")}</th>
            <th>{t("inventory.quantity")}</th>
            <th>{t("inventory.status")}</th>
            <th>{t("inventory.value")}</th>
            <th>{t("inventory.supplier")}</th>
            <th>{t("inventory.lastRestocked")}</th>
            <th />
          </tr>
        </thead>
        <tbody>
          {shown.map((i) => (
            <tr key={i.id}>
              <td>
                <strong className="cvl-bo-clip" title={i.name}>
                  {i.name}
                </strong>
                <div className="cvl-bo-muted">{i.sku}</div>
              </td>
              <td>{i.category}</td>
              <td>
                {String(i.quantity ?? "")} {String(i.unit ?? "")}
                <div className="cvl-bo-muted">{t("inventory.reorderAt", { n: i.reorder_level })}</div>
              </td>
              <td>
                <span className={"cvl-bo-badge" + (isLow(i) ? " cvl-bo-badge-warn" : "")}>
                  {t("inventory.statuses." + (i.status || "in_stock"))}
                </span>
              </td>
              <td>
                {money(i.total_value)}
                <div className="cvl-bo-muted">
                  {t("inventory.perUnit", { price: money(i.cost_per_unit) })}
                </div>
              </td>
              <td>{i.supplier_name}</td>
              <td>{date(i.last_restocked)}</td>
              <td>
                <div className="cvl-bo-row">
                  <button
                    type="button"
                    className="cvl-bo-button cvl-bo-small"
                    onClick={() => setEditing({ ...emptyItemForm(), ...i, expiry_date: i.expiry_date ?? "" })}
                  >
                    {t("inventory.edit")}
                  </button>
                  <button
                    type="button"
                    className="cvl-bo-button cvl-bo-small cvl-bo-danger"
                    onClick={() => void remove(i)}
                  >
                    {t("inventory.delete")}
                  </button>
                </div>
              </td>
            </tr>
          ))}
        </tbody>
      </table>
      {editing && <ItemForm initial={editing} items={items} onSave={save} onClose={() => setEditing(null)} />}
    </>
  );
}

function MovementsTab({
  items,
  movements,
  tenantId,
  reload,
}: {
  items: InventoryItem[];
  movements: InventoryMovement[];
  tenantId: string;
  reload: () => Promise<void>;
}) {
  const { t } = useTranslation();
  const [form, setForm] = useState<MovementForm>({ itemId: "", type: "in", quantity: "", reason: "" });
  const [error, setError] = useState<string | null>(null);
  const add = async () => {
    if (!movementReady(form)) {
      setError(t("inventory.movementRequired"));
      return;
    }
    try {
      setError(null);
      await inventoryApi.adjustStock(tenantId, form.itemId, {
        type: form.type,
        quantity: amountOr(form.quantity, 0),
        reason: form.reason.trim(),
      });
      setForm({ itemId: "", type: "in", quantity: "", reason: "" });
      await reload();
    } catch (e) {
      setError(errorText(e, t("inventory.adjustFailed")));
    }
  };
  return (
    <>
      <div className="cvl-bo-section">
        <h3>{t("inventory.addMovement")}</h3>
        <div className="cvl-bo-toolbar">
          <select
            aria-label={t("inventory.item")}
            value={form.itemId}
            onChange={(e) => setForm({ ...form, itemId: e.target.value })}
          >
            <option value="">{t("inventory.chooseItem")}</option>
            {items.map((i) => (
              <option key={i.id} value={i.id}>
                {i.name}
              </option>
            ))}
          </select>
          <select
            aria-label={t("inventory.movementType")}
            value={form.type}
            onChange={(e) => setForm({ ...form, type: e.target.value as MovementForm["type"] })}
          >
            <option value="in">{t("inventory.types.in")}</option>
            <option value="out">{t("inventory.types.out")}</option>
            <option value="adjustment">{t("inventory.types.adjustment")}</option>
          </select>
          <AmountField
            aria-label={t("inventory.quantity")}
            placeholder={t("inventory.quantity")}
            value={form.quantity}
            onChange={(quantity) => setForm({ ...form, quantity })}
          />
          <input
            className="cvl-bo-grow"
            aria-label={t("inventory.reason")}
            placeholder={t("inventory.reason")}
            value={form.reason}
            onChange={(e) => setForm({ ...form, reason: e.target.value })}
          />
          <button type="button" className="cvl-bo-button cvl-bo-primary" onClick={() => void add()}>
            {t("inventory.addMovement")}
          </button>
        </div>
        {error && (
          <p className="cvl-bo-error" role="alert">
            {error}
          </p>
        )}
      </div>
      <MovementList movements={movements} />
    </>
  );
}

function MovementList({ movements }: { movements: InventoryMovement[] }) {
  const { t } = useTranslation();
  if (movements.length === 0) return <p className="cvl-bo-muted">{t("inventory.noMovements")}</p>;
  return (
    <table className="cvl-bo-table">
      <thead>
        <tr>
          <th>{t("inventory.item")}</th>
          <th>{t("inventory.quantity")}</th>
          <th>{t("inventory.reason")}</th>
          <th>{t("inventory.performedBy")}</th>
          <th>{t("inventory.time")}</th>
        </tr>
      </thead>
      <tbody>
        {movements.map((m) => (
          <tr key={m.id}>
            <td>{m.item_name}</td>
            <td>
              <strong>
                {m.type === "in" ? "+" : "-"}
                {m.quantity} {m.unit}
              </strong>
              <div className="cvl-bo-muted">{t("inventory.types." + m.type)}</div>
            </td>
            <td>{m.reason}</td>
            <td>{m.performed_by}</td>
            <td>{m.timestamp ? new Date(m.timestamp).toLocaleString() : "—"}</td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}

function AnalyticsTab({ tenantId, movements }: { tenantId: string; movements: InventoryMovement[] }) {
  const { t } = useTranslation();
  const { products } = useProducts(tenantId);
  const { rows, totals } = useMemo(
    () => usageRows(products.map((p) => ({ name: p.name, recipe: p.recipe }))),
    [products],
  );
  return (
    <>
      <h3>{t("inventory.recipeUsage")}</h3>
      {rows.length === 0 ? (
        <p className="cvl-bo-muted">{t("inventory.noRecipes")}</p>
      ) : (
        <table className="cvl-bo-table">
          <thead>
            <tr>
              <th>{t("inventory.product")}</th>
              <th>{t("inventory.ingredient")}</th>
              <th>{t("inventory.perPortion")}</th>
            </tr>
          </thead>
          <tbody>
            {rows.map((r, i) => (
              <tr key={i}>
                <td>{r.product}</td>
                <td>{r.ingredient}</td>
                <td>
                  {r.quantity} {r.unit}
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
      <h3>{t("inventory.ingredientTotals")}</h3>
      <table className="cvl-bo-table">
        <tbody>
          {totals.map((total) => (
            <tr key={total.key}>
              <td>
                <strong>{total.ingredient}</strong>
              </td>
              <td>
                {Math.round(total.quantity * 1000) / 1000} {total.unit}
              </td>
              <td className="cvl-bo-muted">{total.products.join(", ")}</td>
            </tr>
          ))}
        </tbody>
      </table>
      <h3>{t("inventory.recentMovements")}</h3>
      <MovementList movements={latestMovements(movements)} />
    </>
  );
}

export function InventoryView() {
  const { t } = useTranslation();
  const { tenantId } = useTenant();
  const { items, refresh } = useInventoryItems(tenantId);
  const [tab, setTab] = useState<Tab>("inventory");
  const [movements, setMovements] = useState<InventoryMovement[]>([]);
  const loadMovements = useCallback(async () => {
    if (!tenantId) return;
    try {
      setMovements(await inventoryApi.getMovements(tenantId));
    } catch {
      setMovements([]);
    }
  }, [tenantId]);
  useEffect(() => {
    if (!tenantId) return;
    let live = true;
    inventoryApi.getMovements(tenantId).then(
      (list) => live && setMovements(list),
      () => live && setMovements([]),
    );
    return () => {
      live = false;
    };
  }, [tenantId]);
  const choose = (next: Tab) => {
    setTab(next);
    if (next === "movements" || next === "analytics") void loadMovements();
  };
  const figures = stockFigures(items);

  return (
    <div className="cvl-bo-stock">
      <div className="cvl-bo-figures">
        <div className="cvl-bo-figure">
          <span className="cvl-bo-muted">{t("inventory.totalItems")}</span>
          <strong>{figures.count}</strong>
        </div>
        <div className="cvl-bo-figure">
          <span className="cvl-bo-muted">{t("inventory.lowStock")}</span>
          <strong>{figures.low}</strong>
        </div>
        <div className="cvl-bo-figure">
          <span className="cvl-bo-muted">{t("inventory.totalValue")}</span>
          <strong>{money(figures.totalValue)}</strong>
        </div>
      </div>
      <BackOfficeTabs
        tabs={TABS}
        current={tab}
        onChoose={choose}
        label={(name) => t("inventory.tabs." + name)}
      />
      {tab === "inventory" && <ItemsTab items={items} refresh={refresh} tenantId={tenantId} />}
      {tab === "movements" && (
        <MovementsTab
          items={items}
          movements={movements}
          tenantId={tenantId}
          reload={async () => {
            await loadMovements();
            await refresh();
          }}
        />
      )}
      {tab === "orders" && <p className="cvl-bo-warning">{t("inventory.ordersDisabled")}</p>}
      {tab === "analytics" && <AnalyticsTab tenantId={tenantId} movements={movements} />}
    </div>
  );
}

/** The switched-off screen's module: the shell never shows it on its own. */
export default function InventoryPanel() {
  return (
    <div className="cvl-bo">
      <InventoryView />
    </div>
  );
}
