// The rules of the product customisation dialog: the product's steps and
// options as the dialog reads them, the inventory overlay, the toppings-step
// test, the deal price and the finished cart line.
import type { Product } from "../services/catalogue/product";
import { extrasOptionsForGroup, type Extra } from "../services/catalogue/extrasGroups";
import type { InventoryItem } from "../services/catalogue/inventoryItem";
import { round2 } from "../lib/round2";

type Raw = Record<string, unknown>;
const isRaw = (v: unknown): v is Raw => v !== null && typeof v === "object" && !Array.isArray(v);
const list = (v: unknown): unknown[] => (Array.isArray(v) ? v : []);
const text = (v: unknown) => (typeof v === "string" ? v.trim() : typeof v === "number" ? String(v) : "");
const num = (v: unknown) => (typeof v === "number" && Number.isFinite(v) ? v : undefined);
const present = (v: unknown) => v !== undefined && v !== null && v !== "";

export interface ToppingItem {
  id: string;
  name: string;
  price: number;
}

export interface StepOption {
  id: string;
  name: string;
  price: number;
  extrasGroup?: string;
  removablesGroup?: string;
  extras: ToppingItem[];
  removables: ToppingItem[];
}

export interface Step {
  id: string;
  name: string;
  required: boolean;
  multiple: boolean;
  allowQty: boolean;
  maxSelections: number;
  options: StepOption[];
}

export interface AddOn {
  id: string;
  name: string;
  customization_price: number;
  customization_category: string;
}

const priceOf = (e: Raw) => num(e.price) ?? num(e.priceDelta) ?? 0;

function toppingItems(raw: unknown, prefix: string, i: number, j: number): ToppingItem[] {
  const out: ToppingItem[] = [];
  list(raw).forEach((entry, k) => {
    const e = isRaw(entry) ? entry : {};
    const name = text(e.name);
    if (name === "") return;
    out.push({ id: present(e.id) ? String(e.id) : prefix + i + "-" + j + "-" + k, name, price: priceOf(e) });
  });
  return out;
}

/** The product's meal-deal steps; options without a name and steps without options are dropped. */
export function normaliseSteps(modifiers: unknown): Step[] {
  const steps: Step[] = [];
  list(modifiers).forEach((entry, i) => {
    const m = isRaw(entry) ? entry : {};
    const options: StepOption[] = [];
    list(m.options).forEach((rawOption, j) => {
      const o = isRaw(rawOption) ? rawOption : {};
      const name = text(o.name);
      if (name === "") return;
      const extrasGroup = text(o.extrasGroup) || undefined;
      const removablesGroup = text(o.removablesGroup) || text(o.includeGroup) || undefined;
      options.push({
        id: present(o.id) ? String(o.id) : "opt-" + i + "-" + j,
        name,
        price: priceOf(o),
        extrasGroup,
        removablesGroup,
        extras: toppingItems(o.extras ?? o.addons, "ex-", i, j),
        removables: toppingItems(o.removables, "rm-", i, j),
      });
    });
    if (options.length === 0) return;
    const multiple = m.multiple === true;
    const allowQty = m.qty === true || m.allowQty === true;
    const n = options.length;
    steps.push({
      id: present(m.id) ? String(m.id) : "step-" + i,
      name: text(m.name) || "Step " + (i + 1),
      required: m.required !== false,
      multiple,
      allowQty,
      maxSelections: allowQty ? Math.max(20, 3 * n) : multiple ? Math.max(2, n) : 1,
      options,
    });
  });
  return steps;
}

/**
 * An option naming an extras or removables group takes that group's inventory
 * extras. A group with no options, or one the tenant hides, leaves the
 * option's own saved list in place: a hidden group would otherwise hand the
 * option every extra of "Other".
 */
export function overlayInventory(steps: Step[], extras: readonly Extra[], hidden: readonly string[]): Step[] {
  if (extras.length === 0) return steps;
  const isHidden = (g: string) => hidden.some((h) => h.trim().toLowerCase() === g.toLowerCase());
  const groupItems = (group: string | undefined): ToppingItem[] | null => {
    if (!group || isHidden(group)) return null;
    const options = extrasOptionsForGroup(extras, group, hidden);
    return options.length > 0 ? options.map((o) => ({ id: o.id, name: o.name, price: o.priceDelta })) : null;
  };
  return steps.map((step) => ({
    ...step,
    options: step.options.map((o) => ({
      ...o,
      extras: groupItems(o.extrasGroup) ?? o.extras,
      removables: groupItems(o.removablesGroup) ?? o.removables,
    })),
  }));
}

