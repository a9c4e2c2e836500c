// What the cloud refuses of the back office's writes, answered in its error
// form ({error} with 400, or 409 for a name already used). The station's forms
// check the same limits first, so these answers are the cloud's last word.
import { HttpFailure } from "./http.js";
import type { Json, JsonObject } from "./state.js";

export const NAME_MAX_LENGTH = 120;
export const TEXT_MAX_LENGTH = 500;

/** Units that measure; stock in any other unit is counted in whole numbers. */
const MEASURED_UNITS = new Set(["kg", "g", "liters", "litres", "liter", "litre", "l", "ml"]);

const sameName = (a: Json | undefined, b: string) => typeof a === "string" && a.trim().toLowerCase() === b.trim().toLowerCase();

export function checkLength(record: JsonObject, field: string, max: number): void {
  const value = record[field];
  if (typeof value === "string" && value.trim().length > max) {
    throw new HttpFailure(400, field + " must be at most " + max + " characters");
  }
}

export function checkNotNegative(record: JsonObject, field: string): void {
  const value = record[field];
  if (value === undefined || value === null) return;
  if (typeof value !== "number" || !Number.isFinite(value)) throw new HttpFailure(400, field + " must be a number");
  if (value < 0) throw new HttpFailure(400, field + " cannot be negative");
}

/** Refuses a name that another record of `others` (not the one with `selfId`) has. */
export function checkUniqueName(name: Json | undefined, others: readonly JsonObject[], selfId: string | null, noun: string): void {
  if (typeof name !== "string" || name.trim() === "") return;
  if (others.some((o) => o.id !== selfId && sameName(o.name, name))) {
    throw new HttpFailure(409, "A " + noun + ' named "' + name.trim() + '" already exists');
  }
}

const objects = (value: Json | undefined): JsonObject[] =>
  Array.isArray(value) ? value.filter((v): v is JsonObject => !!v && typeof v === "object" && !Array.isArray(v)) : [];

/** The extras a product offers at a price: its add-ons, its till questions' options and their extras. */
function pricedExtras(product: JsonObject): JsonObject[] {
  const customization = objects([product.customization ?? null])[0] ?? {};
  const options = objects(product.modifiers).flatMap((step) => objects(step.options));
  return [...objects(customization.addons), ...options, ...options.flatMap((o) => objects(o.extras))];
}

/** A product or category as it would be stored. */
export function checkMenuRecord(record: JsonObject): void {
  checkLength(record, "name", NAME_MAX_LENGTH);
  checkLength(record, "description", TEXT_MAX_LENGTH);
  checkNotNegative(record, "price");
  for (const extra of pricedExtras(record)) {
    if (typeof extra.price === "number" && extra.price < 0) throw new HttpFailure(400, "extra prices cannot be negative");
  }
}

const parentOf = (category: JsonObject) => {
  const parent = category.parentCategoryId ?? category.parent_category_id;
  return typeof parent === "string" ? parent : "";
};

/** A category's name is unique among the categories under the same parent. */
export function checkCategoryName(record: JsonObject, categories: readonly JsonObject[], selfId: string | null): void {
  const siblings = categories.filter((c) => parentOf(c) === parentOf(record));
  checkUniqueName(record.name, siblings, selfId, "category");
}

/** An inventory item as it would be stored: names unique within their category. */
export function checkInventoryItem(record: JsonObject, items: readonly JsonObject[], selfId: string | null): void {
  checkLength(record, "name", NAME_MAX_LENGTH);
  for (const field of ["quantity", "reorderLevel", "costPerUnit", "customizationPrice"]) checkNotNegative(record, field);
  const quantity = record.quantity;
  const unit = typeof record.unit === "string" ? record.unit.trim().toLowerCase() : "";
  if (typeof quantity === "number" && !Number.isInteger(quantity) && !MEASURED_UNITS.has(unit)) {
    throw new HttpFailure(400, "quantity must be a whole number for unit " + (unit || "each"));
  }
  const category = typeof record.category === "string" ? record.category : "";
  checkUniqueName(record.name, items.filter((i) => sameName(i.category ?? "", category)), selfId, "stock item");
}

/** The settings fields with bounds; others are stored as sent. */
export function checkSettings(update: JsonObject): void {
  // An emptied field ("") is left to the reader's default, as before.
  if (update.vatRate !== undefined && update.vatRate !== null && update.vatRate !== "") {
    const rate = update.vatRate;
    if (typeof rate !== "number" || !Number.isFinite(rate) || rate < 0 || rate > 100) {
      throw new HttpFailure(400, "vatRate must be a number from 0 to 100");
    }
  }
  checkLength(update, "restaurantName", NAME_MAX_LENGTH);
  checkLength(update, "restaurantAddress", TEXT_MAX_LENGTH);
}
