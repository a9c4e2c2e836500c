// The menu service: loads the catalogue from the cloud and keeps a versioned
// copy in local storage, so a station opens with its last menu at once and
// fetches the full menu only when the cloud's menuVersion moved on.
import { tenantQuery } from "../../clients/cloud/apiBase";
import { backendRequest } from "../../clients/cloud/backendRequest";
import { invalidatePrefix } from "../../clients/cloud/pollingCache";
import { campaignBody, mapCampaign, type Campaign } from "./campaign";
import { categoryBody, mapCategory, type Category } from "./category";
import { firstOf, isObject, listOf, numberOf, type JsonObject } from "../../lib/jsonValues";
import {
  CATEGORIES_KEY,
  PRODUCTS_KEY,
  cachedItems,
  cleanUpOldCategoryKeys,
  readMenuRecord,
  removeMenuRecords,
  writeMenuRecord,
} from "./menuStorage";
import { mapProduct, productBody, type Product } from "./product";
import { applyThumbnails, makeThumbnail, type Thumbnailer } from "./thumbnail";

export const MENU_CHANGED_EVENT = "cvl:menu-changed";
export const MENU_VERSION_TIMEOUT_MS = 8000;
export const PRODUCTS_POLL_KEY = "products:";
export const CATEGORIES_POLL_KEY = "categories:";

let thumbnailer: Thumbnailer = makeThumbnail;

/** For tests without a canvas. */
export function setThumbnailerForTests(next: Thumbnailer | null): void {
  thumbnailer = next ?? makeThumbnail;
}

function path(tenantId: string, resource: string): string {
  return resource + tenantQuery(tenantId);
}

function idPath(tenantId: string, resource: string, id: string): string {
  return path(tenantId, resource + "/" + encodeURIComponent(id));
}

function menuChanged(): void {
  if (typeof window !== "undefined") window.dispatchEvent(new Event(MENU_CHANGED_EVENT));
}

async function fetchProducts(tenantId: string, signal?: AbortSignal): Promise<Product[]> {
  const answer = await backendRequest<unknown>(path(tenantId, "/menu/products"), { tenantId, signal });
  return listOf(answer).map(mapProduct);
}

async function fetchCategories(tenantId: string, signal?: AbortSignal): Promise<Category[]> {
  const answer = await backendRequest<unknown>(path(tenantId, "/menu/categories"), { tenantId, signal });
  return listOf(answer).map(mapCategory);
}

function afterMenuWrite(tenantId: string, categories: boolean): void {
  menuService.invalidateLocalCache(tenantId);
  menuChanged();
  if (categories) {
    invalidatePrefix(CATEGORIES_POLL_KEY + tenantId);
    invalidatePrefix(PRODUCTS_POLL_KEY + tenantId);
  }
}

function newId(answer: unknown): string {
  const record = isObject(answer) ? answer : {};
  return String(firstOf(record.id, record.Id) ?? "");
}

