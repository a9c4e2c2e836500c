// The menu's versioned copies in local storage. Quota and parse errors are
// ignored: the operation simply does not persist.
export const PRODUCTS_KEY = "cvl_menu_products_v2:";
export const CATEGORIES_KEY = "cvl_menu_categories_v6:";
/** An older menu copy: only ever removed. */
export const LEGACY_MENU_KEY = "cvl_menu_cache_v1:";
/** Session storage: "1" once the old category keys were cleared since the page was opened. */
export const CATEGORY_CLEANUP_FLAG = "cvl_category_hierarchy_cleanup_v1";

export interface MenuRecord<T> {
  menuVersion: number;
  items: T[];
  savedAt: number;
}

/** The stored record, when it parses and its items are a list. */
export function readMenuRecord<T>(key: string): MenuRecord<T> | null {
  try {
    const text = localStorage.getItem(key);
    if (text === null) return null;
    const record = JSON.parse(text) as Partial<MenuRecord<T>> | null;
    if (!record || typeof record !== "object" || !Array.isArray(record.items)) return null;
    return {
      menuVersion: typeof record.menuVersion === "number" ? record.menuVersion : 0,
      items: record.items,
      savedAt: typeof record.savedAt === "number" ? record.savedAt : 0,
    };
  } catch {
    return null;
  }
}

/** The cached list, or null when there is none or it is empty. */
export function cachedItems<T>(key: string): T[] | null {
  const record = readMenuRecord<T>(key);
  return record && record.items.length > 0 ? record.items : null;
}

export function writeMenuRecord<T>(key: string, menuVersion: number, items: T[]): void {
  try {
    localStorage.setItem(key, JSON.stringify({ menuVersion, items, savedAt: Date.now() }));
  } catch {
    // Quota: the next read fetches again.
  }
}

export function removeMenuRecords(tenantId: string): void {
  for (const prefix of [PRODUCTS_KEY, CATEGORIES_KEY, LEGACY_MENU_KEY]) {
    try {
      localStorage.removeItem(prefix + tenantId);
    } catch {
      // Storage unavailable: nothing to remove.
    }
  }
}

const OLD_CATEGORY_KEY = /^(cvl_category_parent_overrides_v1:|cvl_menu_categories_v[2-5]:)/;

/** Once per page session: remove the category copies of earlier releases. */
export function cleanUpOldCategoryKeys(): void {
  try {
    if (sessionStorage.getItem(CATEGORY_CLEANUP_FLAG) === "1") return;
    const old: string[] = [];
    for (let i = 0; i < localStorage.length; i++) {
      const key = localStorage.key(i);
      if (key !== null && OLD_CATEGORY_KEY.test(key)) old.push(key);
    }
    for (const key of old) localStorage.removeItem(key);
    sessionStorage.setItem(CATEGORY_CLEANUP_FLAG, "1");
  } catch {
    // Storage unavailable: try again on the next read.
  }
}
