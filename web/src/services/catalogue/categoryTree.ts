// The menu's category tree: up to three levels, parents named by id or by
// name, and loops in the parent references treated as roots so that a bad
// edit never hides categories.

/** What the tree reads of a category record. */
export interface TreeCategory {
  id?: string | null;
  name?: string | null;
  parent_category_id?: string | null;
  parentCategoryId?: string | null;
  sort_order?: number | null;
  order?: number | null;
}

/** What the product filter reads of a product record. */
export interface TreeProduct {
  category_id?: string | null;
  category_name?: string | null;
  category?: string | null;
  available?: boolean | null;
  sort_order?: number | null;
  name?: string | null;
}

export const ALL = "All";
const MAX_DEPTH = 3;
const DESCENDANT_LEVELS = 5;

const trimmed = (v: unknown) => (typeof v === "string" ? v.trim() : v == null ? "" : String(v).trim());
const idOf = (c: TreeCategory) => trimmed(c.id);
const nameOf = (c: TreeCategory) => trimmed(c.name);

export function parentValue(c: TreeCategory): string {
  return trimmed(c.parent_category_id ?? c.parentCategoryId);
}

function keyOf(c: TreeCategory): string {
  return idOf(c) !== "" ? idOf(c) : "name:" + nameOf(c);
}

export function findParent<C extends TreeCategory>(categories: readonly C[], c: TreeCategory): C | undefined {
  const value = parentValue(c);
  if (value === "") return undefined;
  return categories.find((p) => idOf(p) === value) ?? categories.find((p) => nameOf(p) === value);
}

/** Every category on a loop of parent references. */
export function cycleKeys(categories: readonly TreeCategory[]): Set<string> {
  const cycle = new Set<string>();
  const limit = categories.length + 2;
  for (const start of categories) {
    const path: string[] = [];
    let current: TreeCategory | undefined = start;
    for (let step = 0; current && step < limit; step++) {
      const key = keyOf(current);
      const seen = path.indexOf(key);
      if (seen >= 0) {
        for (const k of path.slice(seen)) cycle.add(k);
        break;
      }
      path.push(key);
      current = findParent(categories, current);
    }
  }
  return cycle;
}

// The cycle walk is quadratic; the screens ask for roots many times per render
// of the same list, so each list's answer is kept while the list lives.
const rootTests = new WeakMap<readonly TreeCategory[], (c: TreeCategory) => boolean>();

function rootTest(categories: readonly TreeCategory[]): (c: TreeCategory) => boolean {
  let test = rootTests.get(categories);
  if (!test) {
    test = buildRootTest(categories);
    rootTests.set(categories, test);
  }
  return test;
}

function buildRootTest(categories: readonly TreeCategory[]): (c: TreeCategory) => boolean {
  const cycle = cycleKeys(categories);
  return (c) => {
    if (cycle.has(keyOf(c))) return true;
    const value = parentValue(c);
    if (value === "" || value === idOf(c) || value === nameOf(c)) return true;
    return findParent(categories, c) === undefined;
  };
}

export function isRootCategory(categories: readonly TreeCategory[], c: TreeCategory): boolean {
  return rootTest(categories)(c);
}

function sortKey(c: { sort_order?: number | null; order?: number | null }): number {
  const v = c.sort_order ?? c.order;
  return typeof v === "number" && Number.isFinite(v) ? v : 999;
}

/** By sort order (999 when unset), then by name. */
export function sortCategories<
  C extends { sort_order?: number | null; order?: number | null; name?: string | null },
>(list: readonly C[]): C[] {
  return [...list].sort((a, b) => sortKey(a) - sortKey(b) || trimmed(a.name).localeCompare(trimmed(b.name)));
}

export function rootCategories<C extends TreeCategory>(categories: readonly C[]): C[] {
  const isRoot = rootTest(categories);
  return sortCategories(categories.filter((c) => isRoot(c) && nameOf(c) !== ""));
}

export function rootCategoryNames(categories: readonly TreeCategory[]): string[] {
  return [ALL, ...new Set(rootCategories(categories).map(nameOf))];
}

export function childCategories<C extends TreeCategory>(categories: readonly C[], parent: TreeCategory): C[] {
  const isRoot = rootTest(categories);
  const id = idOf(parent);
  const name = nameOf(parent);
  return sortCategories(
    categories.filter((c) => {
      if (c === parent || isRoot(c)) return false;
      const value = parentValue(c);
      if ((id !== "" && value === id) || (name !== "" && value === name)) return true;
      const resolved = findParent(categories, c);
      return id !== "" && resolved !== undefined && idOf(resolved) === id;
    }),
  );
}

