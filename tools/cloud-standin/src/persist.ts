// The state file: what a real cloud keeps across a restart (sessions, orders
// with their idempotency keys, tables, reservations), for every tenant.
import { existsSync, readFileSync, renameSync, writeFileSync } from "node:fs";
import type { JsonObject, Session, StandinState } from "./state.js";

interface TenantFile {
  orders: JsonObject[];
  tables: JsonObject[];
  reservations: JsonObject[];
  /** Idempotency key to order id. */
  keys: Record<string, string>;
  orderCounter: number;
}

interface StateFile {
  version: 1;
  accessTokens: Record<string, Session>;
  refreshTokens: Record<string, Omit<Session, "expiresAt">>;
  tenants: Record<string, TenantFile>;
}

export function saveState(root: StandinState, file: string): void {
  const tenants: Record<string, TenantFile> = {};
  for (const [id, state] of root.tenants) {
    const keys: Record<string, string> = {};
    for (const [key, order] of state.ordersByKey) keys[key] = String(order.id);
    tenants[id] = {
      orders: state.orders,
      tables: state.tables,
      reservations: state.reservations,
      keys,
      orderCounter: state.orderCounter,
    };
  }
  const data: StateFile = {
    version: 1,
    accessTokens: Object.fromEntries(root.accessTokens),
    refreshTokens: Object.fromEntries(root.refreshTokens),
    tenants,
  };
  // Written beside and renamed, so a stop halfway never leaves half a file.
  writeFileSync(file + ".tmp", JSON.stringify(data));
  renameSync(file + ".tmp", file);
}

/** Replaces the fixture's sessions, orders, tables and reservations with the file's; a missing file changes nothing. */
export function loadState(root: StandinState, file: string): void {
  if (!existsSync(file)) return;
  let data: StateFile;
  try {
    data = JSON.parse(readFileSync(file, "utf8")) as StateFile;
  } catch (e) {
    throw new Error("The stand-in's state file " + file + " is not valid JSON: " + String(e instanceof Error ? e.message : e));
  }
  if (data.version !== 1) throw new Error("The stand-in's state file " + file + " has an unknown version");
  for (const [token, session] of Object.entries(data.accessTokens ?? {})) root.accessTokens.set(token, session);
  for (const [token, owner] of Object.entries(data.refreshTokens ?? {})) root.refreshTokens.set(token, owner);
  for (const [id, saved] of Object.entries(data.tenants ?? {})) {
    const state = root.tenants.get(id);
    if (!state) continue;
    state.orders.splice(0, state.orders.length, ...saved.orders);
    state.tables = saved.tables;
    state.reservations = saved.reservations;
    state.orderCounter = saved.orderCounter;
    state.ordersByKey.clear();
    for (const [key, orderId] of Object.entries(saved.keys)) {
      const order = state.orders.find((o) => o.id === orderId);
      if (order) state.ordersByKey.set(key, order);
    }
  }
}