function addOnList(raw: unknown, prefix: string): AddOn[] {
  const out: AddOn[] = [];
  list(raw).forEach((entry, index) => {
    const e = isRaw(entry) ? entry : {};
    const name = text(e.name);
    if (name === "") return;
    out.push({
      id: present(e.id) ? String(e.id) : prefix + index,
      name,
      customization_price: num(e.price) ?? num(e.customization_price) ?? 0,
      customization_category: "other",
    });
  });
  return out;
}

/** The product-level add-ons and removables, from the product or else from the inventory. */
export function productLevelLists(
  product: Pick<Product, "customize_addons" | "customize_removables" | "customization"> &
    Partial<Pick<Product, "default_inventory_items" | "removable_inventory_items">>,
  inventory: readonly InventoryItem[],
): { addons: AddOn[]; removables: AddOn[] } {
  const customization = isRaw(product.customization) ? product.customization : {};
  const ownAddons =
    list(product.customize_addons).length > 0 ? product.customize_addons : customization.addons;
  const ownRemovables =
    list(product.customize_removables).length > 0 ? product.customize_removables : customization.removables;
  if (list(ownAddons).length > 0 || list(ownRemovables).length > 0) {
    return { addons: addOnList(ownAddons, "addon-"), removables: addOnList(ownRemovables, "rem-") };
  }
  const asAddOn = (i: InventoryItem): AddOn => ({
    id: i.id,
    name: i.name,
    customization_price: num(i.customization_price) ?? 0,
    customization_category: i.customization_category || "other",
  });
  const defaults = list(product.default_inventory_items).map(String);
  const removable = list(product.removable_inventory_items).map(String);
  return {
    addons: inventory.filter((i) => i.is_customizable).map(asAddOn),
    removables: inventory
      .filter((i) => i.is_removable && defaults.includes(i.id) && removable.includes(i.id))
      .map(asAddOn),
  };
}

/** A step whose options are themselves toppings: shown as one include/leave-out grid. */
export function isToppingsStep(step: Step): boolean {
  if (step.id === "addons" || step.id === "removables") return false;
  const withToppings = step.options.filter((o) => o.extras.length > 0 || o.removables.length > 0);
  if (withToppings.length === 0) return false;
  const own = new Set(step.options.map((o) => o.name.trim().toLowerCase()));
  const names = step.options
    .flatMap((o) => [...o.extras, ...o.removables])
    .map((t) => t.name.trim().toLowerCase());
  const matching = names.filter((n) => own.has(n)).length;
  return matching * 2 >= names.length;
}

export interface ToppingRow {
  key: string;
  name: string;
  extra?: ToppingItem;
  removable?: ToppingItem;
}

export function toppingRows(options: readonly StepOption[]): ToppingRow[] {
  const rows = new Map<string, ToppingRow>();
  const put = (item: ToppingItem, kind: "extra" | "removable") => {
    const key = item.name.toLowerCase();
    const row = rows.get(key) ?? { key, name: item.name };
    row.name = item.name;
    row[kind] = item;
    rows.set(key, row);
  };
  for (const o of options) {
    o.extras.forEach((e) => put(e, "extra"));
    o.removables.forEach((r) => put(r, "removable"));
  }
  return [...rows.values()].sort((a, b) => a.name.localeCompare(b.name, undefined, { sensitivity: "base" }));
}

export const DIRECT = "__direct__";
export const contextKey = (stepId: string, optionIdOrDirect: string) => stepId + "::" + optionIdOrDirect;

export interface Selection {
  /** step id → option id → quantity */
  steps: Record<string, Record<string, number>>;
  /** topping context → extra id → quantity */
  extras: Record<string, Record<string, number>>;
  /** topping context → removable id → removed */
  removed: Record<string, Record<string, boolean>>;
  addons: Record<string, number>;
  removedProduct: string[];
}

export const emptySelection = (): Selection => ({
  steps: {},
  extras: {},
  removed: {},
  addons: {},
  removedProduct: [],
});

interface PriceEntry {
  id: string;
  name: string;
  price: number;
  category: string;
  quantity: number;
}

