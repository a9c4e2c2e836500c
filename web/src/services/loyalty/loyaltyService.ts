// The page's client of the cloud's loyalty endpoints: points rule, customers,
// rewards, earning and redeeming, and the shared points scheme.
import { tenantQuery } from "../../clients/cloud/apiBase";
import { backendRequest } from "../../clients/cloud/backendRequest";

export type LoyaltyObject = Record<string, unknown>;

export interface LoyaltyCustomer extends LoyaltyObject {
  id?: string;
  name?: string;
  phone?: string;
  loyaltyPoints?: number;
}

export interface EligibleReward {
  id: string;
  title: string;
  pointsCost: number;
  eligible: boolean;
}

export interface EligibleRewards {
  items: EligibleReward[];
  balance: number;
}

export interface EarnResult extends LoyaltyObject {
  earned?: number;
  loyaltyPoints?: number | null;
  skipped?: boolean;
}

export interface EarnPreview extends LoyaltyObject {
  enabled?: boolean;
  previewPoints?: number;
}

export interface RewardRedemption extends LoyaltyObject {
  rewardTitle?: string;
  pointsSpent?: number;
}

export type Params = Record<string, string | number | boolean | null | undefined>;

/** The path with "?tenantId=" and every given parameter, URL-encoded. */
export function loyaltyPath(tenantId: string, path: string, params: Params = {}): string {
  let url = "/loyalty" + path + tenantQuery(tenantId);
  for (const [key, value] of Object.entries(params)) {
    if (value === undefined || value === null || value === "") continue;
    url += "&" + encodeURIComponent(key) + "=" + encodeURIComponent(String(value));
  }
  return url;
}

const segment = (id: string) => "/" + encodeURIComponent(id);

function field<T>(answer: unknown, key: string): T | undefined {
  return answer !== null && typeof answer === "object"
    ? ((answer as LoyaltyObject)[key] as T | undefined)
    : undefined;
}

function items<T = LoyaltyObject>(answer: unknown): T[] {
  const list = field<unknown>(answer, "items");
  return Array.isArray(list) ? (list as T[]) : [];
}

function get(tenantId: string, path: string, params?: Params): Promise<unknown> {
  return backendRequest<unknown>(loyaltyPath(tenantId, path, params), { tenantId });
}

function send(tenantId: string, method: string, path: string, body: unknown): Promise<unknown> {
  return backendRequest<unknown>(loyaltyPath(tenantId, path), { method, body, tenantId });
}

