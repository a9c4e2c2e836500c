// Delivery-platform settings and the platform actions. No platform is reached:
// each action is recorded with its body and answered as the cloud would.
import { readBody } from "../http.js";
import { buildOrder } from "../orders.js";
import { isSecretKey, type Json, type JsonObject, type StandinState } from "../state.js";
import { API, ok, type Route, type RouteContext } from "./route.js";

const PLATFORMS: Record<string, { key: string; title: string; required: string[] }> = {
  uber_eats: { key: "uberEats", title: "Uber Eats", required: ["apiKey", "apiSecret"] },
  deliveroo: { key: "deliveroo", title: "Deliveroo", required: ["siteLocationId"] },
  just_eat: { key: "justEat", title: "Just Eat", required: ["restaurantId", "apiKey"] },
  woocommerce: { key: "wooCommerce", title: "WooCommerce", required: ["storeUrl", "apiKey", "apiSecret"] },
};

const isObject = (value: unknown): value is JsonObject => !!value && typeof value === "object" && !Array.isArray(value);

/** A secret leaves as "****" and its last four characters. */
export function maskSecret(value: string): string {
  return "****" + value.slice(-4);
}

function masked(settings: JsonObject): JsonObject {
  const result: JsonObject = {};
  for (const [platform, fields] of Object.entries(settings)) {
    if (!isObject(fields)) {
      result[platform] = fields;
      continue;
    }
    const copy: JsonObject = {};
    for (const [key, value] of Object.entries(fields)) {
      copy[key] = isSecretKey(key) && typeof value === "string" && value !== "" ? maskSecret(value) : value;
    }
    result[platform] = copy;
  }
  return result;
}

/** The settings as sent over the stored ones: a secret that comes back as its own mask stays as stored. */
function merged(stored: JsonObject, update: JsonObject): JsonObject {
  const result: JsonObject = { ...stored };
  for (const [platform, fields] of Object.entries(update)) {
    if (!isObject(fields)) continue;
    const before = isObject(stored[platform]) ? stored[platform] : {};
    const next: JsonObject = { ...before };
    for (const [key, value] of Object.entries(fields)) {
      const old = before[key];
      if (typeof old === "string" && old !== "" && value === maskSecret(old)) continue;
      next[key] = value;
    }
    result[platform] = next;
  }
  return result;
}

function answer(state: StandinState): JsonObject {
  return { tenantId: state.tenant.id, integrations: masked(state.integrations), webhookBaseUrl: state.webhookBaseUrl };
}

function platformOf(state: StandinState, key: string): JsonObject {
  const value = state.integrations[key];
  return isObject(value) ? value : {};
}

function isReady(state: StandinState, testName: string): boolean {
  const platform = PLATFORMS[testName];
  if (!platform) return false;
  const fields = platformOf(state, platform.key);
  return fields.enabled === true && platform.required.every((k) => typeof fields[k] === "string" && fields[k] !== "");
}

/** The body as it came: an object, or the JSON text some actions send encoded once more. */
async function recorded(context: RouteContext): Promise<Json | null> {
  const body = (await readBody(context.request)) ?? null;
  context.state.integrationCalls.push({ method: context.request.method ?? "", path: context.url.pathname, body });
  return body;
}

function decoded(body: Json | null): JsonObject {
  if (typeof body === "string") {
    try {
      const inner = JSON.parse(body) as Json;
      return isObject(inner) ? inner : {};
    } catch {
      return {};
    }
  }
  return isObject(body) ? body : {};
}

type Handler = (context: RouteContext, body: Json | null) => Json;

const BASE = API + "/integrations";

function action(method: "GET" | "POST", path: string | RegExp, handle: Handler): Route {
  return {
    method,
    access: "session",
    path: typeof path === "string" ? BASE + path : path,
    handle: async (context) => ok(handle(context, await recorded(context))),
  };
}

const done = (message?: string): Json => (message ? { success: true, message } : { success: true });

const uberStoreId = (state: StandinState) => String(platformOf(state, "uberEats").storeId ?? "");

function simulate({ state, hub }: RouteContext, testName: string): Json {
  const platform = PLATFORMS[testName];
  if (!platform) return { success: false, message: "Unknown platform" };
  const product = state.products[0];
  const order = buildOrder(
    state,
    {
      items: product ? [{ productId: product.id ?? "", quantity: 1 }] : [],
      orderType: "delivery",
      source: testName,
      customerName: platform.title + " test customer",
      notes: "Simulated " + platform.title + " order",
    },
    null,
    "",
  );
  state.orders.push(order);
  hub.publish(state.tenant.id, "OrderCreated", order);
  return { success: true, orderId: order.id, orderNumber: order.orderNumber };
}

