// The menu: its version, products, categories, their order and campaigns.
// Every product, category and order write moves the version on.
import { HttpFailure } from "../http.js";
import type { JsonObject, StandinState } from "../state.js";
import { checkCategoryName, checkMenuRecord } from "../validation.js";
import { API, created, ok, type Route } from "./route.js";

type ListName = "products" | "categories" | "campaigns";

const NOUN: Record<ListName, string> = { products: "Product", categories: "Category", campaigns: "Campaign" };
const ID_PREFIX: Record<ListName, string> = { products: "prd-", categories: "cat-", campaigns: "cmp-" };

function indexOf(state: StandinState, list: ListName, id: string): number {
  const at = state[list].findIndex((record) => record.id === id);
  if (at < 0) throw new HttpFailure(404, NOUN[list] + " not found");
  return at;
}

/** Products and categories keep to the cloud's limits; a category's name is unique under its parent. */
function checkRecord(state: StandinState, list: ListName, record: JsonObject, selfId: string | null): void {
  if (list === "campaigns") return;
  checkMenuRecord(record);
  if (list === "categories") checkCategoryName(record, state.categories, selfId);
}

/** Create, update and delete rows for one of the menu's lists. */
function writeRoutes(list: ListName, bumpsVersion: boolean): Route[] {
  const path = API + "/menu/" + list;
  const withId = new RegExp("^\\/api\\/menu\\/" + list + "\\/([^/]+)$");
  const written = (state: StandinState) => {
    if (bumpsVersion) state.touchMenu();
  };
  return [
    {
      method: "POST",
      access: "session",
      path,
      handle: async ({ state, body }) => {
        const request = await body();
        if (typeof request.name !== "string" || request.name.trim() === "") {
          throw new HttpFailure(400, "name is required");
        }
        const now = new Date().toISOString();
        checkRecord(state, list, request, null);
        const record: JsonObject = { ...request, id: ID_PREFIX[list] + state.newId(), createdAt: now, updatedAt: now };
        state[list].push(record);
        written(state);
        return created(record);
      },
    },
    {
      method: "PUT",
      access: "session",
      path: withId,
      handle: async ({ state, body, params }) => {
        const at = indexOf(state, list, params[0]);
        const record: JsonObject = { ...state[list][at], ...(await body()), id: params[0], updatedAt: new Date().toISOString() };
        checkRecord(state, list, record, params[0]);
        state[list][at] = record;
        written(state);
        return ok(record);
      },
    },
    {
      method: "DELETE",
      access: "session",
      path: withId,
      handle: ({ state, params }) => {
        state[list].splice(indexOf(state, list, params[0]), 1);
        written(state);
        return ok({ deleted: true });
      },
    },
  ];
}

function applyOrder(records: JsonObject[], order: unknown): void {
  if (!Array.isArray(order)) return;
  for (const entry of order) {
    if (!entry || typeof entry !== "object" || Array.isArray(entry)) continue;
    const record = records.find((r) => r.id === entry.id);
    if (record && typeof entry.sortOrder === "number") record.sortOrder = entry.sortOrder;
  }
}

export const menuRoutes: Route[] = [
  { method: "GET", access: "session", path: API + "/menu/version", handle: ({ state }) => ok({ menuVersion: state.menuVersion }) },
  { method: "GET", access: "session", path: API + "/menu/products", handle: ({ state }) => ok(state.products) },
  { method: "GET", access: "session", path: API + "/menu/categories", handle: ({ state }) => ok(state.categories) },
  { method: "GET", access: "session", path: API + "/menu/campaigns", handle: ({ state }) => ok(state.campaigns) },
  ...writeRoutes("products", true),
  ...writeRoutes("categories", true),
  ...writeRoutes("campaigns", false),
  {
    method: "PUT",
    access: "session",
    path: API + "/menu/order",
    handle: async ({ state, body }) => {
      const request = await body();
      applyOrder(state.categories, request.categories);
      applyOrder(state.products, request.products);
      state.touchMenu();
      return ok({ reordered: true });
    },
  },
];