export interface FinishedLine {
  name: string;
  product_id: string;
  price: number;
  quantity: 1;
  modifications: string[];
  pizza_ingredients: PriceEntry[];
  customized_inventory_items: {
    inventory_item_id: string;
    inventory_item_name: string;
    quantity: number;
    customization_price: number;
  }[];
  removed_inventory_items: {
    inventory_item_id: string;
    inventory_item_name: string;
    customization_price: number;
  }[];
  meal_deal_choices: {
    group_id: string;
    group_name: string;
    options: { id: string; name: string; price: number; quantity: number }[];
  }[];
}

const times = (n: number) => (n > 1 ? " ×" + n : "");

/** Everything chosen, in step order, as the finished line lists it. */
export function buildLine(
  product: { id?: unknown; product_id?: unknown; productId?: unknown; name: string; price: number },
  steps: readonly Step[],
  addons: readonly AddOn[],
  removables: readonly AddOn[],
  sel: Selection,
): FinishedLine {
  const modifications: string[] = [];
  const added: PriceEntry[] = [];
  const removed: { id: string; name: string; price: number; quantity: number }[] = [];
  const choices: FinishedLine["meal_deal_choices"] = [];

  const toppings = (context: string, options: readonly StepOption[], prefix: string) => {
    for (const row of toppingRows(options)) {
      if (row.removable && sel.removed[context]?.[row.removable.id]) {
        modifications.push("Remove: " + prefix + row.removable.name);
        removed.push({
          id: row.removable.id,
          name: prefix + row.removable.name,
          price: row.removable.price,
          quantity: 1,
        });
        continue;
      }
      const qty = row.extra ? (sel.extras[context]?.[row.extra.id] ?? 0) : 0;
      if (row.extra && qty > 0) {
        modifications.push(prefix + row.extra.name + times(qty));
        added.push({
          id: row.extra.id,
          name: prefix + row.extra.name,
          price: row.extra.price,
          category: "meal-deal",
          quantity: qty,
        });
      }
    }
  };

  for (const step of steps) {
    if (isToppingsStep(step)) {
      toppings(contextKey(step.id, DIRECT), step.options, "");
      continue;
    }
    const chosen = step.options.filter((o) => (sel.steps[step.id]?.[o.id] ?? 0) > 0);
    if (chosen.length === 0) continue;
    const group: FinishedLine["meal_deal_choices"][number] = {
      group_id: step.id,
      group_name: step.name,
      options: [],
    };
    for (const o of chosen) {
      const qty = sel.steps[step.id][o.id];
      const label = step.name + ": " + o.name;
      modifications.push(label + times(qty));
      added.push({ id: o.id, name: label, price: o.price, category: "meal-deal", quantity: qty });
      group.options.push({ id: o.id, name: o.name, price: o.price, quantity: qty });
      toppings(contextKey(step.id, o.id), [o], o.name + ": ");
    }
    choices.push(group);
  }
  for (const a of addons) {
    const qty = sel.addons[a.id] ?? 0;
    if (qty <= 0) continue;
    modifications.push(a.name + times(qty));
    added.push({
      id: a.id,
      name: a.name,
      price: a.customization_price,
      category: a.customization_category,
      quantity: qty,
    });
  }
  const removedProduct = removables.filter((r) => sel.removedProduct.includes(r.id));
  for (const r of removedProduct) modifications.push("Remove: " + r.name);

  const removedAll = [
    ...removedProduct.map((r) => ({ id: r.id, name: r.name, price: r.customization_price, quantity: 1 })),
    ...removed,
  ];
  const gross =
    product.price +
    added.reduce((sum, e) => sum + e.price * e.quantity, 0) -
    removedAll.reduce((sum, r) => sum + (r.price > 0 ? r.price * r.quantity : 0), 0);

  return {
    name: product.name,
    product_id: String(product.id ?? product.product_id ?? product.productId ?? ""),
    price: Math.max(0, round2(gross)),
    quantity: 1,
    modifications,
    pizza_ingredients: added,
    customized_inventory_items: added.map((e) => ({
      inventory_item_id: e.id,
      inventory_item_name: e.name,
      quantity: e.quantity,
      customization_price: e.price,
    })),
    removed_inventory_items: removedAll.map((r) => ({
      inventory_item_id: r.id,
      inventory_item_name: r.name,
      customization_price: r.price,
    })),
    meal_deal_choices: choices,
  };
}