export const menuService = {
  getCachedProducts(tenantId: string): Product[] | null {
    return cachedItems<Product>(PRODUCTS_KEY + tenantId);
  },

  getCachedCategories(tenantId: string): Category[] | null {
    return cachedItems<Category>(CATEGORIES_KEY + tenantId);
  },

  async getMenuVersion(tenantId: string, signal?: AbortSignal): Promise<number> {
    const answer = await backendRequest<unknown>(path(tenantId, "/menu/version"), {
      tenantId,
      signal,
      timeoutMs: MENU_VERSION_TIMEOUT_MS,
    });
    return (isObject(answer) ? numberOf(answer.menuVersion) : undefined) ?? 0;
  },

  async getProducts(tenantId: string, signal?: AbortSignal): Promise<Product[]> {
    const key = PRODUCTS_KEY + tenantId;
    const cached = cachedItems<Product>(key);
    const load = async () => applyThumbnails(await fetchProducts(tenantId, signal), thumbnailer);
    if (cached) {
      const cachedVersion = readMenuRecord<Product>(key)?.menuVersion ?? 0;
      try {
        const version = await menuService.getMenuVersion(tenantId, signal);
        if (version === cachedVersion) return cached;
        const { answered, stored } = await load();
        const after = await menuService.getMenuVersion(tenantId, signal).catch(() => version);
        writeMenuRecord(key, after, stored);
        return answered;
      } catch {
        return cached;
      }
    }
    const { answered, stored } = await load();
    // Without a version the current time stands in, so the next read fetches again.
    const version = await menuService.getMenuVersion(tenantId, signal).catch(() => Date.now());
    writeMenuRecord(key, version, stored);
    return answered;
  },

  async getCategories(tenantId: string, signal?: AbortSignal): Promise<Category[]> {
    cleanUpOldCategoryKeys();
    const key = CATEGORIES_KEY + tenantId;
    const cached = cachedItems<Category>(key);
    if (cached) {
      const cachedVersion = readMenuRecord<Category>(key)?.menuVersion ?? 0;
      try {
        const version = await menuService.getMenuVersion(tenantId, signal);
        if (version === cachedVersion) return cached;
        const fetched = await fetchCategories(tenantId, signal);
        const after = await menuService.getMenuVersion(tenantId, signal).catch(() => version);
        writeMenuRecord(key, after, fetched);
        return fetched;
      } catch {
        try {
          return await fetchCategories(tenantId, signal);
        } catch {
          return cached;
        }
      }
    }
    const fetched = await fetchCategories(tenantId, signal);
    const version = await menuService.getMenuVersion(tenantId, signal).catch(() => 0);
    writeMenuRecord(key, version, fetched);
    return fetched;
  },

  invalidateLocalCache(tenantId: string): void {
    removeMenuRecords(tenantId);
  },

  async createProduct(tenantId: string, product: JsonObject): Promise<string> {
    const answer = await backendRequest<unknown>(path(tenantId, "/menu/products"), {
      method: "POST",
      body: productBody(product),
    });
    afterMenuWrite(tenantId, false);
    return newId(answer);
  },

  async updateProduct(tenantId: string, id: string, product: JsonObject): Promise<true> {
    await backendRequest(idPath(tenantId, "/menu/products", id), {
      method: "PUT",
      body: productBody(product),
    });
    afterMenuWrite(tenantId, false);
    return true;
  },

  async deleteProduct(tenantId: string, id: string): Promise<true> {
    await backendRequest(idPath(tenantId, "/menu/products", id), { method: "DELETE" });
    afterMenuWrite(tenantId, false);
    return true;
  },

  async createCategory(tenantId: string, category: JsonObject): Promise<string> {
    const answer = await backendRequest<unknown>(path(tenantId, "/menu/categories"), {
      method: "POST",
      body: categoryBody(category),
    });
    afterMenuWrite(tenantId, true);
    return newId(answer);
  },

  async updateCategory(tenantId: string, id: string, category: JsonObject): Promise<true> {
    await backendRequest(idPath(tenantId, "/menu/categories", id), {
      method: "PUT",
      body: categoryBody(category),
    });
    afterMenuWrite(tenantId, true);
    return true;
  },

  async deleteCategory(tenantId: string, id: string): Promise<true> {
    await backendRequest(idPath(tenantId, "/menu/categories", id), { method: "DELETE" });
    afterMenuWrite(tenantId, true);
    return true;
  },

  async reorderMenu(
    tenantId: string,
    order: {
      categories?: { id: string; sortOrder: number }[];
      products?: { id: string; sortOrder: number }[];
    },
  ): Promise<true> {
    const entries = (list: { id: string; sortOrder: number }[] | undefined) =>
      (list ?? []).map(({ id, sortOrder }) => ({ id, sortOrder }));
    await backendRequest(path(tenantId, "/menu/order"), {
      method: "PUT",
      body: { categories: entries(order.categories), products: entries(order.products) },
    });
    afterMenuWrite(tenantId, true);
    return true;
  },

  async getCampaigns(tenantId: string): Promise<Campaign[]> {
    const answer = await backendRequest<unknown>(path(tenantId, "/menu/campaigns"), { tenantId });
    return listOf(answer).map(mapCampaign);
  },

  async createCampaign(tenantId: string, campaign: Partial<Campaign> & JsonObject): Promise<Campaign> {
    const answer = await backendRequest<unknown>(path(tenantId, "/menu/campaigns"), {
      method: "POST",
      body: campaignBody(campaign),
    });
    return mapCampaign(answer);
  },

  async updateCampaign(
    tenantId: string,
    id: string,
    campaign: Partial<Campaign> & JsonObject,
  ): Promise<true> {
    await backendRequest(idPath(tenantId, "/menu/campaigns", id), {
      method: "PUT",
      body: campaignBody(campaign),
    });
    return true;
  },

  async deleteCampaign(tenantId: string, id: string): Promise<true> {
    await backendRequest(idPath(tenantId, "/menu/campaigns", id), { method: "DELETE" });
    return true;
  },
};
