// The restaurant settings: secrets leave only as "[ENCRYPTED]".
import { ENCRYPTED, isSecretKey, type Json, type JsonObject, type StandinState } from "../state.js";
import { checkSettings } from "../validation.js";
import { API, noContent, ok, type Route } from "./route.js";

/** Stand-ins whose online-payment test answers "not configured" whatever is stored. */
const paymentsUnconfigured = new WeakSet<StandinState>();

/** The settings as they leave the stand-in: every secret as "[ENCRYPTED]". */
function maskSecrets(value: Json): Json {
  if (Array.isArray(value)) return value.map(maskSecrets);
  if (value && typeof value === "object") {
    const result: JsonObject = {};
    for (const [key, inner] of Object.entries(value)) {
      result[key] = isSecretKey(key) && typeof inner === "string" && inner !== "" ? ENCRYPTED : maskSecrets(inner);
    }
    return result;
  }
  return value;
}

/** A partial settings record over the stored one; "[ENCRYPTED]" keeps the stored secret. */
function mergeSettings(stored: JsonObject, update: JsonObject): JsonObject {
  const result: JsonObject = { ...stored };
  for (const [key, value] of Object.entries(update)) {
    if (value === ENCRYPTED) continue;
    const current = stored[key];
    if (value && typeof value === "object" && !Array.isArray(value) && current && typeof current === "object" && !Array.isArray(current)) {
      result[key] = mergeSettings(current, value);
    } else {
      result[key] = value;
    }
  }
  return result;
}

function valueAt(record: JsonObject, path: string[]): Json | undefined {
  let value: Json | undefined = record;
  for (const key of path) {
    value = value && typeof value === "object" && !Array.isArray(value) ? value[key] : undefined;
  }
  return value;
}

export const settingsRoutes: Route[] = [
  { method: "GET", access: "session", path: API + "/settings", handle: ({ state }) => ok(maskSecrets(state.settings)) },
  {
    method: "PUT",
    access: "session",
    path: API + "/settings",
    handle: async ({ state, body }) => {
      const update = await body();
      checkSettings(update);
      state.settings = mergeSettings(state.settings, update);
      return ok(maskSecrets(state.settings));
    },
  },
  // Tests only: {unconfigured: true} makes the online-payment test answer "not configured"; false undoes it.
  {
    method: "POST",
    access: "control",
    path: "/__standin/online-payments-unconfigured",
    handle: async ({ state, body }) => {
      if ((await body()).unconfigured === false) paymentsUnconfigured.delete(state);
      else paymentsUnconfigured.add(state);
      return noContent();
    },
  },
  // No payment provider is reached: a stored Stripe secret counts as a working connection.
  {
    method: "POST",
    access: "session",
    path: API + "/settings/online-payments/test",
    handle: ({ state }) => {
      const secret = !paymentsUnconfigured.has(state) && [
        ["stripeSecretKey"],
        ["onlinePayments", "stripeSecretKey"],
        ["paymentMethods", "stripe", "secretKey"],
      ].some((path) => {
        const value = valueAt(state.settings, path);
        return typeof value === "string" && value !== "";
      });
      return secret
        ? ok({ ok: true, message: "Stripe connection OK." })
        : ok({ ok: false, error: "Stripe secret key is not configured." });
    },
  },
  {
    method: "GET",
    access: "session",
    path: API + "/settings/suggested-delivery-outcodes",
    handle: ({ state, url }) => {
      const radius = Number(url.searchParams.get("radiusMiles") ?? "");
      const outcodes = state.deliveryOutcodes.filter(
        (o) => !Number.isFinite(radius) || radius <= 0 || (typeof o.distanceMiles === "number" && o.distanceMiles <= radius),
      );
      return ok({ outcodes });
    },
  },
];
