// The extras library's category actions: a deleted category hides its name
// and hands its extras to "Other"; adding the name back shows it again.
import type { JsonObject } from "../../catalogue/cloudValues";
import { OTHER_GROUP, extraToInventoryItem, extrasInGroup, type Extra } from "../../catalogue/extrasGroups";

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

/** Moves the group's extras to "Other" one by one, then hides the name. */
export async function deleteGroup(
  groups: LibraryGroups,
  name: string,
  extras: readonly Extra[],
  update: (id: string, item: JsonObject) => Promise<unknown>,
): Promise<LibraryGroups> {
  if (same(name, OTHER_GROUP)) throw new OtherGroupError();
  for (const extra of extrasInGroup(extras, name, groups.hidden)) {
    await update(extra.id, extraToInventoryItem({ ...extra, group: OTHER_GROUP }));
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

/** The inventory item an extra is written as, or the form's problem. */
export function extraFromForm(form: ExtraForm, id = ""): Extra | string {
  const name = form.name.trim();
  if (name === "") return "Enter a name.";
  const price = Number(form.price);
  const stock = form.stock.trim() === "" ? null : Number(form.stock);
  return {
    id,
    name,
    group: form.group.trim() || OTHER_GROUP,
    price: form.price.trim() !== "" && Number.isFinite(price) ? price : 0,
    stock: stock !== null && Number.isFinite(stock) ? stock : null,
    unit: "each",
    isRemovable: form.isRemovable,
  };
}
