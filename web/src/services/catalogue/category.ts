// The category record, from the cloud's camelCase, snake_case or PascalCase record, and
// the body a category write sends back.
import { firstOf, isObject, numberOf, present, textOf, type JsonObject } from "../../lib/jsonValues";

export interface Category {
  id: string;
  name: string;
  description: string;
  sort_order: number;
  is_active: boolean;
  created_at: string | null;
  updated_at: string | null;
  /** The parent's id or, in older records, its name. */
  parent_category_id: string | null;
  parentCategoryId: string | null;
}

function textOrNull(value: unknown): string | null {
  return present(value) && value !== "" ? String(value) : null;
}

export function mapCategory(cloud: unknown): Category {
  const c = isObject(cloud) ? cloud : {};
  const parent = textOrNull(firstOf(c.parentCategoryId, c.parent_category_id, c.ParentCategoryId));
  const active = firstOf(c.isActive, c.is_active, c.IsActive);
  return {
    id: textOf(firstOf(c.id, c.Id)),
    name: textOf(firstOf(c.name, c.Name)),
    description: textOf(c.description),
    sort_order: numberOf(firstOf(c.sortOrder, c.sort_order, c.SortOrder)) ?? 999,
    is_active: active !== false,
    created_at: textOrNull(firstOf(c.createdAt, c.created_at)),
    updated_at: textOrNull(firstOf(c.updatedAt, c.updated_at, c.createdAt, c.created_at)),
    parent_category_id: parent,
    parentCategoryId: parent,
  };
}

export function categoryBody(category: JsonObject): JsonObject {
  return {
    name: category.name,
    description: category.description,
    sortOrder: firstOf(category.sort_order, category.sortOrder),
    isActive: firstOf(category.is_active, category.isActive) ?? true,
    parentCategoryId: firstOf(category.parent_category_id, category.parentCategoryId) ?? null,
  };
}
