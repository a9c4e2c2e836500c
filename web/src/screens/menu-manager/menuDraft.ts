// The menu manager's records and rules: the product form's draft, opening a
// product into it, checking and building the saved product, the product list
// and the category messages.
import { firstOf, isObject, listOf, numberOf, present, textOf, type JsonObject } from "../../lib/jsonValues";
import {
  categoryTreeRows,
  findParent,
  isRootCategory,
  type TreeCategory,
} from "../../services/catalogue/categoryTree";
import { extrasInGroup, type Extra } from "../../services/catalogue/extrasGroups";
import type { Product } from "../../services/catalogue/product";
import type { TranslationValues } from "../../i18n/translate";
import {
  MONEY,
  PRICE,
  amountOr,
  amountTextProblem,
  descriptionProblem,
  readHeldAmount,
  nameProblem,
  sameName,
  type AmountRule,
  type InputProblem,
} from "../../lib/inputRules";

export interface NamedPrice {
  id: string;
  name: string;
  price: number | string;
}

export interface OptionDraft {
  id: string;
  name: string;
  price: number | string;
  extrasGroup: string;
  removablesGroup: string;
  extras: NamedPrice[];
  removables: NamedPrice[];
}

export interface StepDraft {
  id: string;
  name: string;
  required: boolean;
  multiple: boolean;
  allowQty: boolean;
  qty: boolean;
  options: OptionDraft[];
}

export interface RecipeDraft {
  inventory_item_id: string;
  inventory_item_name: string;
  quantity: number | string;
  unit: string;
}

/** A nutrient as loaded (a number) or as typed (a text, a comma is the point). */
type Nutrient = number | string;

export const NUTRIENT_KEYS = ["calories", "protein_g", "carbs_g", "fat_g", "fiber_g", "sodium_mg"] as const;

export interface MenuProductDraft {
  name: string;
  description: string;
  price: number | string;
  category: string;
  /** The chosen category's id: names may repeat under different parents. */
  category_id: string;
  image_url: string;
  available: boolean;
  is_featured: boolean;
  is_customizable: boolean;
  is_pizza: boolean;
  default_ingredients: string[];
  default_inventory_items: string[];
  removable_inventory_items: string[];
  customize_addons: NamedPrice[];
  customize_removables: NamedPrice[];
  addonsQty: boolean;
  modifiers: StepDraft[];
  recipe: RecipeDraft[];
  calories: Nutrient;
  protein_g: Nutrient;
  carbs_g: Nutrient;
  fat_g: Nutrient;
  fiber_g: Nutrient;
  sodium_mg: Nutrient;
  allergens: string;
  sort_order: number | string;
}

export interface MenuCategoryDraft {
  name: string;
  description: string;
  sort_order: number | string;
  is_active: boolean;
  parent_category_id: string;
}

export type SavedExtra = Extra;

export function emptyProductDraft(): MenuProductDraft {
  return {
    name: "",
    description: "",
    price: 0,
    category: "",
    category_id: "",
    image_url: "",
    available: true,
    is_featured: false,
    is_customizable: false,
    is_pizza: false,
    default_ingredients: [],
    default_inventory_items: [],
    removable_inventory_items: [],
    customize_addons: [],
    customize_removables: [],
    addonsQty: true,
    modifiers: [],
    recipe: [],
    calories: "",
    protein_g: "",
    carbs_g: "",
    fat_g: "",
    fiber_g: "",
    sodium_mg: "",
    allergens: "",
    sort_order: 999,
  };
}

export function emptyCategoryDraft(): MenuCategoryDraft {
  return { name: "", description: "", sort_order: 0, is_active: true, parent_category_id: "" };
}

export function makeLocalId(prefix: "step" | "opt" | "ex" | "rm"): string {
  let random = "";
  for (let i = 0; i < 4; i++) random += Math.floor(Math.random() * 36).toString(36);
  return prefix + "-" + Date.now().toString(36) + "-" + random;
}

export function emptyOption(): OptionDraft {
  return {
    id: makeLocalId("opt"),
    name: "",
    price: 0,
    extrasGroup: "",
    removablesGroup: "",
    extras: [],
    removables: [],
  };
}

export function emptyStep(): StepDraft {
  return {
    id: makeLocalId("step"),
    name: "",
    required: true,
    multiple: false,
    allowQty: false,
    qty: false,
    options: [emptyOption()],
  };
}

/** A product as the menu manager lists it: the read record, plus what a merge may carry. */
export type ListedProduct = Product & {
  is_pizza?: boolean;
  stock_quantity?: unknown;
  image_uncached?: true;
};

