// The menu manager: products, the category tree, the saved extras and, on
// its Stock tab, the stock view. Everything is written straight to the cloud.
import { useMemo, useState } from "react";
import { categoryTreeRows } from "../../services/catalogue/categoryTree";
import { customizableInventoryExtras, loadHiddenGroups } from "../../services/catalogue/extrasGroups";
import { useCategories, useProducts } from "../../services/catalogue/liveSources";
import { menuService } from "../../services/catalogue/menuService";
import { useTranslation } from "../../i18n/useTranslation";
import { formatMoney } from "../../lib/round2";
import { useDebouncedValue } from "../../lib/useDebouncedValue";
import "../../ui/styles/backOffice.css";
import { useTenant } from "../../services/tenant/tenantContext";
import { InventoryView } from "./inventory/InventoryPanel";
import { useInventoryItems, type InventoryItem } from "./inventory/inventoryApi";
import { CategoriesTab } from "./CategoriesTab";
import { ExtrasLibrary } from "./ExtrasLibrary";
import type { LibraryGroups } from "./extrasLibraryRules";
import {
  draftFromProduct,
  emptyProductDraft,
  filterProducts,
  mergeProducts,
  nutritionLine,
  productCategory,
  productFilterCategories,
  savedProduct,
  type ListedProduct,
  type MenuProductDraft,
  categoryChoices,
} from "./menuDraft";
import { ProductForm } from "./ProductForm";
import { BackOfficeTabs } from "../../ui/BackOfficeTabs";

type Tab = "products" | "categories" | "extras" | "stock";
const TABS: Tab[] = ["products", "categories", "extras", "stock"];

function ProductCard({
  product,
  onEdit,
  onDelete,
}: {
  product: ListedProduct;
  onEdit: () => void;
  onDelete: () => void;
}) {
  const { t } = useTranslation();
  const [failed, setFailed] = useState(false);
  const image = failed ? null : (product.image_url ?? product.image_thumb_url ?? null);
  const nutrition = nutritionLine(product);
  return (
    <div className="cvl-bo-card" data-product={product.id}>
      {image ? (
        <img className="cvl-bo-card-image" src={image} alt="" onError={() => setFailed(true)} />
      ) : (
        <div className="cvl-bo-card-image" aria-hidden="true">
          🍽
        </div>
      )}
      <div className="cvl-bo-spread">
        <strong className="cvl-bo-clip" title={product.name}>
          {product.name}
        </strong>
        <span className={"cvl-bo-badge" + (product.available ? "" : " cvl-bo-badge-off")}>
          {product.available ? t("menuManager.available") : t("menuManager.unavailable")}
        </span>
      </div>
      {product.description && <div className="cvl-bo-muted">{product.description}</div>}
      {nutrition && <div className="cvl-bo-muted">{nutrition}</div>}
      <div className="cvl-bo-spread">
        <span className="cvl-bo-price">{formatMoney(product.price)}</span>
        <span className="cvl-bo-muted">{productCategory(product)}</span>
      </div>
      {product.modifiers.length > 0 && (
        <div className="cvl-bo-muted">{t("menuManager.steps", { n: product.modifiers.length })}</div>
      )}
      <div className="cvl-bo-row">
        <button type="button" className="cvl-bo-button cvl-bo-small" onClick={onEdit}>
          {t("menuManager.edit")}
        </button>
        <button type="button" className="cvl-bo-button cvl-bo-small cvl-bo-danger" onClick={onDelete}>
          {t("menuManager.delete")}
        </button>
      </div>
    </div>
  );
}

