// The restaurant website's cloud calls; every path names the restaurant.
import { tenantQuery } from "../../clients/cloud/apiBase";
import { backendRequest } from "../../clients/cloud/backendRequest";
import { normaliseReviews, normaliseSiteInfo, type SiteInfo, type WebsiteReview } from "./siteInfo";

type Options = { signal?: AbortSignal };

async function site(tenantId: string, path: string, method: string, body?: unknown): Promise<SiteInfo> {
  const answer = await backendRequest<unknown>(path + tenantQuery(tenantId), { method, tenantId, body });
  return normaliseSiteInfo(answer);
}

export const siteApi = {
  async getSiteInfo(tenantId: string, options: Options = {}): Promise<SiteInfo> {
    const answer = await backendRequest<unknown>("/site" + tenantQuery(tenantId), {
      tenantId,
      signal: options.signal,
    });
    return normaliseSiteInfo(answer);
  },
  setTheme(tenantId: string, themeId: string): Promise<SiteInfo> {
    return site(tenantId, "/site/theme", "PUT", { themeId });
  },
  addCustomDomain(tenantId: string, hostname: string): Promise<SiteInfo> {
    return site(tenantId, "/site/custom-domain", "POST", { hostname });
  },
  verifyCustomDomain(tenantId: string): Promise<SiteInfo> {
    return site(tenantId, "/site/verify-domain", "POST", {});
  },
};

export const websiteReviewsApi = {
  async list(tenantId: string, options: Options = {}): Promise<WebsiteReview[]> {
    const answer = await backendRequest<unknown>("/website-reviews" + tenantQuery(tenantId), {
      tenantId,
      signal: options.signal,
    });
    return normaliseReviews(answer);
  },
  approve(tenantId: string, id: string): Promise<unknown> {
    return backendRequest("/website-reviews/" + encodeURIComponent(id) + "/approve" + tenantQuery(tenantId), {
      method: "POST",
      tenantId,
      body: {},
    });
  },
  reject(tenantId: string, id: string): Promise<unknown> {
    return backendRequest("/website-reviews/" + encodeURIComponent(id) + "/reject" + tenantQuery(tenantId), {
      method: "POST",
      tenantId,
      body: {},
    });
  },
};
