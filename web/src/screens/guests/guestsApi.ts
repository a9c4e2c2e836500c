// The guests screen's cloud calls beyond the loyalty service: consumer
// insights, promotions and Vovarez, all under /loyalty with "?tenantId=".
import { backendRequest } from "../../clients/cloud/backendRequest";
import { loyaltyPath, type Params } from "../../services/loyalty/loyaltyService";
import type { Body } from "./guestsRules";

const segment = (id: string) => "/" + encodeURIComponent(id);

function get<T = Body>(tenantId: string, path: string, params?: Params): Promise<T> {
  return backendRequest<T>(loyaltyPath(tenantId, path, params), { tenantId });
}

function send<T = Body>(tenantId: string, method: string, path: string, body: unknown): Promise<T> {
  return backendRequest<T>(loyaltyPath(tenantId, path), { method, body, tenantId });
}

/** The list of an answer: its `items`, or the answer itself when it is a list. */
export function listOf(answer: unknown): Body[] {
  if (Array.isArray(answer)) return answer as Body[];
  const list = answer && typeof answer === "object" ? (answer as Body).items : undefined;
  return Array.isArray(list) ? (list as Body[]) : [];
}

export const GOURMET_LISTS = [
  "visitors",
  "candidates",
  "invitations",
  "reviews",
  "article-mentions",
  "ratings",
  "perks",
] as const;
export type GourmetList = (typeof GOURMET_LISTS)[number];

export const guestsApi = {
  insightsDashboard: (tenantId: string, days: number) => get(tenantId, "/insights/dashboard", { days }),
  insightsFunnel: (tenantId: string, days: number) => get(tenantId, "/insights/funnel", { days }),
  insightsCustomers: (tenantId: string) => get(tenantId, "/insights/customers", { limit: 50 }),

  listPromotions: (tenantId: string, status?: string) => get(tenantId, "/promotions", { status }),
  savePromotion: (tenantId: string, promotion: Body) => send(tenantId, "PUT", "/promotions", promotion),
  setPromotionStatus: (tenantId: string, id: string, status: string) =>
    send(tenantId, "POST", "/promotions" + segment(id) + "/status", { status }),
  promotionPerformance: (tenantId: string, id: string) =>
    get(tenantId, "/promotions" + segment(id) + "/performance"),
  previewAudience: (tenantId: string, eligibility: Body) =>
    send<{ count?: number }>(tenantId, "POST", "/promotions/preview-audience", { eligibility }),
  notifyPromotion: (tenantId: string, id: string) =>
    send<{ queued?: number; audience?: number }>(
      tenantId,
      "POST",
      "/promotions" + segment(id) + "/notify",
      {},
    ),

  gourmetList: (tenantId: string, list: GourmetList) => get<unknown>(tenantId, "/gourmet/" + list),
  invite: (tenantId: string, invitation: Body) => send(tenantId, "POST", "/gourmet/invitations", invitation),
  cancelInvitation: (tenantId: string, id: string) =>
    send(tenantId, "POST", "/gourmet/invitations" + segment(id) + "/cancel", {}),
  respondToReview: (tenantId: string, id: string, body: string) =>
    send(tenantId, "PUT", "/gourmet/reviews" + segment(id) + "/response", { body }),
  savePerk: (tenantId: string, perk: Body) => send(tenantId, "PUT", "/gourmet/perks", perk),
  flag: (tenantId: string, flag: Body) => send(tenantId, "POST", "/moderation/flag", flag),
};
