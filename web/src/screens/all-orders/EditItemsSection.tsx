// The order's lines while it is edited: quantities, unit prices, removals and
// products added from the live menu (customised ones through the dialog).
import { NumberField } from "../../ui/NumberField";
import { useMemo, useState } from "react";
import { useCategories, useProducts } from "../../services/catalogue/liveSources";
import { productNeedsCustomising, type Product } from "../../services/catalogue/product";
import { useTranslation } from "../../i18n/useTranslation";
import { formatMoney } from "../../lib/round2";
import { ProductCustomizationDialog } from "../../ui/ProductCustomizationDialog";
import {
  categoryChoices,
  editLineFromFinished,
  editLineFromProduct,
  productChoices,
  type EditLine,
} from "./allOrdersRules";

export interface EditItemsSectionProps {
  tenantId: string;
  lines: EditLine[];
  onChange: (lines: EditLine[]) => void;
  disabled: boolean;
}

const ALL = "";

export function EditItemsSection({ tenantId, lines, onChange, disabled }: EditItemsSectionProps) {
  const { t } = useTranslation();
  const { products } = useProducts(tenantId);
  const { categories } = useCategories(tenantId);
  const [adding, setAdding] = useState(false);
  const [category, setCategory] = useState(ALL);
  const [search, setSearch] = useState("");
  const [customising, setCustomising] = useState<Product | null>(null);

  const categoryNames = useMemo(() => categoryChoices(categories, products), [categories, products]);
  const choices = useMemo(
    () => productChoices(products, category === ALL ? null : category, search),
    [products, category, search],
  );

  const update = (key: string, change: Partial<EditLine>) =>
    onChange(lines.map((l) => (l.key === key ? { ...l, ...change } : l)));
  const numberInput = (value: string, least: number): number => {
    const n = Number(value);
    return Number.isFinite(n) && n >= least ? n : least;
  };
  const add = (product: Product) => {
    if (productNeedsCustomising(product)) setCustomising(product);
    else onChange([...lines, editLineFromProduct(product)]);
  };

  return (
    <div className="cvl-ao-edit">
      <p className="cvl-bo-muted">{t("allOrders.edit.hint")}</p>
      <ul className="cvl-ao-edit-lines">
        {lines.map((line) => (
          <li key={line.key} className="cvl-ao-edit-line">
            <span className="cvl-ao-edit-name">
              {line.name}
              {line.modifications.length > 0 && (
                <span className="cvl-bo-muted"> · {line.modifications.join(", ")}</span>
              )}
            </span>
            <label className="cvl-ao-edit-field">
              {t("allOrders.edit.qty")}
              <input
                type="number"
                min={0}
                step={1}
                inputMode="numeric"
                value={line.quantity}
                disabled={disabled}
                onChange={(e) => update(line.key, { quantity: numberInput(e.target.value, 0) })}
              />
            </label>
            <label className="cvl-ao-edit-field">
              £
              <NumberField
                value={line.unit}
                disabled={disabled}
                clamp={(n) => Math.max(0, n)}
                onChange={(unit) => update(line.key, { unit: unit === "" ? 0 : Math.max(0, unit) })}
              />
            </label>
            <span className="cvl-ao-edit-amount">{formatMoney(line.unit * line.quantity)}</span>
            <button
              type="button"
              className="cvl-bo-button cvl-bo-small cvl-bo-danger"
              disabled={disabled}
              onClick={() => onChange(lines.filter((l) => l.key !== line.key))}
            >
              {t("allOrders.edit.remove")}
            </button>
          </li>
        ))}
      </ul>
      {!adding ? (
        <button type="button" className="cvl-bo-button" disabled={disabled} onClick={() => setAdding(true)}>
          {t("allOrders.edit.addProduct")}
        </button>
      ) : (
        <div className="cvl-bo-section">
          <div className="cvl-bo-toolbar">
            <select
              aria-label={t("allOrders.edit.category")}
              value={category}
              onChange={(e) => setCategory(e.target.value)}
            >
              <option value={ALL}>{t("allOrders.edit.allCategories")}</option>
              {categoryNames.map((name) => (
                <option key={name} value={name}>
                  {name}
                </option>
              ))}
            </select>
            <input
              type="search"
              className="cvl-bo-grow"
              placeholder={t("allOrders.edit.searchProducts")}
              value={search}
              onChange={(e) => setSearch(e.target.value)}
            />
          </div>
          {choices.length === 0 ? (
            <p className="cvl-bo-muted">{t("allOrders.edit.noProducts")}</p>
          ) : (
            <div className="cvl-ao-product-choices">
              {choices.map((p) => (
                <button
                  key={p.id}
                  type="button"
                  className="cvl-bo-button cvl-ao-product"
                  disabled={disabled}
                  onClick={() => add(p)}
                >
                  <span>{p.name}</span>
                  <span className="cvl-bo-muted">{formatMoney(p.price)}</span>
                </button>
              ))}
            </div>
          )}
        </div>
      )}
      <ProductCustomizationDialog
        isOpen={customising !== null}
        product={customising}
        tenantId={tenantId}
        onClose={() => setCustomising(null)}
        onAddToCart={(line) => {
          onChange([...lines, editLineFromFinished(line)]);
          setCustomising(null);
        }}
      />
    </div>
  );
}
