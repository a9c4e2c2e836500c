// Customisable inventory items seen as paid add-ons, grouped by their
// category, with a per-tenant list of groups the screens leave out.

/** What the extras read of an inventory item. */
export interface ExtrasInventoryItem {
  id?: string | null;
  name?: string | null;
  category?: string | null;
  quantity?: unknown;
  unit?: unknown;
  is_customizable?: boolean | null;
  isCustomizable?: boolean | null;
  customization_price?: unknown;
  customizationPrice?: unknown;
  is_removable?: boolean | null;
  isRemovable?: boolean | null;
}

export interface Extra {
  id: string;
  name: string;
  group: string;
  price: number;
  stock: number | null;
  unit: string;
  isRemovable: boolean;
}

export const OTHER_GROUP = "Other";
export const DEFAULT_EXTRAS_GROUPS = [
  "Sauces",
  "Drinks",
  "Salads",
  "Sides",
  "Toppings",
  OTHER_GROUP,
] as const;
export const HIDDEN_GROUPS_KEY_PREFIX = "cvl.extras.hiddenGroups.";

export function loadHiddenGroups(tenantId: string | null | undefined): string[] {
  if (!tenantId) return [];
  try {
    const raw = localStorage.getItem(HIDDEN_GROUPS_KEY_PREFIX + tenantId);
    if (!raw) return [];
    const parsed: unknown = JSON.parse(raw);
    if (!Array.isArray(parsed)) return [];
    return parsed.filter((v): v is string => typeof v === "string" && v.trim() !== "");
  } catch {
    return [];
  }
}

export function saveHiddenGroups(tenantId: string, names: readonly string[]): void {
  try {
    localStorage.setItem(HIDDEN_GROUPS_KEY_PREFIX + tenantId, JSON.stringify(names));
  } catch {
    // A full or blocked storage only means the list is not remembered.
  }
}

function isHidden(name: string, hidden: readonly string[]): boolean {
  const lower = name.toLowerCase();
  return lower !== OTHER_GROUP.toLowerCase() && hidden.some((h) => h.trim().toLowerCase() === lower);
}

export function normalizeExtrasGroup(
  name: string | null | undefined,
  hidden: readonly string[] = [],
): string {
  const group = (name ?? "").trim();
  if (group === "" || isHidden(group, hidden)) return OTHER_GROUP;
  return group;
}

const collator = new Intl.Collator(undefined, { sensitivity: "base" });

export function extrasGroupNames(
  extras: readonly Extra[],
  customNames: readonly string[] = [],
  hidden: readonly string[] = [],
): string[] {
  const names: string[] = [];
  const add = (n: string) => {
    if (!names.some((x) => collator.compare(x, n) === 0)) names.push(n);
  };
  DEFAULT_EXTRAS_GROUPS.filter((g) => !isHidden(g, hidden)).forEach(add);
  extras.forEach((e) => add(normalizeExtrasGroup(e.group, hidden)));
  customNames
    .map((n) => n.trim())
    .filter((n) => n !== "" && !isHidden(n, hidden))
    .forEach(add);
  return names.sort(collator.compare);
}

export function extrasInGroup(
  extras: readonly Extra[],
  group: string,
  hidden: readonly string[] = [],
): Extra[] {
  const wanted = normalizeExtrasGroup(group, hidden).toLowerCase();
  return extras.filter((e) => normalizeExtrasGroup(e.group, hidden).toLowerCase() === wanted);
}

export interface ExtraOption {
  id: string;
  name: string;
  priceDelta: number;
}

export function extrasOptionsForGroup(
  extras: readonly Extra[],
  group: string | null | undefined,
  hidden: readonly string[] = [],
): ExtraOption[] {
  if (!group || group.trim() === "") return [];
  return extrasInGroup(extras, group, hidden)
    .filter((e) => e.name.trim() !== "")
    .map((e) => ({ id: e.id, name: e.name.trim(), priceDelta: e.price || 0 }));
}

function priceOf(item: ExtrasInventoryItem): number {
  const v = item.customization_price ?? item.customizationPrice;
  return typeof v === "number" && Number.isFinite(v) ? v : 0;
}

export function isCustomizableItem(item: ExtrasInventoryItem): boolean {
  return item.is_customizable === true || item.isCustomizable === true || priceOf(item) > 0;
}

export function inventoryItemToExtra(item: ExtrasInventoryItem): Extra {
  return {
    id: String(item.id ?? "").trim(),
    name: String(item.name ?? "").trim(),
    group: String(item.category ?? "").trim() || OTHER_GROUP,
    price: priceOf(item),
    stock: typeof item.quantity === "number" && Number.isFinite(item.quantity) ? item.quantity : null,
    unit: typeof item.unit === "string" && item.unit !== "" ? item.unit : "each",
    isRemovable: item.is_removable === true || item.isRemovable === true,
  };
}

export function customizableInventoryExtras(items: readonly ExtrasInventoryItem[]): Extra[] {
  return items
    .filter(isCustomizableItem)
    .map(inventoryItemToExtra)
    .filter((e) => e.id !== "" && e.name !== "")
    .sort((a, b) => collator.compare(a.group, b.group) || collator.compare(a.name, b.name));
}

export function extraToInventoryItem(extra: Extra) {
  return {
    name: extra.name,
    category: extra.group || OTHER_GROUP,
    quantity: typeof extra.stock === "number" && Number.isFinite(extra.stock) ? extra.stock : 0,
    unit: "each",
    is_customizable: true,
    customization_price: extra.price,
    is_removable: extra.isRemovable,
  };
}
