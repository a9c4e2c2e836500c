// Who is calling: the restaurant's customer whose phone matches the caller's
// number in one of its five written forms, through the cloud's loyalty lookup.
import { loyaltyService, type LoyaltyCustomer } from "../loyalty/loyaltyService";
import { DEFAULT_COUNTRY_CODE, phoneVariants } from "./phoneNumbers";
import { errorText, serviceLog } from "./serviceLog";

/** A customer as the caller dialog and the history show them. */
export interface CallerCustomer {
  id: string;
  name: string;
  phone: string;
  vip: boolean;
  visits: number;
  totalSpend: number;
  points: number;
  lastVisitAt: string | null;
  lastOrderAt: string | null;
  lastOrderId: string | null;
  favouriteProducts: string[];
}

export type CustomerLookup = (tenantId: string, phone: string) => Promise<LoyaltyCustomer | null>;

function pick(record: Record<string, unknown>, ...keys: string[]): unknown {
  for (const key of keys) if (record[key] !== undefined && record[key] !== null) return record[key];
  return undefined;
}

function text(value: unknown): string | null {
  return typeof value === "string" && value.trim() !== ""
    ? value
    : typeof value === "number"
      ? String(value)
      : null;
}

function number(value: unknown): number {
  const n = typeof value === "number" ? value : Number(value);
  return Number.isFinite(n) ? n : 0;
}

function productIds(value: unknown): string[] {
  if (!Array.isArray(value)) return [];
  return value
    .map((p) =>
      p !== null && typeof p === "object"
        ? text(pick(p as Record<string, unknown>, "id", "productId", "product_id"))
        : text(p),
    )
    .filter((p): p is string => p !== null);
}

/** A cloud customer record (camelCase or snake_case) as the dialog reads it. */
export function toCallerCustomer(record: LoyaltyCustomer): CallerCustomer {
  const r = record as Record<string, unknown>;
  return {
    id: text(r.id) ?? "",
    name: text(r.name) ?? "",
    phone: text(r.phone) ?? "",
    vip: pick(r, "vip", "isVip", "is_vip") === true,
    visits: number(pick(r, "visits", "visitCount", "visit_count", "orderCount", "order_count")),
    totalSpend: number(pick(r, "totalSpend", "total_spend")),
    points: number(pick(r, "loyaltyPoints", "loyalty_points", "points")),
    lastVisitAt: text(pick(r, "lastVisitAt", "last_visit_at", "lastVisit", "last_visit")),
    lastOrderAt: text(pick(r, "lastOrderAt", "last_order_at")),
    lastOrderId: text(pick(r, "lastOrderId", "last_order_id")),
    favouriteProducts: productIds(
      pick(r, "favouriteProducts", "favourite_products", "favoriteProducts", "favorite_products"),
    ),
  };
}

/**
 * The caller, trying the normalised number, "+" and its digits, the digits,
 * the national form and the raw text in turn; null when none matches or the
 * lookup fails.
 */
export async function lookupCaller(
  tenantId: string | null | undefined,
  rawNumber: string,
  options: { countryCode?: string; lookup?: CustomerLookup } = {},
): Promise<CallerCustomer | null> {
  if (!tenantId) return null;
  const lookup = options.lookup ?? loyaltyService.lookupCustomerByPhone;
  const candidates = phoneVariants(rawNumber, options.countryCode ?? DEFAULT_COUNTRY_CODE);
  for (const candidate of candidates) {
    try {
      const found = await lookup(tenantId, candidate);
      const phone = typeof found?.phone === "string" ? found.phone.replace(/\s/g, "") : "";
      if (found && candidates.includes(phone)) return toCallerCustomer(found);
    } catch (error) {
      serviceLog.warn("caller.lookup_failed", { error: errorText(error) });
      return null;
    }
  }
  return null;
}