function hasCustomisation(p: JsonObject): boolean {
  return present(p.is_customizable) || present(p.recipe) || present(p.default_inventory_items);
}

/** Products listed twice under one id become one: customisation-bearing entries first, later over earlier. */
export function mergeProducts(products: readonly ListedProduct[]): ListedProduct[] {
  const groups = new Map<string, ListedProduct[]>();
  for (const p of products) {
    const list = groups.get(p.id) ?? [];
    list.push(p);
    groups.set(p.id, list);
  }
  return [...groups.values()].map((entries) => {
    if (entries.length === 1) return entries[0];
    const ordered = [
      ...entries.filter((e) => hasCustomisation(e as unknown as JsonObject)),
      ...entries.filter((e) => !hasCustomisation(e as unknown as JsonObject)),
    ];
    const merged = Object.assign({}, ...ordered) as ListedProduct;
    const customizable = ordered.map((e) => e.is_customizable).find((v) => v !== undefined);
    merged.is_customizable = customizable ?? entries.some((e) => e.is_pizza === true);
    for (const key of [
      "recipe",
      "default_inventory_items",
      "removable_inventory_items",
      "stock_quantity",
      "customize_addons",
      "customize_removables",
      "modifiers",
      "nutrition",
      "customization",
    ] as const) {
      const withIt = [...ordered].reverse().find((e) => {
        const v = (e as unknown as JsonObject)[key];
        return Array.isArray(v) ? v.length > 0 : present(v);
      });
      if (withIt) (merged as unknown as JsonObject)[key] = (withIt as unknown as JsonObject)[key];
    }
    return merged;
  });
}

export function productCategory(p: Pick<Product, "category" | "category_name">): string {
  return p.category || p.category_name || "Uncategorized";
}

export function productFilterCategories(products: readonly ListedProduct[]): string[] {
  return ["all", ...new Set(products.map(productCategory))];
}

export function filterProducts(
  products: readonly ListedProduct[],
  category: string,
  search: string,
): ListedProduct[] {
  const needle = search.trim().toLowerCase();
  return products.filter(
    (p) =>
      (category === "all" || productCategory(p) === category) &&
      (needle === "" ||
        p.name.toLowerCase().includes(needle) ||
        (p.description ?? "").toLowerCase().includes(needle)),
  );
}

/** "<n> kcal · P <n>g" when calories or protein are known. */
export function nutritionLine(p: Pick<Product, "calories" | "protein_g">): string {
  const parts: string[] = [];
  if (p.calories !== null && p.calories !== undefined) parts.push(p.calories + " kcal");
  if (p.protein_g !== null && p.protein_g !== undefined) parts.push("P " + p.protein_g + "g");
  return parts.join(" · ");
}

interface NamedItem {
  id: string;
  name: string;
  customization_price?: unknown;
}

function namedPrices(list: unknown, prefix: string): NamedPrice[] {
  return listOf(list).map((raw, k) => {
    const e = isObject(raw) ? raw : {};
    return { id: textOf(e.id) || prefix + "-" + k, name: textOf(e.name), price: numberOf(e.price) ?? 0 };
  });
}

function fromItems(ids: readonly unknown[], items: readonly NamedItem[], priced: boolean): NamedPrice[] {
  return ids.map((id) => {
    const item = items.find((i) => i.id === String(id));
    return {
      id: String(id),
      name: item?.name ?? String(id),
      price: priced ? (numberOf(item?.customization_price) ?? 0) : 0,
    };
  });
}

function nutrientOf(p: ListedProduct, snake: keyof Product, camel: string): Nutrient {
  const nutrition = isObject(p.nutrition) ? p.nutrition : {};
  const v = numberOf(firstOf(p[snake], nutrition[camel], nutrition[snake as string]));
  return v === undefined ? "" : v;
}

function openStep(raw: unknown, i: number): StepDraft {
  const s = isObject(raw) ? raw : {};
  const min = numberOf(firstOf(s.minSelections, s.min)) ?? 0;
  const allowQty = firstOf(s.qty, s.allowQty) === true;
  return {
    id: textOf(s.id) || "step-" + i,
    name: textOf(s.name),
    required: s.required === true || min > 0,
    multiple: s.multiple === true,
    allowQty,
    qty: allowQty,
    options: listOf(s.options).map((rawOption, j) => {
      const o = isObject(rawOption) ? rawOption : {};
      return {
        id: textOf(o.id) || "opt-" + i + "-" + j,
        name: textOf(o.name),
        price: numberOf(firstOf(o.price, o.priceDelta)) ?? 0,
        extrasGroup: textOf(o.extrasGroup),
        removablesGroup: textOf(firstOf(o.removablesGroup, o.includeGroup)),
        extras: namedPrices(o.extras, "ex-" + i + "-" + j),
        removables: namedPrices(o.removables, "rm-" + i + "-" + j),
      };
    }),
  };
}

