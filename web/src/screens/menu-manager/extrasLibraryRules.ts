// The extras library's category actions: a deleted category hides its name
// and hands its extras to "Other"; adding the name back shows it again.
import type { JsonObject } from "../../lib/jsonValues";
import {
  OTHER_GROUP,
  extraToInventoryItem,
  extrasInGroup,
  type Extra,
} from "../../services/catalogue/extrasGroups";
import {
  PRICE,
  amountProblem,
  amountTextProblem,
  nameProblem,
  quantityProblem,
  readAmount,
  type InputProblem,
} from "../../lib/inputRules";

export interface LibraryGroups {
  hidden: string[];
  added: string[];
}

const same = (a: string, b: string) => a.trim().toLowerCase() === b.trim().toLowerCase();

export function addGroup(groups: LibraryGroups, name: string): LibraryGroups {
  const trimmed = name.trim();
  if (trimmed === "") return groups;
  return {
    hidden: groups.hidden.filter((h) => !same(h, trimmed)),
    added: groups.added.some((a) => same(a, trimmed)) ? groups.added : [...groups.added, trimmed],
  };
}

export class OtherGroupError extends Error {
  constructor() {
    super("The Other category cannot be deleted.");
  }
}

/**
 * The inventory item an extra is written as. An extra that is already a stock
 * item keeps what the library does not edit (unit, SKU, cost, reorder level,
 * supplier, location, expiry), so changing its price changes only the price.
 */
export function extraWrite(extra: Extra, stored?: JsonObject): JsonObject {
  const written: JsonObject = { ...extraToInventoryItem(extra) };
  if (!stored) return written;
  delete written.unit;
  return { ...stored, ...written };
}

/** Moves the group's extras to "Other" one by one, then hides the name. */
export async function deleteGroup(
  groups: LibraryGroups,
  name: string,
  extras: readonly Extra[],
  update: (id: string, item: JsonObject) => Promise<unknown>,
  storedItem: (id: string) => JsonObject | undefined = () => undefined,
): Promise<LibraryGroups> {
  if (same(name, OTHER_GROUP)) throw new OtherGroupError();
  for (const extra of extrasInGroup(extras, name, groups.hidden)) {
    await update(extra.id, extraWrite({ ...extra, group: OTHER_GROUP }, storedItem(extra.id)));
  }
  return {
    hidden: groups.hidden.some((h) => same(h, name)) ? groups.hidden : [...groups.hidden, name.trim()],
    added: groups.added.filter((a) => !same(a, name)),
  };
}

export interface ExtraForm {
  name: string;
  group: string;
  price: string;
  stock: string;
  isRemovable: boolean;
}

/** A number field's value as typed (a comma is the point); null when empty. */
function typedNumber(text: string): number | null {
  const reading = readAmount(text, { negative: true });
  return "value" in reading ? reading.value : null;
}

/**
 * The extra the form describes, or the form's problem: a name, unique within
 * its category, a price of at least 0 and a stock of at least 0, whole unless
 * the item's unit measures.
 */
export function extraFromForm(
  form: ExtraForm,
  id = "",
  others: readonly Extra[] = [],
  unit = "each",
): Extra | InputProblem {
  const name = form.name.trim();
  if (name === "") return { key: "menuManager.enterName" };
  const group = form.group.trim() || OTHER_GROUP;
  const sameGroup = others.filter((e) => e.id !== id && same(e.group, group)).map((e) => e.name);
  const price = typedNumber(form.price);
  const stock = typedNumber(form.stock);
  // Unreadable text is refused rather than saved as a price of 0 or no stock.
  const problem =
    nameProblem(name, sameGroup) ??
    amountTextProblem(form.price, PRICE) ??
    amountTextProblem(form.stock, { negative: true }) ??
    amountProblem(price, "price") ??
    quantityProblem(stock, unit);
  if (problem) return problem;
  return { id, name, group, price: price ?? 0, stock, unit, isRemovable: form.isRemovable };
}
