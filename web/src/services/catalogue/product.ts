// The product record the ordering screens work with, built from the cloud's
// camelCase record, and the body a product write sends back.
import { firstOf, isObject, listOf, numberOf, present, textOf, type JsonObject } from "../../lib/jsonValues";

export interface ProductOption {
  id: string;
  name: string;
  price: number;
}

export interface RecipeLine {
  inventory_item_id: unknown;
  inventory_item_name: unknown;
  quantity: unknown;
  unit: unknown;
}

export interface Product {
  id: string;
  name: string;
  description: string;
  price: number;
  category: string;
  category_id: string | null;
  category_name: string | null;
  image_url: string | null;
  image_thumb_url?: string;
  available: boolean;
  is_featured: boolean;
  is_customizable: boolean;
  sort_order: number;
  modifiers: unknown[];
  recipe: RecipeLine[];
  nutrition: JsonObject;
  calories: number | null;
  protein_g: number | null;
  carbs_g: number | null;
  fat_g: number | null;
  fiber_g: number | null;
  sodium_mg: number | null;
  allergens: unknown[];
  customization: JsonObject;
  customize_addons: ProductOption[];
  customize_removables: ProductOption[];
  default_inventory_items: unknown[];
  removable_inventory_items: unknown[];
  created_at: string | null;
}

/**
 * A product as local storage keeps it. When the full inline image was too
 * long to keep, only the thumbnail is stored and `image_uncached` says that
 * `image_url` is not the product's image, so no screen writes it back.
 */
export type StoredProduct = Product & { image_uncached?: true };

function options(value: unknown): ProductOption[] {
  const result: ProductOption[] = [];
  listOf(value).forEach((raw, index) => {
    const entry = isObject(raw) ? raw : {};
    const name = textOf(entry.name).trim();
    if (name === "") return;
    const id = present(entry.id) && entry.id !== "" ? String(entry.id) : "opt-" + index;
    result.push({ id, name, price: numberOf(entry.price) ?? 0 });
  });
  return result;
}

function nutrient(nutrition: JsonObject, camel: string, snake: string): number | null {
  return numberOf(firstOf(nutrition[camel], nutrition[snake])) ?? null;
}

function textOrNull(value: unknown): string | null {
  return present(value) ? String(value) : null;
}

export function mapProduct(cloud: unknown): Product {
  const p = isObject(cloud) ? cloud : {};
  const nutrition = isObject(p.nutrition) ? p.nutrition : {};
  const rawCustomization = isObject(p.customization) ? p.customization : {};
  const addons = options(firstOf(rawCustomization.addons, p.customizeAddons));
  const removables = options(firstOf(rawCustomization.removables, p.customizeRemovables));
  const customization: JsonObject = { ...rawCustomization };
  if (present(rawCustomization.addons)) customization.addons = addons;
  if (present(rawCustomization.removables)) customization.removables = removables;
  const categoryId = textOrNull(p.categoryId);
  const categoryName = textOrNull(p.categoryName);
  return {
    id: textOf(p.id),
    name: textOf(p.name),
    description: textOf(p.description),
    price: numberOf(p.price) ?? 0,
    category: categoryName || categoryId || "",
    category_id: categoryId,
    category_name: categoryName,
    image_url: typeof p.imageUrl === "string" && p.imageUrl !== "" ? p.imageUrl : null,
    available: p.available !== false,
    is_featured: p.isFeatured === true,
    is_customizable: p.isCustomizable === true,
    sort_order: numberOf(firstOf(p.sortOrder, p.SortOrder)) ?? 999,
    modifiers: listOf(p.modifiers),
    recipe: listOf(p.recipe).map((raw) => {
      const line = isObject(raw) ? raw : {};
      return {
        inventory_item_id: line.inventoryItemId,
        inventory_item_name: line.inventoryItemName,
        quantity: line.quantity,
        unit: line.unit,
      };
    }),
    nutrition,
    calories: nutrient(nutrition, "calories", "calories"),
    protein_g: nutrient(nutrition, "proteinG", "protein_g"),
    carbs_g: nutrient(nutrition, "carbsG", "carbs_g"),
    fat_g: nutrient(nutrition, "fatG", "fat_g"),
    fiber_g: nutrient(nutrition, "fiberG", "fiber_g"),
    sodium_mg: nutrient(nutrition, "sodiumMg", "sodium_mg"),
    allergens: listOf(nutrition.allergens),
    customization,
    customize_addons: addons,
    customize_removables: removables,
    default_inventory_items: listOf(
      firstOf(rawCustomization.defaultInventoryItemIds, rawCustomization.default_inventory_item_ids),
    ),
    removable_inventory_items: listOf(
      firstOf(rawCustomization.removableInventoryItemIds, rawCustomization.removable_inventory_item_ids),
    ),
    created_at: textOrNull(p.createdAt),
  };
}

function nonEmpty(value: unknown): boolean {
  return Array.isArray(value) && value.length > 0;
}

/** Such a product opens the customisation dialog instead of going straight into the order. */
export function productNeedsCustomising(product: Partial<Product> & { is_pizza?: unknown }): boolean {
  const customization = isObject(product.customization) ? product.customization : {};
  return (
    product.is_customizable === true ||
    product.is_pizza === true ||
    nonEmpty(product.modifiers) ||
    nonEmpty(product.removable_inventory_items) ||
    nonEmpty(product.customize_addons) ||
    nonEmpty(product.customize_removables) ||
    nonEmpty(customization.addons) ||
    nonEmpty(customization.removables)
  );
}

function numberOrNull(value: unknown): number | null {
  return numberOf(value) ?? null;
}

/** The body of a product create or update, from a product in any of the page's forms. */
export function productBody(product: JsonObject): JsonObject {
  const body: JsonObject = {
    name: product.name,
    price: numberOf(product.price) ?? 0,
    description: product.description,
    categoryId: firstOf(product.category_id, product.categoryId, product.category),
    categoryName: firstOf(product.category_name, product.categoryName),
    available: product.available,
    isFeatured: firstOf(product.is_featured, product.isFeatured),
    isCustomizable: firstOf(product.is_customizable, product.isCustomizable),
    sortOrder: firstOf(product.sort_order, product.sortOrder),
    modifiers: product.modifiers,
    recipe: listOf(product.recipe).map((raw) => {
      const line = isObject(raw) ? raw : {};
      return {
        inventoryItemId: firstOf(line.inventory_item_id, line.inventoryItemId),
        inventoryItemName: firstOf(line.inventory_item_name, line.inventoryItemName),
        quantity: numberOf(line.quantity) ?? 0,
        unit: line.unit,
      };
    }),
    nutrition: isObject(product.nutrition)
      ? product.nutrition
      : {
          calories: numberOrNull(product.calories),
          proteinG: numberOrNull(product.protein_g),
          carbsG: numberOrNull(product.carbs_g),
          fatG: numberOrNull(product.fat_g),
          fiberG: numberOrNull(product.fiber_g),
          sodiumMg: numberOrNull(product.sodium_mg),
          allergens: listOf(product.allergens),
        },
    customization: isObject(product.customization)
      ? product.customization
      : {
          defaultInventoryItemIds: listOf(
            firstOf(product.default_inventory_items, product.default_ingredients),
          ),
          removableInventoryItemIds: listOf(product.removable_inventory_items),
          addons: listOf(product.customize_addons),
          removables: listOf(product.customize_removables),
        },
  };
  // A stored copy without its full image must not erase the cloud's image.
  if (product.image_uncached !== true) body.imageUrl = firstOf(product.image_url, product.imageUrl) ?? null;
  return body;
}