/** Depth first, down to five levels below the category. */
export function descendantCategories<C extends TreeCategory>(categories: readonly C[], c: TreeCategory): C[] {
  const out: C[] = [];
  const walk = (node: TreeCategory, level: number) => {
    if (level > DESCENDANT_LEVELS) return;
    for (const child of childCategories(categories, node)) {
      if (out.includes(child)) continue;
      out.push(child);
      walk(child, level + 1);
    }
  };
  walk(c, 1);
  return out;
}

export function categoryHeight(categories: readonly TreeCategory[], c: TreeCategory, guard = 0): number {
  const children = childCategories(categories, c);
  if (children.length === 0 || guard > DESCENDANT_LEVELS) return 0;
  return 1 + Math.max(...children.map((child) => categoryHeight(categories, child, guard + 1)));
}

export function categoryDepth(categories: readonly TreeCategory[], c: TreeCategory): number {
  const isRoot = rootTest(categories);
  let depth = 1;
  let current: TreeCategory | undefined = c;
  while (current && !isRoot(current) && depth <= categories.length) {
    current = findParent(categories, current);
    depth++;
  }
  return depth;
}

export interface TreeRow<C> {
  category: C;
  depth: number;
}

/** Every root at depth 1, then its children, recursively, down to depth 3. */
export function categoryTreeRows<C extends TreeCategory>(categories: readonly C[]): TreeRow<C>[] {
  const rows: TreeRow<C>[] = [];
  const walk = (c: C, depth: number) => {
    rows.push({ category: c, depth });
    if (depth < MAX_DEPTH) for (const child of childCategories(categories, c)) walk(child, depth + 1);
  };
  for (const root of rootCategories(categories)) walk(root, 1);
  return rows;
}

/** The rows the edited category may move under without the menu growing past three levels. */
export function parentCandidates<C extends TreeCategory>(
  categories: readonly C[],
  edited: TreeCategory,
): TreeRow<C>[] {
  const excluded = new Set<TreeCategory>([edited, ...descendantCategories(categories, edited)]);
  const height = categoryHeight(categories, edited);
  return categoryTreeRows(categories).filter(
    (row) => !excluded.has(row.category) && row.depth + 1 + height <= MAX_DEPTH,
  );
}

export interface CategorySelection {
  root: string;
  sub: string;
  third: string;
}

/** A nested category chosen as root is lifted to its full path. */
export function liftSelection(
  categories: readonly TreeCategory[],
  selection: CategorySelection,
): CategorySelection {
  const { root, sub, third } = selection;
  if (root === ALL) return selection;
  const isRoot = rootTest(categories);
  const named = categories.filter((c) => nameOf(c) === root);
  if (named.some(isRoot)) return selection;
  const nested = named[0];
  if (!nested) return selection;
  const parent = findParent(categories, nested);
  if (!parent) return selection;
  if (isRoot(parent))
    return { root: nameOf(parent), sub: root, third: third === ALL && sub !== ALL ? sub : third };
  const grand = findParent(categories, parent);
  if (!grand) return selection;
  return { root: nameOf(grand), sub: nameOf(parent), third: root };
}

function productCategoryName(p: TreeProduct): string {
  return trimmed(p.category_name ?? p.category ?? "Uncategorized");
}

export function productInCategory(p: TreeProduct, c: TreeCategory): boolean {
  const id = idOf(c);
  if (id !== "" && trimmed(p.category_id) === id) return true;
  const name = productCategoryName(p);
  return name === nameOf(c) || (id !== "" && name === id);
}

/** The available products of a (root, sub, third) selection, by sort order then name. */
export function productsForSelection<P extends TreeProduct>(
  categories: readonly TreeCategory[],
  products: readonly P[],
  selection: CategorySelection,
): P[] {
  const available = products.filter((p) => p.available !== false);
  const inTree = (c: TreeCategory) => {
    const set = [c, ...descendantCategories(categories, c)];
    return available.filter((p) => set.some((x) => productInCategory(p, x)));
  };
  const named = (name: string) => available.filter((p) => productCategoryName(p) === name);
  const pick = (): P[] => {
    const { root, sub, third } = selection;
    if (root === ALL) return available;
    const rootCat = rootCategories(categories).find((c) => nameOf(c) === root);
    if (!rootCat) return named(root);
    const subs = childCategories(categories, rootCat);
    if (subs.length === 0 || sub === ALL) return inTree(rootCat);
    const subCat = subs.find((c) => nameOf(c) === sub);
    if (!subCat) return named(sub);
    const thirds = childCategories(categories, subCat);
    if (thirds.length === 0 || third === ALL) return inTree(subCat);
    const thirdCat = thirds.find((c) => nameOf(c) === third);
    if (thirdCat)
      return available.filter((p) => productInCategory(p, thirdCat) || productCategoryName(p) === third);
    return named(third);
  };
  return sortCategories(pick());
}