function ProductsTab({
  tenantId,
  products,
  categoryNames,
  categories,
  inventory,
  groups,
  onCreateCategory,
}: {
  tenantId: string;
  products: ListedProduct[];
  categoryNames: string[];
  categories: { id: string; name: string }[];
  inventory: InventoryItem[];
  groups: LibraryGroups;
  onCreateCategory: () => void;
}) {
  const { t } = useTranslation();
  const [filter, setFilter] = useState("all");
  const [search, setSearch] = useState("");
  const searched = useDebouncedValue(search, 300);
  const [form, setForm] = useState<{ opened: ListedProduct | null; draft: MenuProductDraft } | null>(null);
  const [error, setError] = useState<string | null>(null);
  const extras = useMemo(() => customizableInventoryExtras(inventory), [inventory]);
  const choices = useMemo(() => categoryChoices(categories), [categories]);
  const shown = filterProducts(products, filter, searched);

  const save = async (draft: MenuProductDraft, imageChanged: boolean) => {
    const opened = form?.opened ?? null;
    const product = savedProduct(draft, {
      opened,
      categories,
      extras,
      hiddenGroups: groups.hidden,
      imageChanged,
    });
    if (opened) await menuService.updateProduct(tenantId, opened.id, product);
    else await menuService.createProduct(tenantId, product);
    setForm(null);
  };
  const remove = async (product: ListedProduct) => {
    if (!window.confirm(t("menuManager.confirmDeleteProduct"))) return;
    try {
      setError(null);
      await menuService.deleteProduct(tenantId, product.id);
    } catch (e) {
      setError(e instanceof Error && e.message ? e.message : t("menuManager.deleteFailed"));
    }
  };

  return (
    <>
      {categoryNames.length === 0 && (
        <div className="cvl-bo-warning cvl-bo-spread">
          <span>{t("menuManager.noCategories")}</span>
          <button type="button" className="cvl-bo-button" onClick={onCreateCategory}>
            {t("menuManager.addCategory")}
          </button>
        </div>
      )}
      <div className="cvl-bo-toolbar">
        <input
          className="cvl-bo-grow"
          type="search"
          aria-label={t("menuManager.searchProducts")}
          placeholder={t("menuManager.searchProducts")}
          value={search}
          onChange={(e) => setSearch(e.target.value)}
        />
        <select
          aria-label={t("menuManager.category")}
          value={filter}
          onChange={(e) => setFilter(e.target.value)}
        >
          {productFilterCategories(products).map((c) => (
            <option key={c} value={c}>
              {c === "all" ? t("menuManager.allCategories") : c}
            </option>
          ))}
        </select>
        <button
          type="button"
          className="cvl-bo-button cvl-bo-primary"
          disabled={categoryNames.length === 0}
          onClick={() => setForm({ opened: null, draft: emptyProductDraft() })}
        >
          {t("menuManager.addNewProduct")}
        </button>
      </div>
      {error && (
        <p className="cvl-bo-error" role="alert">
          {error}
        </p>
      )}
      <div className="cvl-bo-cards">
        {shown.map((p) => (
          <ProductCard
            key={p.id}
            product={p}
            onEdit={() => setForm({ opened: p, draft: draftFromProduct(p, inventory) })}
            onDelete={() => void remove(p)}
          />
        ))}
      </div>
      {shown.length === 0 && <p className="cvl-bo-muted">{t("menuManager.noProducts")}</p>}
      {form && (
        <ProductForm
          initial={form.draft}
          editing={form.opened !== null}
          categories={choices}
          inventory={inventory}
          extras={extras}
          hidden={groups.hidden}
          tenantId={tenantId}
          onSave={save}
          onClose={() => setForm(null)}
        />
      )}
    </>
  );
}

export function MenuManager() {
  const { t } = useTranslation();
  const { tenantId } = useTenant();
  const { products, loading: productsLoading } = useProducts(tenantId);
  const { categories, loading: categoriesLoading, refresh: refreshCategories } = useCategories(tenantId);
  const { items: inventory, refresh: refreshInventory } = useInventoryItems(tenantId);
  const [tab, setTab] = useState<Tab>("products");
  const [groups, setGroups] = useState<LibraryGroups>(() => ({
    hidden: loadHiddenGroups(tenantId),
    added: [],
  }));
  const uniqueCategories = useMemo(
    () => categories.filter((c, i) => categories.findIndex((x) => x.id === c.id) === i),
    [categories],
  );
  const merged = useMemo(() => mergeProducts(products as ListedProduct[]), [products]);
  const categoryNames = useMemo(
    () => categoryTreeRows(uniqueCategories).map((r) => r.category.name),
    [uniqueCategories],
  );
  const extras = useMemo(() => customizableInventoryExtras(inventory), [inventory]);

  if (productsLoading || categoriesLoading) {
    return <div className="cvl-bo">{t("menuManager.loading")}</div>;
  }
  return (
    <div className="cvl-bo" data-screen="menu-manager">
      <h2>{t("menuManager.title")}</h2>
      <BackOfficeTabs
        tabs={TABS}
        current={tab}
        onChoose={setTab}
        label={(name) => t("menuManager.tabs." + name)}
      />
      {tab === "products" && (
        <ProductsTab
          tenantId={tenantId}
          products={merged}
          categoryNames={categoryNames}
          categories={uniqueCategories}
          inventory={inventory}
          groups={groups}
          onCreateCategory={() => setTab("categories")}
        />
      )}
      {tab === "categories" && (
        <CategoriesTab tenantId={tenantId} categories={uniqueCategories} refresh={refreshCategories} />
      )}
      {tab === "extras" && (
        <ExtrasLibrary
          tenantId={tenantId}
          extras={extras}
          inventory={inventory}
          groups={groups}
          onGroups={setGroups}
          reload={refreshInventory}
        />
      )}
      {tab === "stock" && <InventoryView />}
    </div>
  );
}
