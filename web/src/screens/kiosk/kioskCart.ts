// The kiosk's cart: how a tapped product or a finished customised line joins
// it, and the per-product quantity changes of the order panel.
import type { FinishedLine } from "../../ui/customization";
import type { PricedLine } from "../../services/pricing/discounts";

export interface KioskIngredient {
  id: string;
  name: string;
  price: number;
  quantity?: number;
}

export interface KioskLineProduct {
  id: string;
  name: string;
  price: number;
  category?: string | null;
  category_name?: string | null;
  available?: boolean;
  is_pizza?: boolean;
  image_url?: string | null;
}

export interface KioskCartLine {
  product: KioskLineProduct;
  product_id: string;
  quantity: number;
  notes: string;
  modifications: string[];
  pizza_ingredients: KioskIngredient[];
  total_price: number;
  name: string;
  price: number;
  customizations: [];
}

export const CUSTOMIZED_CATEGORY = "Customized";

const isPlain = (line: KioskCartLine) =>
  line.modifications.length === 0 && line.pizza_ingredients.length === 0;

/** A tapped product that needs no customising: one more of its first plain line, else a new line. */
export function addPlainProduct(cart: readonly KioskCartLine[], product: KioskLineProduct): KioskCartLine[] {
  const index = cart.findIndex((l) => l.product.id === product.id && isPlain(l));
  if (index >= 0) return cart.map((l, i) => (i === index ? { ...l, quantity: l.quantity + 1 } : l));
  return [
    ...cart,
    {
      product,
      product_id: product.id,
      quantity: 1,
      notes: "",
      modifications: [],
      pizza_ingredients: [],
      total_price: product.price,
      name: product.name,
      price: product.price,
      customizations: [],
    },
  ];
}

/** The cart line of a finished customisation, named after the finished line. */
export function customisedLine(finished: FinishedLine): KioskCartLine {
  const ingredients = finished.pizza_ingredients.map((i) => ({
    id: i.id,
    name: i.name,
    price: i.price,
    quantity: i.quantity,
  }));
  return {
    product: {
      id: finished.name.toLowerCase().replace(/\s+/g, "_"),
      name: finished.name,
      price: finished.price,
      category: CUSTOMIZED_CATEGORY,
      available: true,
      is_pizza: ingredients.length > 0,
    },
    product_id: finished.product_id,
    quantity: 1,
    notes: "",
    modifications: [...finished.modifications],
    pizza_ingredients: ingredients,
    total_price: finished.price,
    name: finished.name,
    price: finished.price,
    customizations: [],
  };
}

/**
 * A customised line joins a line of the same product name only when the
 * choices are the same ones (compared as JSON): equal counts are not enough,
 * or two different choices would be cooked as two of the first.
 */
export function addCustomisedLine(cart: readonly KioskCartLine[], line: KioskCartLine): KioskCartLine[] {
  const choices = (l: KioskCartLine) => JSON.stringify([l.modifications, l.pizza_ingredients]);
  const index = cart.findIndex((l) => l.product.name === line.product.name && choices(l) === choices(line));
  if (index >= 0)
    return cart.map((l, i) => (i === index ? { ...l, quantity: l.quantity + line.quantity } : l));
  return [...cart, line];
}

/** − and + on a line act on every line of that product; lines at 0 leave the cart. */
export function changeProductQuantity(
  cart: readonly KioskCartLine[],
  productId: string,
  delta: number,
): KioskCartLine[] {
  return cart
    .map((l) => (l.product.id === productId ? { ...l, quantity: l.quantity + delta } : l))
    .filter((l) => l.quantity > 0);
}

export function removeProduct(cart: readonly KioskCartLine[], productId: string): KioskCartLine[] {
  return cart.filter((l) => l.product.id !== productId);
}

export function itemCount(cart: readonly KioskCartLine[]): number {
  return cart.reduce((n, l) => n + l.quantity, 0);
}

/** The cart as pricing reads it: the dialog's product id, so product campaigns still match. */
export function pricedLines(cart: readonly KioskCartLine[]): PricedLine[] {
  return cart.map((l) => ({ productId: l.product_id, price: l.price, quantity: l.quantity }));
}
