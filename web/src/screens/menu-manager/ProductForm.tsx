// The product form: details, recipe and nutrition, with the till questions
// under the details once the product is customisable.
import { useState } from "react";
import type { Extra } from "../../services/catalogue/extrasGroups";
import { useTranslation } from "../../i18n/useTranslation";
import type { InventoryItem } from "./inventory/inventoryApi";
import { compressImage } from "../../lib/imageCompression";
import {
  NUTRIENT_KEYS,
  PRODUCT_PRICE,
  hasTillQuestions,
  productProblem,
  type CategoryChoice,
  type MenuProductDraft,
} from "./menuDraft";
import { AmountField } from "../../ui/AmountField";
import { TillQuestionsEditor } from "./TillQuestionsEditor";
import { BackOfficeTabs } from "../../ui/BackOfficeTabs";

const FORM_TABS = ["details", "recipe", "nutrition"] as const;

type FormTab = "details" | "recipe" | "nutrition";

export interface ProductFormProps {
  initial: MenuProductDraft;
  editing: boolean;
  categories: readonly CategoryChoice[];
  inventory: readonly InventoryItem[];
  extras: readonly Extra[];
  hidden: readonly string[];
  tenantId: string;
  /** Rejects with the cloud's error; the form then stays open as it is. */
  onSave: (draft: MenuProductDraft, imageChanged: boolean) => Promise<void>;
  onClose: () => void;
}

