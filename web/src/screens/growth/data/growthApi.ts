// The growth screen's cloud calls; every path names the restaurant.
import { tenantQuery } from "../../../clients/cloud/apiBase";
import { backendRequest } from "../../../clients/cloud/backendRequest";
import type { DateRange } from "../../../lib/dates/dateRange";
import {
  activeQrAssets,
  normaliseBrand,
  normaliseGeneratedLogo,
  normaliseLogoQuota,
  type BrandChange,
  type BrandProfile,
  type GeneratedLogo,
  type LogoQuota,
  type QrAsset,
} from "./brandRecords";
import { normaliseOverview, type GrowthOverview } from "./growthRecords";
import {
  CUSTOMER_ORDERS_PAGE_SIZE,
  customersQuery,
  readConsentAnswer,
  readCustomer,
  readCustomerDetail,
  readOrder,
  readPage,
  readSegmentAnswer,
  readSummary,
  type ConsentEvent,
  type Consents,
  type CustomerFilters,
  type CustomerOrder,
  type CustomerSummary,
  type GrowthCustomer,
  type GrowthCustomerDetail,
  type Page,
  type SegmentSettings,
  type SegmentSettingsAnswer,
} from "./customerRecords";

export interface CommissionTerms {
  ratePercent: number;
  fixedFee: number;
  effectiveFrom: string;
}

export interface CommissionRates {
  channels: { channel: string; current: CommissionTerms | null; upcoming: CommissionTerms | null }[];
  history: {
    id: string;
    channel: string;
    ratePercent: number;
    fixedFee: number;
    effectiveFrom: string;
    effectiveTo: string | null;
  }[];
  today: string;
}

export interface CommissionChange {
  ratePercent: number;
  fixedFee: number;
  effectiveFrom?: string;
}

type Options = { signal?: AbortSignal };

/** What a logo is generated from. */
export interface LogoRequest {
  name: string;
  tagline?: string;
  theme?: string | null;
}

function get<T>(tenantId: string, path: string, query = "", options: Options = {}): Promise<T> {
  return backendRequest<T>(path + tenantQuery(tenantId) + query, { tenantId, signal: options.signal });
}

function param(name: string, value: string | number): string {
  return "&" + name + "=" + encodeURIComponent(String(value));
}

