// The till's cart: adding products, changing lines, keeping it across reloads
// under `pos_cart`, and dropping lines whose product left the menu.
import type { PricedLine } from "../../services/pricing/discounts";
import type { FinishedLine } from "../../ui/customization";

export const POS_CART_KEY = "pos_cart";

export interface PosCartProduct {
  id: string;
  name: string;
  price: number;
  [key: string]: unknown;
}

export interface PosCartLine {
  lineId: string;
  product: PosCartProduct;
  quantity: number;
  /** The unit price: the customised price, else the product's. */
  total_price?: number;
  notes?: string;
  modifications: string[];
  pizza_ingredients: FinishedLine["pizza_ingredients"];
  customized_inventory_items: FinishedLine["customized_inventory_items"];
  removed_inventory_items: FinishedLine["removed_inventory_items"];
}

type NewId = () => string;
const randomId: NewId = () => crypto.randomUUID();

function finite(value: unknown): number | undefined {
  return typeof value === "number" && Number.isFinite(value) ? value : undefined;
}

export function lineUnitPrice(line: Pick<PosCartLine, "total_price" | "product">): number {
  return finite(line.total_price) ?? finite(line.product?.price) ?? 0;
}

/** The cart as the pricing rules read it. */
export function pricedLines(cart: readonly PosCartLine[]): PricedLine[] {
  return cart.map((l) => ({
    productId: String(l.product.id),
    price: lineUnitPrice(l),
    quantity: l.quantity,
  }));
}

export function lineAmount(line: Pick<PosCartLine, "total_price" | "product" | "quantity">): number {
  return lineUnitPrice(line) * line.quantity;
}

function isPlain(line: PosCartLine): boolean {
  return (line.modifications?.length ?? 0) === 0 && (line.customized_inventory_items?.length ?? 0) === 0;
}

/** A plain product joins the first plain line of the same product, else starts a line of 1. */
export function addPlainProduct(
  cart: readonly PosCartLine[],
  product: PosCartProduct,
  newId: NewId = randomId,
): PosCartLine[] {
  const at = cart.findIndex((line) => line.product.id === product.id && isPlain(line));
  if (at >= 0) return cart.map((line, i) => (i === at ? { ...line, quantity: line.quantity + 1 } : line));
  return [
    ...cart,
    {
      lineId: newId(),
      product,
      quantity: 1,
      total_price: product.price,
      modifications: [],
      pizza_ingredients: [],
      customized_inventory_items: [],
      removed_inventory_items: [],
    },
  ];
}

/**
 * The customisation dialog's finished line as a cart line of its own; null
 * when neither the line nor the product has an id.
 */
export function customisedCartLine(
  product: PosCartProduct,
  finished: FinishedLine,
  newId: NewId = randomId,
): PosCartLine | null {
  const id = String(finished.product_id || product.id || "");
  if (id === "") return null;
  return {
    lineId: newId(),
    product: { ...product, id, name: finished.name, price: finished.price },
    quantity: 1,
    total_price: finished.price,
    modifications: finished.modifications,
    pizza_ingredients: finished.pizza_ingredients,
    customized_inventory_items: finished.customized_inventory_items,
    removed_inventory_items: finished.removed_inventory_items,
  };
}

/** − and + change the quantity; 0 or less removes the line. */
export function setLineQuantity(
  cart: readonly PosCartLine[],
  lineId: string,
  quantity: number,
): PosCartLine[] {
  if (quantity <= 0) return cart.filter((line) => line.lineId !== lineId);
  return cart.map((line) => (line.lineId === lineId ? { ...line, quantity } : line));
}

/** The stored cart; a line saved before lines had ids gets a "legacy-" one. Unreadable storage is an empty cart. */
export function restoreCart(stored: string | null): PosCartLine[] {
  if (!stored) return [];
  let parsed: unknown;
  try {
    parsed = JSON.parse(stored);
  } catch {
    return [];
  }
  if (!Array.isArray(parsed)) return [];
  return parsed
    .filter((line): line is PosCartLine => !!line && typeof line === "object" && !!line.product)
    .map((line, index) =>
      line.lineId ? line : { ...line, lineId: "legacy-" + (line.product.id || "x") + "-" + index },
    );
}