export function ProductForm(props: ProductFormProps) {
  const { t } = useTranslation();
  const [draft, setDraft] = useState(props.initial);
  const [tab, setTab] = useState<FormTab>("details");
  const [file, setFile] = useState<File | null>(null);
  const [imageChanged, setImageChanged] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const set = <K extends keyof MenuProductDraft>(key: K, value: MenuProductDraft[K]) =>
    setDraft((d) => ({ ...d, [key]: value }));

  // An opened product names its category by id, else (older records) by name.
  const chosenCategory =
    props.categories.find((c) => c.id === draft.category_id && c.name === draft.category)?.id ??
    props.categories.find((c) => c.name === draft.category)?.id ??
    "";

  const save = async () => {
    const problem = productProblem(draft);
    if (problem) {
      window.alert(t(problem.key, problem.values));
      return;
    }
    let next = draft;
    setSaving(true);
    setError(null);
    try {
      if (file) {
        if (!props.tenantId) {
          window.alert(t("menuManager.missingTenant"));
          return;
        }
        next = { ...draft, image_url: await compressImage(file) };
      }
      await props.onSave(next, imageChanged || file !== null);
    } catch (e) {
      setError(e instanceof Error && e.message ? e.message : t("menuManager.saveFailed"));
    } finally {
      setSaving(false);
    }
  };

  const textField = (key: "name" | "description" | "image_url", label: string) => (
    <label className="cvl-bo-field">
      {label}
      <input
        value={draft[key]}
        onChange={(e) => {
          set(key, e.target.value);
          if (key === "image_url") setImageChanged(true);
        }}
      />
    </label>
  );
  const check = (key: "available" | "is_featured" | "is_customizable", label: string) => (
    <label className="cvl-bo-check">
      <input
        type="checkbox"
        checked={draft[key]}
        onChange={(e) =>
          setDraft((d) =>
            key === "is_customizable"
              ? { ...d, is_customizable: e.target.checked, is_pizza: e.target.checked }
              : { ...d, [key]: e.target.checked },
          )
        }
      />
      {label}
    </label>
  );

  return (
    <div className="cvl-bo-overlay" role="dialog" aria-label={t("menuManager.productForm")}>
      <div className="cvl-bo-dialog">
        <h3>{props.editing ? t("menuManager.editProduct") : t("menuManager.addProduct")}</h3>
        <BackOfficeTabs
          tabs={FORM_TABS}
          current={tab}
          onChoose={setTab}
          label={(name) => t("menuManager.formTabs." + name)}
        />
        {tab === "details" && (
          <>
            <div className="cvl-bo-fields">
              {textField("name", t("menuManager.name"))}
              <label className="cvl-bo-field">
                {t("menuManager.price")}
                <AmountField
                  name="price"
                  rule={PRODUCT_PRICE}
                  value={String(draft.price)}
                  onChange={(text) => set("price", text)}
                />
              </label>
              <label className="cvl-bo-field">
                {t("menuManager.category")}
                <select
                  value={chosenCategory}
                  onChange={(e) => {
                    const choice = props.categories.find((c) => c.id === e.target.value);
                    setDraft((d) => ({ ...d, category: choice?.name ?? "", category_id: choice?.id ?? "" }));
                  }}
                >
                  <option value="">{t("menuManager.chooseCategory")}</option>
                  {props.categories.map((c) => (
                    <option key={c.id} value={c.id}>
                      {c.label}
                    </option>
                  ))}
                </select>
              </label>
              <label className="cvl-bo-field">
                {t("menuManager.sortOrder")}
                <input
                  type="number"
                  step="1"
                  value={String(draft.sort_order)}
                  onChange={(e) => set("sort_order", e.target.value)}
                />
              </label>
              {textField("description", t("menuManager.description"))}
              {textField("image_url", t("menuManager.imageUrl"))}
              <label className="cvl-bo-field">
                {t("menuManager.imageFile")}
                <input
                  type="file"
                  accept="image/*"
                  aria-label={t("menuManager.imageFile")}
                  onChange={(e) => setFile(e.target.files?.[0] ?? null)}
                />
              </label>
            </div>
            <div className="cvl-bo-row">
              {check("available", t("menuManager.available"))}
              {check("is_featured", t("menuManager.featured"))}
              {check("is_customizable", t("menuManager.customisable"))}
            </div>
            {(draft.is_customizable || draft.modifiers.length > 0 || hasTillQuestions(draft)) && (
              <TillQuestionsEditor
                draft={draft}
                onChange={setDraft}
                extras={props.extras}
                hidden={props.hidden}
              />
            )}
          </>
        )}
        {tab === "recipe" && (
          <div className="cvl-bo-section">
            {draft.recipe.map((line, i) => (
              <div key={i} className="cvl-bo-row">
                <select
                  aria-label={t("menuManager.ingredient")}
                  value={line.inventory_item_id}
                  onChange={(e) => {
                    const item = props.inventory.find((x) => x.id === e.target.value);
                    set(
                      "recipe",
                      draft.recipe.map((r, j) =>
                        j === i
                          ? {
                              ...r,
                              inventory_item_id: e.target.value,
                              inventory_item_name: item?.name ?? "",
                              unit: String(item?.unit ?? ""),
                            }
                          : r,
                      ),
                    );
                  }}
                >
                  {props.inventory.map((item) => (
                    <option key={item.id} value={item.id}>
                      {item.name}
                    </option>
                  ))}
                </select>
                <AmountField
                  aria-label={t("menuManager.quantity")}
                  value={String(line.quantity)}
                  onChange={(text) =>
                    set(
                      "recipe",
                      draft.recipe.map((r, j) => (j === i ? { ...r, quantity: text } : r)),
                    )
                  }
                />
                <span className="cvl-bo-muted">{line.unit}</span>
                <button
                  type="button"
                  className="cvl-bo-button cvl-bo-small cvl-bo-danger"
                  onClick={() =>
                    set(
                      "recipe",
                      draft.recipe.filter((_, j) => j !== i),
                    )
                  }
                >
                  {t("menuManager.remove")}
                </button>
              </div>
            ))}
            <button
              type="button"
              className="cvl-bo-button cvl-bo-small"
              disabled={props.inventory.length === 0}
              onClick={() => {
                const item = props.inventory[0];
                set("recipe", [
                  ...draft.recipe,
                  {
                    inventory_item_id: item.id,
                    inventory_item_name: item.name,
                    quantity: 1,
                    unit: String(item.unit ?? ""),
                  },
                ]);
              }}
            >
              {t("menuManager.addIngredient")}
            </button>
          </div>
        )}
        {tab === "nutrition" && (
          <div className="cvl-bo-fields">
            {NUTRIENT_KEYS.map((key) => (
              <label key={key} className="cvl-bo-field">
                {t("menuManager.nutrients." + key)}
                <AmountField name={key} value={String(draft[key])} onChange={(text) => set(key, text)} />
              </label>
            ))}
            <label className="cvl-bo-field">
              {t("menuManager.allergens")}
              <input value={draft.allergens} onChange={(e) => set("allergens", e.target.value)} />
            </label>
          </div>
        )}
        {error && (
          <p className="cvl-bo-error" role="alert">
            {error}
          </p>
        )}
        <div className="cvl-bo-row">
          <button
            type="button"
            className="cvl-bo-button cvl-bo-primary"
            disabled={saving}
            onClick={() => void save()}
          >
            {props.editing ? t("menuManager.update") : t("menuManager.save")}
          </button>
          <button type="button" className="cvl-bo-button" onClick={props.onClose}>
            {t("menuManager.cancel")}
          </button>
        </div>
      </div>
    </div>
  );
}