/** The form filled from a listed product; `image_url` is the shown image, never sent unless changed. */
export function draftFromProduct(p: ListedProduct, items: readonly NamedItem[]): MenuProductDraft {
  const customization = isObject(p.customization) ? p.customization : {};
  const defaults = listOf(p.default_inventory_items).map(String);
  const removable = listOf(p.removable_inventory_items).map(String);
  const addons = listOf(firstOf(nonEmptyList(p.customize_addons), customization.addons));
  const removals = listOf(firstOf(nonEmptyList(p.customize_removables), customization.removables));
  const customizable = p.is_customizable === true || p.is_pizza === true;
  return {
    ...emptyProductDraft(),
    name: p.name,
    description: p.description ?? "",
    price: p.price ?? 0,
    category: productCategory(p) === "Uncategorized" ? "" : productCategory(p),
    category_id: p.category_id ?? "",
    image_url: p.image_url ?? "",
    available: p.available !== false,
    is_featured: p.is_featured === true,
    is_customizable: customizable,
    is_pizza: customizable,
    default_ingredients: defaults,
    default_inventory_items: defaults,
    removable_inventory_items: removable,
    customize_addons: addons.length > 0 ? namedPrices(addons, "ex") : fromItems(defaults, items, true),
    customize_removables:
      removals.length > 0
        ? namedPrices(removals, "rm").map((r) => ({ ...r, price: r.price }))
        : fromItems(removable, items, false),
    addonsQty: customization.addonsQty !== false,
    modifiers: listOf(p.modifiers).map(openStep),
    recipe: listOf(p.recipe).map((raw) => {
      const line = isObject(raw) ? raw : {};
      return {
        inventory_item_id: textOf(line.inventory_item_id),
        inventory_item_name: textOf(line.inventory_item_name),
        quantity: numberOf(line.quantity) ?? 0,
        unit: textOf(line.unit),
      };
    }),
    calories: nutrientOf(p, "calories", "calories"),
    protein_g: nutrientOf(p, "protein_g", "proteinG"),
    carbs_g: nutrientOf(p, "carbs_g", "carbsG"),
    fat_g: nutrientOf(p, "fat_g", "fatG"),
    fiber_g: nutrientOf(p, "fiber_g", "fiberG"),
    sodium_mg: nutrientOf(p, "sodium_mg", "sodiumMg"),
    allergens: listOf(firstOf(nonEmptyList(p.allergens), isObject(p.nutrition) ? p.nutrition.allergens : []))
      .map(String)
      .join(", "),
    sort_order: p.sort_order ?? 999,
  };
}

function nonEmptyList(value: unknown): unknown {
  return Array.isArray(value) && value.length > 0 ? value : undefined;
}

const problem = (name: "nameRequired" | "categoryRequired"): InputProblem => ({
  key: "menuManager.problems." + name,
});

/** The product's own price as typed into its form: a comma is the decimal point. */
export const PRODUCT_PRICE: AmountRule = { ...MONEY, negativeKey: "menuManager.problems.negativePrice" };

/** Why a product save is refused (its alert text), or null. */
export function productProblem(draft: MenuProductDraft): InputProblem | null {
  if (draft.name.trim() === "") return problem("nameRequired");
  if (draft.category.trim() === "") return problem("categoryRequired");
  const price = amountTextProblem(draft.price, PRODUCT_PRICE);
  if (price) return price;
  // A till question's extra at a negative price would take money off the product.
  const prices = [
    ...draft.customize_addons,
    ...draft.modifiers.flatMap((step) => step.options.flatMap((o) => [o, ...o.extras])),
  ].map((e) => amountTextProblem(e.price, PRICE));
  const extra = prices.find((p) => p !== null);
  if (extra) return extra;
  const removables = [
    ...draft.customize_removables,
    ...draft.modifiers.flatMap((step) => step.options.flatMap((o) => o.removables)),
  ];
  const measured = [
    ...removables.map((e) => amountTextProblem(e.price, { negative: true })),
    ...draft.recipe.map((r) => amountTextProblem(r.quantity)),
    ...NUTRIENT_KEYS.map((key) => amountTextProblem(draft[key])),
  ];
  const unreadable = measured.find((p) => p !== null);
  if (unreadable) return unreadable;
  return nameProblem(draft.name) ?? descriptionProblem(draft.description);
}