const UBER_CHECKS: Json[] = [
  { name: "store", success: true, message: "Store found" },
  { name: "menu", success: true, message: "" },
  { name: "ready", success: false, message: "No open Uber order to mark ready" },
];

export const integrationRoutes: Route[] = [
  // Tests only: the actions called and their bodies, oldest first.
  {
    method: "GET",
    access: "control",
    path: "/__standin/integration-calls",
    handle: ({ state }) => ok(state.integrationCalls as unknown as Json),
  },
  { method: "GET", access: "session", path: BASE, handle: ({ state }) => ok(answer(state)) },
  {
    method: "PUT",
    access: "session",
    path: BASE,
    handle: async (context) => {
      const body = await recorded(context);
      context.state.integrations = merged(context.state.integrations, isObject(body) ? body : {});
      return ok(answer(context.state));
    },
  },
  action("POST", /^\/api\/integrations\/(uber_eats|deliveroo|just_eat|woocommerce)\/test$/, ({ state, params }) => {
    const platform = PLATFORMS[params[0]];
    return isReady(state, params[0])
      ? { success: true, message: platform.title + " connection OK" }
      : { success: false, message: platform.title + " is not set up" };
  }),
  action("POST", /^\/api\/integrations\/(uber_eats|deliveroo|just_eat|woocommerce)\/simulate-order$/, (context) =>
    simulate(context, context.params[0]),
  ),
  action("POST", "/woocommerce/sync", () => done("Imported 0 new WooCommerce orders")),
  action("POST", "/woocommerce/sync-products", () => done("Synced products to WooCommerce")),
  action("POST", "/woocommerce/sync-categories", () => done("Synced categories to WooCommerce")),
  action("POST", "/woocommerce/sync-all", () => done("Synced products and orders with WooCommerce")),
  action("POST", "/deliveroo/menu/sync", () => done()),
  action("POST", "/deliveroo/menu/import", () => done()),
  ...["brand-id", "webhook", "sync-unchanged", "sync-v3", "job-status", "unavailabilities/replace", "unavailabilities/reset", "unavailabilities/safe-replace", "unavailabilities/set"].map((path) =>
    action("POST", "/deliveroo/menu/" + path, () => done()),
  ),
  action("GET", "/deliveroo/menu/last-job-id", () => ({ success: true, jobId: "job-demo-1" })),
  action("POST", "/just-eat/menus/sync", () => done()),
  // The answer names the store, so a test sees which store id the upload used.
  action("POST", "/uber-eats/menu/sync", ({ state }) =>
    uberStoreId(state) ? done("Uber menu uploaded to store " + uberStoreId(state)) : { success: false, message: "Set the Uber Store ID first" },
  ),
  action("POST", "/uber-eats/menu/import", () => done()),
  action("GET", "/uber-eats/oauth/start", ({ state, url }): Json => {
    const clientId = url.searchParams.get("clientId") || String(platformOf(state, "uberEats").apiKey ?? "");
    if (clientId === "") return { success: false, message: "Uber Client ID is not set" };
    const env = url.searchParams.get("env") || "sandbox";
    const query = new URLSearchParams({ client_id: clientId, response_type: "code", scope: "eats.pos_provisioning", state: state.tenant.id });
    return { authorizeUrl: "https://auth.uber.example/oauth/v2/authorize?" + query.toString(), env, clientIdSuffix: clientId.slice(-4) };
  }),
  action("POST", "/uber-eats/activate", ({ state }, body) => {
    const storeId = String(decoded(body).storeId ?? "");
    if (storeId === "") return { success: false, message: "Store ID is required" };
    state.integrations = merged(state.integrations, { uberEats: { ...platformOf(state, "uberEats"), storeId } });
    return done();
  }),
  action("POST", "/uber-eats/store/status", () => done()),
  action("GET", "/uber-eats/store/status", ({ state }) => ({
    success: true,
    body: JSON.stringify({ store_id: uberStoreId(state), status: "ONLINE" }),
  })),
  action("POST", "/uber-eats/validation/run", () => ({ success: true, checks: UBER_CHECKS })),
  action("POST", "/uber-eats/validation/onboarding", () => ({
    success: true,
    checks: [
      { name: "deprovision", success: true, message: "store.deprovisioned received" },
      { name: "activate", success: true, message: "" },
    ],
  })),
];