export const loyaltyService = {
  async getRule(tenantId: string): Promise<LoyaltyObject | null> {
    return field<LoyaltyObject>(await get(tenantId, "/rules"), "rule") ?? null;
  },
  async upsertRule(tenantId: string, rule: LoyaltyObject): Promise<LoyaltyObject | undefined> {
    return field(await send(tenantId, "PUT", "/rules", rule), "rule");
  },
  getDashboard(tenantId: string): Promise<unknown> {
    return get(tenantId, "/dashboard");
  },
  async listActivity(tenantId: string, limit = 30): Promise<LoyaltyObject[]> {
    return items(await get(tenantId, "/activity", { limit }));
  },
  async listCustomers(tenantId: string, query?: string, limit = 50): Promise<LoyaltyCustomer[]> {
    return items(await get(tenantId, "/customers", { limit, q: query }));
  },
  async lookupCustomerByPhone(tenantId: string, phone: string): Promise<LoyaltyCustomer | null> {
    return field<LoyaltyCustomer>(await get(tenantId, "/customers/lookup", { phone }), "customer") ?? null;
  },
  async upsertCustomer(tenantId: string, customer: LoyaltyCustomer): Promise<LoyaltyCustomer | undefined> {
    return field(await send(tenantId, "POST", "/customers/upsert", customer), "customer");
  },
  async getCustomer(tenantId: string, id: string): Promise<LoyaltyCustomer | null> {
    try {
      return ((await get(tenantId, "/customers" + segment(id))) as LoyaltyCustomer | null) ?? null;
    } catch {
      return null;
    }
  },
  async listCustomerLedger(tenantId: string, id: string, limit = 50): Promise<LoyaltyObject[]> {
    return items(await get(tenantId, "/customers" + segment(id) + "/ledger", { limit }));
  },
  async listRewards(tenantId: string, activeOnly?: boolean): Promise<LoyaltyObject[]> {
    return items(await get(tenantId, "/rewards", { activeOnly }));
  },
  async upsertReward(tenantId: string, reward: LoyaltyObject): Promise<LoyaltyObject | undefined> {
    return field(await send(tenantId, "PUT", "/rewards", reward), "reward");
  },
  async setRewardActive(tenantId: string, id: string, active: boolean): Promise<LoyaltyObject | undefined> {
    return field(await send(tenantId, "POST", "/rewards" + segment(id) + "/active", { active }), "reward");
  },
  async listEligibleRewards(
    tenantId: string,
    who: { customerId?: string; customerPhone?: string },
  ): Promise<EligibleRewards> {
    return (await get(tenantId, "/eligible-rewards", {
      customerId: who.customerId,
      customerPhone: who.customerPhone,
    })) as EligibleRewards;
  },
  async earnPreview(tenantId: string, orderTotal: number): Promise<EarnPreview> {
    return (await get(tenantId, "/earn-preview", { orderTotal })) as EarnPreview;
  },
  async earn(tenantId: string, body: LoyaltyObject): Promise<EarnResult> {
    return (await send(tenantId, "POST", "/earn", body)) as EarnResult;
  },
  redeem(tenantId: string, body: LoyaltyObject): Promise<unknown> {
    return send(tenantId, "POST", "/redeem", body);
  },
  async redeemReward(
    tenantId: string,
    body: { customerPhone: string; rewardId: string; orderId?: string },
  ): Promise<RewardRedemption> {
    return (await send(tenantId, "POST", "/redeem-reward", body)) as RewardRedemption;
  },
  async listCorvellaPointsParticipations(tenantId: string): Promise<LoyaltyObject[]> {
    return items(await get(tenantId, "/corvellapoints-participations"));
  },
  setCorvellaPointsParticipation(tenantId: string, id: string, active: boolean): Promise<unknown> {
    return send(tenantId, "POST", "/corvellapoints-participations" + segment(id), { active });
  },
  async listCorvellaPointsRedemptions(tenantId: string, limit = 50): Promise<LoyaltyObject[]> {
    return items(await get(tenantId, "/corvellapoints-redemptions", { limit }));
  },
};

/**
 * Earns points for a paid order when a phone is known. Loyalty never stands in
 * the way of a sale: any failure answers null and is not shown.
 */
export async function earnLoyaltyForOrder(input: {
  tenantId?: string | null;
  orderId?: string | null;
  orderTotal: number;
  customerPhone?: string | null;
  customerName?: string | null;
}): Promise<EarnResult | null> {
  const phone = (input.customerPhone ?? "").trim();
  if (!input.tenantId || !input.orderId || phone === "" || !(input.orderTotal > 0)) return null;
  const body: LoyaltyObject = { orderId: input.orderId, orderTotal: input.orderTotal, customerPhone: phone };
  const name = (input.customerName ?? "").trim();
  if (name !== "") body.customerName = input.customerName;
  try {
    return await loyaltyService.earn(input.tenantId, body);
  } catch {
    return null;
  }
}

/** The receipt's foot lines for an earn result, added to a copy of the given lines. */
export function loyaltyReceiptLines(
  result: EarnResult | null | undefined,
  lines: readonly string[] = [],
): string[] {
  const out = [...lines];
  if (!result || result.skipped) return out;
  if (typeof result.earned === "number" && result.earned > 0)
    out.push("Loyalty points earned: +" + result.earned);
  if (typeof result.loyaltyPoints === "number") out.push("Loyalty balance: " + result.loyaltyPoints + " pts");
  return out;
}