/** The parent id a listed category sits under; "" for a main category. */
function parentIdOf(categories: readonly TreeCategory[], c: TreeCategory): string {
  if (isRootCategory(categories, c)) return "";
  const parent = findParent(categories, c);
  return parent ? String(parent.id ?? "") : "";
}

/**
 * Why a category save is refused, or null (an empty name is the form's own
 * check): the name fits and no other category anywhere in the tree has it,
 * since products and the till find a category by its name (a main "pizza"
 * beside "Pizza" under Mains would take the other's products).
 */
export function categoryProblem(
  draft: MenuCategoryDraft,
  categories: readonly (TreeCategory & { id: string; name: string })[],
  editingId: string | null,
): InputProblem | null {
  const others = categories.filter((c) => c.id !== editingId);
  const siblings = others
    .filter((c) => parentIdOf(categories, c) === draft.parent_category_id)
    .map((c) => c.name);
  const own = nameProblem(draft.name, siblings);
  if (own) return own;
  const name = draft.name.trim();
  // A name kept as it was is not asked about again: an older menu may hold it twice.
  const kept = categories.some((c) => c.id === editingId && sameName(c.name, name));
  const elsewhere = name === "" || kept ? undefined : others.find((c) => sameName(c.name, name));
  if (elsewhere) {
    const parentId = parentIdOf(categories, elsewhere);
    const parent = parentId === "" ? undefined : categories.find((c) => c.id === parentId);
    return parent
      ? { key: "menuManager.problems.categoryNameUnder", values: { name, parent: parent.name.trim() } }
      : { key: "menuManager.problems.categoryNameMain", values: { name } };
  }
  return descriptionProblem(draft.description);
}

function named(list: readonly NamedPrice[], priced: boolean): { id: string; name: string; price: number }[] {
  return list
    .filter((e) => e.name.trim() !== "")
    .map((e) => ({ id: e.id, name: e.name.trim(), price: priced ? amountOr(e.price, 0) : 0 }));
}

function libraryRows(extras: readonly Extra[], group: string, hidden: readonly string[], priced: boolean) {
  return extrasInGroup(extras, group, hidden)
    .filter((e) => e.name.trim() !== "")
    .map((e) => ({ id: e.id, name: e.name.trim(), price: priced ? e.price : 0 }));
}

function nutrient(v: Nutrient): number | null {
  const reading = readHeldAmount(v);
  return "value" in reading ? reading.value : null;
}

export interface SaveContext {
  /** The product as it was opened; null for a new product. */
  opened: ListedProduct | null;
  categories: readonly { id: string; name: string }[];
  extras: readonly Extra[];
  hiddenGroups: readonly string[];
  /** The image was chosen or typed in this form. */
  imageChanged: boolean;
}

/** The record handed to the menu service's product writes. */
export function savedProduct(draft: MenuProductDraft, context: SaveContext): JsonObject {
  const { opened, categories, extras, hiddenGroups } = context;
  const addons = named(draft.customize_addons, true);
  const removables = named(draft.customize_removables, true);
  const modifiers = draft.modifiers.map((s) => ({
    id: s.id,
    name: s.name.trim(),
    required: s.required,
    multiple: s.multiple,
    qty: s.allowQty,
    allowQty: s.allowQty,
    options: s.options.map((o) => ({
      id: o.id,
      name: o.name.trim(),
      price: amountOr(o.price, 0),
      extrasGroup: o.extrasGroup,
      removablesGroup: o.removablesGroup,
      // A library category gives the option that category's extras as they are now.
      extras: o.extrasGroup ? libraryRows(extras, o.extrasGroup, hiddenGroups, true) : named(o.extras, true),
      removables: o.removablesGroup
        ? libraryRows(extras, o.removablesGroup, hiddenGroups, false)
        : named(o.removables, true),
    })),
  }));
  const allergens = draft.allergens
    .split(",")
    .map((a) => a.trim())
    .filter((a) => a !== "");
  const nutrition = {
    calories: nutrient(draft.calories),
    proteinG: nutrient(draft.protein_g),
    carbsG: nutrient(draft.carbs_g),
    fatG: nutrient(draft.fat_g),
    fiberG: nutrient(draft.fiber_g),
    sodiumMg: nutrient(draft.sodium_mg),
    allergens,
  };
  // The category goes by id: the chosen name's category, else the opened product's own
  // when its category was not changed, else the chosen name itself.
  const chosen = draft.category.trim();
  const byId = categories.find((c) => c.id === draft.category_id && c.name === chosen);
  const byName = byId ?? categories.find((c) => c.name === chosen);
  const unchanged = opened !== null && productCategory(opened) === chosen;
  const categoryId = byName?.id || (unchanged ? opened?.category_id : null) || chosen;
  const product: JsonObject = {
    name: draft.name.trim(),
    description: draft.description,
    price: amountOr(draft.price, 0),
    category_id: categoryId,
    category_name: chosen || null,
    available: draft.available,
    is_featured: draft.is_featured,
    is_customizable: draft.is_customizable,
    is_pizza: draft.is_customizable,
    sort_order: numberOf(draft.sort_order) ?? 0,
    modifiers,
    recipe: draft.recipe.map((r) => ({ ...r, quantity: amountOr(r.quantity, 0) })),
    nutrition,
    customization: {
      defaultInventoryItemIds: draft.default_inventory_items,
      removableInventoryItemIds: draft.removable_inventory_items,
      addons,
      removables,
      addonsQty: draft.addonsQty,
    },
  };
  // A product listed from the stored menu may carry only its 96 px thumbnail: an image
  // the form did not change goes back only when it is the cloud's own.
  const onlyThumbnail = opened !== null && !context.imageChanged && opened.image_uncached === true;
  if (onlyThumbnail) product.image_uncached = true;
  else product.image_url = draft.image_url || null;
  return product;
}

