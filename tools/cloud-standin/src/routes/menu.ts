// The menu: its version, products and categories.
import { API, ok, type Route } from "./route.js";

export const menuRoutes: Route[] = [
  { method: "GET", access: "session", path: API + "/menu/version", handle: ({ state }) => ok({ menuVersion: state.menuVersion }) },
  { method: "GET", access: "session", path: API + "/menu/products", handle: ({ state }) => ok(state.products) },
  { method: "GET", access: "session", path: API + "/menu/categories", handle: ({ state }) => ok(state.categories) },
];