export const growthApi = {
  /** A preset's overview, or with "custom" the given dates. */
  async getOverview(
    tenantId: string,
    preset: string,
    range?: DateRange,
    options?: Options,
  ): Promise<GrowthOverview> {
    const query =
      param("preset", preset) +
      (preset === "custom" && range ? param("from", range.from) + param("to", range.to) : "");
    return normaliseOverview(await get<unknown>(tenantId, "/growth/overview", query, options));
  },
  getCommissions(tenantId: string, options?: Options): Promise<CommissionRates> {
    return get<CommissionRates>(tenantId, "/growth/commissions", "", options);
  },
  setCommission(
    tenantId: string,
    channel: string,
    change: CommissionChange,
  ): Promise<{ commission: unknown }> {
    return backendRequest("/growth/commissions/" + encodeURIComponent(channel) + tenantQuery(tenantId), {
      method: "PUT",
      tenantId,
      body: change,
    });
  },
  endCommission(tenantId: string, channel: string, effectiveTo?: string): Promise<unknown> {
    const query = effectiveTo ? param("effectiveTo", effectiveTo) : "";
    return backendRequest(
      "/growth/commissions/" + encodeURIComponent(channel) + tenantQuery(tenantId) + query,
      { method: "DELETE", tenantId },
    );
  },
  getDirect(tenantId: string, preset = "last_7_days", options?: Options): Promise<unknown> {
    return get(tenantId, "/growth/direct", param("preset", preset), options);
  },
  // Customers and their segments.
  async getCustomers(
    tenantId: string,
    filters: CustomerFilters,
    page: number,
    options?: Options,
  ): Promise<Page<GrowthCustomer>> {
    const answer = await get<unknown>(tenantId, "/growth/customers", customersQuery(filters, page), options);
    return readPage(answer, readCustomer);
  },
  async getCustomerSummary(tenantId: string, options?: Options): Promise<CustomerSummary> {
    return readSummary(await get<unknown>(tenantId, "/growth/customers/summary", "", options));
  },
  async getCustomer(tenantId: string, id: string, options?: Options): Promise<GrowthCustomerDetail> {
    const path = "/growth/customers/" + encodeURIComponent(id);
    return readCustomerDetail(await get<unknown>(tenantId, path, "", options));
  },
  async getCustomerOrders(
    tenantId: string,
    id: string,
    page: number,
    options?: Options,
  ): Promise<Page<CustomerOrder>> {
    const path = "/growth/customers/" + encodeURIComponent(id) + "/orders";
    const query = param("page", page) + param("pageSize", CUSTOMER_ORDERS_PAGE_SIZE);
    return readPage(await get<unknown>(tenantId, path, query, options), readOrder);
  },
  async getCustomerConsents(
    tenantId: string,
    id: string,
    options?: Options,
  ): Promise<{ current: Consents; events: ConsentEvent[] }> {
    const path = "/growth/customers/" + encodeURIComponent(id) + "/consents";
    return readConsentAnswer(await get<unknown>(tenantId, path, "", options));
  },
  async setCustomerConsent(
    tenantId: string,
    id: string,
    channel: string,
    change: { status: string; evidence?: string },
  ): Promise<{ current: Consents; events: ConsentEvent[] }> {
    const path = "/growth/customers/" + encodeURIComponent(id) + "/consents/" + encodeURIComponent(channel);
    const answer = await backendRequest<unknown>(path + tenantQuery(tenantId), {
      method: "PUT",
      tenantId,
      body: change,
    });
    return readConsentAnswer(answer);
  },
  async getSegmentSettings(tenantId: string, options?: Options): Promise<SegmentSettingsAnswer> {
    return readSegmentAnswer(await get<unknown>(tenantId, "/growth/customer-segments", "", options));
  },
  async saveSegmentSettings(tenantId: string, settings: SegmentSettings): Promise<SegmentSettingsAnswer> {
    const answer = await backendRequest<unknown>(
      "/growth/customer-segments/settings" + tenantQuery(tenantId),
      {
        method: "PUT",
        tenantId,
        body: settings,
      },
    );
    return readSegmentAnswer(answer);
  },
  // End of customers and their segments.
  // The brand centre's calls: brand profile, logo generation and the direct-order QR codes.
  async listQrAssets(tenantId: string, days = 30, options?: Options): Promise<QrAsset[]> {
    return activeQrAssets(await get<unknown>(tenantId, "/growth/direct/qr", param("days", days), options));
  },
  async getBrand(tenantId: string, options?: Options): Promise<BrandProfile> {
    return normaliseBrand(await get<unknown>(tenantId, "/growth/brand", "", options));
  },
  async saveBrand(tenantId: string, brand: BrandChange): Promise<BrandProfile> {
    const answer = await backendRequest<unknown>("/growth/brand" + tenantQuery(tenantId), {
      method: "PUT",
      tenantId,
      body: brand,
    });
    return normaliseBrand(answer);
  },
  async getLogoQuota(tenantId: string, options?: Options): Promise<LogoQuota> {
    return normaliseLogoQuota(await get<unknown>(tenantId, "/growth/brand/logo", "", options));
  },
  async generateLogo(tenantId: string, request: LogoRequest): Promise<GeneratedLogo> {
    const answer = await backendRequest<unknown>("/growth/brand/logo" + tenantQuery(tenantId), {
      method: "POST",
      tenantId,
      body: request,
    });
    return normaliseGeneratedLogo(answer);
  },
};
