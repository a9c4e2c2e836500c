// The stock view's pure rules: header figures, filters, the saved item, the
// CSV export and the analytics rows built from the menu's recipes.
import { quotedCsv } from "../../../services/files/csv";
import { numberOf, type JsonObject } from "../../../lib/jsonValues";
import {
  MONEY,
  amountProblem,
  amountTextProblem,
  readHeldAmount,
  nameProblem,
  quantityProblem,
  sameName,
  type InputProblem,
} from "../../../lib/inputRules";
import type { InventoryItem, InventoryMovement } from "./inventoryApi";

export interface StockFigures {
  count: number;
  low: number;
  totalValue: number;
}

export function isLow(item: Pick<InventoryItem, "status">): boolean {
  return item.status === "low_stock" || item.status === "out_of_stock";
}

export function stockFigures(items: readonly InventoryItem[]): StockFigures {
  return {
    count: items.length,
    low: items.filter(isLow).length,
    totalValue: items.reduce((sum, i) => sum + (i.total_value || 0), 0),
  };
}

export interface StockFilter {
  search: string;
  category: string;
  status: string;
}

export const ALL_FILTER = "all";

export function filterItems(items: readonly InventoryItem[], filter: StockFilter): InventoryItem[] {
  const needle = filter.search.trim().toLowerCase();
  return items.filter(
    (i) =>
      (needle === "" || i.name.toLowerCase().includes(needle) || i.sku.toLowerCase().includes(needle)) &&
      (filter.category === ALL_FILTER || i.category === filter.category) &&
      (filter.status === ALL_FILTER || i.status === filter.status),
  );
}

/** A number field of the item form, as loaded or as typed (a comma is the point). */
function typed(value: unknown): number | undefined {
  if (typeof value !== "number" && typeof value !== "string") return undefined;
  const reading = readHeldAmount(value, { negative: true });
  return "value" in reading && reading.value !== null ? reading.value : undefined;
}

const TYPED_FIELDS = ["quantity", "reorder_level", "cost_per_unit", "customization_price"] as const;

/** The item as the form saves it: numbers made numbers, status and value worked out. */
export function savedItem(form: JsonObject): JsonObject {
  const quantity = typed(form.quantity) ?? 0;
  const reorder = typed(form.reorder_level) ?? 0;
  const cost = typed(form.cost_per_unit) ?? 0;
  const saved: JsonObject = {
    ...form,
    quantity,
    reorder_level: reorder,
    cost_per_unit: cost,
    customization_price: typed(form.customization_price) ?? 0,
    status: quantity <= reorder ? "low_stock" : "in_stock",
    total_value: quantity * cost,
  };
  if (!form.expiry_date) delete saved.expiry_date;
  return saved;
}

/** The first missing required field's name, or null. */
export function missingItemField(form: JsonObject): string | null {
  for (const key of ["name", "category", "sku", "unit"]) {
    if (String(form[key] ?? "").trim() === "") return key;
  }
  return null;
}

/**
 * Why the item form cannot be saved once its required fields are there, or
 * null: a name that fits and no other item of its category has, a quantity of at least 0
 * (whole unless the unit measures), and no negative reorder level or cost.
 */
export function itemProblem(
  form: JsonObject,
  items: readonly Pick<InventoryItem, "id" | "name" | "category">[],
): InputProblem | null {
  // Within a category, as the extras library keeps its names (a category there is an extras group).
  const category = String(form.category ?? "");
  const others = items.filter((i) => i.id !== form.id && sameName(i.category, category)).map((i) => i.name);
  // A text that does not read is refused rather than saved as 0.
  for (const key of TYPED_FIELDS) {
    const value = form[key];
    const rule = key === "customization_price" ? { ...MONEY, negative: true } : { negative: true };
    const problem = typeof value === "string" ? amountTextProblem(value, rule) : null;
    if (problem) return problem;
  }
  return (
    nameProblem(String(form.name ?? ""), others) ??
    quantityProblem(typed(form.quantity), String(form.unit ?? "")) ??
    amountProblem(typed(form.reorder_level), "reorder") ??
    amountProblem(typed(form.cost_per_unit), "cost") ??
    amountProblem(typed(form.customization_price), "price")
  );
}

export const CSV_HEADER = [
  "Name",
  "Category",
  "Quantity",
  "Unit",
  "Reorder Level",
  "Cost per Unit",
  "Total Value",
  "Supplier",
  "Location",
  "SKU",
  "Status",
];

export function inventoryCsv(items: readonly InventoryItem[]): string {
  const rows = items.map((i) => [
    i.name,
    i.category,
    i.quantity,
    i.unit,
    i.reorder_level,
    (i.cost_per_unit || 0).toFixed(2),
    (i.total_value || 0).toFixed(2),
    i.supplier_name,
    i.location,
    i.sku,
    i.status,
  ]);
  return quotedCsv([CSV_HEADER, ...rows]);
}

export function csvFileName(now: Date): string {
  const pad = (n: number) => String(n).padStart(2, "0");
  return (
    "inventory_export_" +
    now.getFullYear() +
    "-" +
    pad(now.getMonth() + 1) +
    "-" +
    pad(now.getDate()) +
    ".csv"
  );
}

export interface MovementForm {
  itemId: string;
  type: "in" | "out" | "adjustment";
  quantity: string;
  reason: string;
}

/** A movement is sent only with an item, a quantity of at least 1 and a reason. */
export function movementReady(form: MovementForm): boolean {
  const quantity = typed(form.quantity);
  return form.itemId !== "" && quantity !== undefined && quantity >= 1 && form.reason.trim() !== "";
}

export interface UsageRow {
  product: string;
  ingredient: string;
  quantity: number;
  unit: string;
}

export interface UsageTotal {
  key: string;
  ingredient: string;
  quantity: number;
  unit: string;
  products: string[];
}

interface RecipeProduct {
  name: string;
  recipe: readonly {
    inventory_item_id: unknown;
    inventory_item_name: unknown;
    quantity: unknown;
    unit: unknown;
  }[];
}

export function usageRows(products: readonly RecipeProduct[]): { rows: UsageRow[]; totals: UsageTotal[] } {
  const rows: UsageRow[] = [];
  const totals = new Map<string, UsageTotal>();
  for (const p of products) {
    for (const line of p.recipe) {
      const ingredient = String(line.inventory_item_name ?? "");
      const quantity = numberOf(line.quantity) ?? 0;
      const unit = String(line.unit ?? "");
      rows.push({ product: p.name, ingredient, quantity, unit });
      const key = line.inventory_item_id ? String(line.inventory_item_id) : ingredient;
      const total = totals.get(key) ?? { key, ingredient, quantity: 0, unit, products: [] };
      total.quantity += quantity;
      if (!total.products.includes(p.name)) total.products.push(p.name);
      totals.set(key, total);
    }
  }
  return { rows, totals: [...totals.values()] };
}

export function latestMovements(movements: readonly InventoryMovement[], count = 10): InventoryMovement[] {
  return [...movements]
    .sort((a, b) => String(b.created_at ?? "").localeCompare(String(a.created_at ?? "")))
    .slice(0, count);
}