/** The product becomes customisable as soon as it has any named till question. */
export function hasTillQuestions(draft: MenuProductDraft): boolean {
  return (
    draft.modifiers.length > 0 ||
    draft.customize_addons.some((e) => e.name.trim() !== "") ||
    draft.customize_removables.some((e) => e.name.trim() !== "") ||
    draft.modifiers.some((s) => s.options.some((o) => o.name.trim() !== ""))
  );
}

/** Appends a library category's extras to a list, skipping names already there. */
export function fillFromLibrary(
  list: readonly NamedPrice[],
  extras: readonly Extra[],
  group: string,
  hidden: readonly string[],
  priced: boolean,
  prefix: "ex" | "rm" | "opt",
): NamedPrice[] {
  const seen = new Set(list.map((e) => e.name.trim().toLowerCase()));
  const added = extrasInGroup(extras, group, hidden)
    .filter((e) => !seen.has(e.name.trim().toLowerCase()))
    .map((e) => ({ id: makeLocalId(prefix), name: e.name, price: priced ? e.price : 0 }));
  return [...list, ...added];
}

/** Fills a step's options from a library category and names an unnamed step after it. */
export function fillStepFromLibrary(
  step: StepDraft,
  extras: readonly Extra[],
  group: string,
  hidden: readonly string[],
): StepDraft {
  const added = fillFromLibrary(step.options, extras, group, hidden, true, "opt").slice(step.options.length);
  // The blank choice a new step starts with gives way to the library's.
  const kept = step.options.filter((o) => o.name.trim() !== "" || added.length === 0);
  return {
    ...step,
    name: step.name.trim() === "" ? "Choose " + group : step.name,
    options: [...kept, ...added.map((e) => ({ ...emptyOption(), id: e.id, name: e.name, price: e.price }))],
  };
}

export interface CategoryChoice {
  id: string;
  name: string;
  /** The name, with its parent's where another category has the same name. */
  label: string;
}

/** The product form's category choices in tree order, told apart by id. */
export function categoryChoices(
  categories: readonly (TreeCategory & { id: string; name: string })[],
): CategoryChoice[] {
  const rows = categoryTreeRows(categories).map((r) => r.category);
  const count = (name: string) => rows.filter((c) => c.name === name).length;
  return rows.map((c) => {
    const parent = isRootCategory(categories, c) ? undefined : findParent(categories, c);
    const label = count(c.name) > 1 && parent ? c.name + " (" + parent.name + ")" : c.name;
    return { id: c.id, name: c.name, label };
  });
}

/** The note telling where a saved category now sits on the till. */
export function categoryPlacementMessage(
  t: (key: string, values?: TranslationValues) => string,
  name: string,
  parentId: string,
  categories: readonly { id: string; name: string }[],
  existing: boolean,
): string | null {
  if (parentId !== "") {
    const parent = categories.find((c) => c.id === parentId)?.name ?? t("menuManager.parentFallback");
    return t("menuManager.placedUnder", { name, parent, path: parent + " → " + name });
  }
  if (existing) return t("menuManager.placedTop", { name });
  return null;
}