/** What a stored cart gives back once checked: lines to sell, lines waiting for the menu's price, and lines dropped. */
export interface CheckedCart {
  cart: PosCartLine[];
  /** Right in all but the price; the menu's price repairs them, else they go. */
  held: PosCartLine[];
  dropped: number;
}

function wholePositive(value: unknown): boolean {
  return typeof value === "number" && Number.isInteger(value) && value >= 1;
}

function priceOk(value: unknown, required: boolean): boolean {
  if (value === undefined || value === null) return !required;
  return finite(value) !== undefined && (value as number) >= 0;
}

function idOk(id: unknown): boolean {
  return (typeof id === "string" && id.trim() !== "") || (typeof id === "number" && Number.isFinite(id));
}

function lineHasGoodPrice(line: PosCartLine): boolean {
  return priceOk(line.product.price, true) && priceOk(line.total_price, false);
}

/**
 * Checks the lines read back from storage, which anything may have written: a
 * quantity that is not a positive whole number drops the line (no menu knows
 * how many were meant), a price that is not a non-negative number holds it for
 * the menu to repair.
 */
export function checkRestoredLines(lines: readonly PosCartLine[]): CheckedCart {
  const checked: CheckedCart = { cart: [], held: [], dropped: 0 };
  for (const line of lines) {
    if (!wholePositive(line.quantity) || !idOk(line.product.id)) {
      checked.dropped++;
    } else if (lineHasGoodPrice(line)) checked.cart.push(line);
    else checked.held.push(line);
  }
  return checked;
}

/**
 * Held lines take the menu's price for their product. A customised line whose
 * own unit price is bad is dropped: its extras' share cannot be known again.
 */
export function repairHeldLines(
  held: readonly PosCartLine[],
  menu: readonly { id: string; price: unknown }[],
): { lines: PosCartLine[]; repaired: number; dropped: number } {
  const out = { lines: [] as PosCartLine[], repaired: 0, dropped: 0 };
  for (const line of held) {
    const product = menu.find((p) => String(p.id) === String(line.product.id));
    const price = product && priceOk(product.price, true) ? (product.price as number) : undefined;
    const ownPriceBad = !priceOk(line.total_price, false);
    if (price === undefined || (ownPriceBad && !isPlain(line))) {
      out.dropped++;
      continue;
    }
    const repaired: PosCartLine = { ...line, product: { ...line.product, price } };
    if (ownPriceBad || line.total_price === undefined) repaired.total_price = price;
    out.lines.push(repaired);
    out.repaired++;
  }
  return out;
}

/** The stored cart, read and checked; unreadable storage is an empty cart. */
export function readCheckedCart(stored: string | null): CheckedCart {
  return checkRestoredLines(restoreCart(stored));
}

/** Written after every change; an empty cart removes the key. */
export function storeCart(cart: readonly PosCartLine[], storage: Storage = localStorage): void {
  try {
    if (cart.length === 0) storage.removeItem(POS_CART_KEY);
    else storage.setItem(POS_CART_KEY, JSON.stringify(cart));
  } catch {
    // Storage full or blocked: the cart still lives in memory.
  }
}

/** Drops the lines whose product id is no longer in a (non-empty) menu. */
export function pruneOutdatedLines(
  cart: readonly PosCartLine[],
  menu: readonly { id: string }[],
): { cart: PosCartLine[]; removed: boolean } {
  if (menu.length === 0) return { cart: [...cart], removed: false };
  const ids = new Set(menu.map((p) => String(p.id)));
  const kept = cart.filter((line) => ids.has(String(line.product.id)));
  return { cart: kept, removed: kept.length !== cart.length };
}
