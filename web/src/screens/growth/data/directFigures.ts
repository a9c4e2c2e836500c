// The direct-order figures as the cloud sends them (camelCase or snake_case,
// missing figures as null), and what each growth opportunity says and offers.

export interface DirectOpportunity {
  key: string;
  /** A percentage or a count, as the opportunity's text needs it. */
  value: number | null;
  cta: string;
}

export interface DirectFigures {
  directOrderPercent: number | null;
  marketplaceDependencyPercent: number | null;
  directRevenue: number;
  marketplaceRevenue: number;
  directReturningCustomers: number | null;
  directRepeatRatePercent: number | null;
  qrAttributedOrders: number;
  attributedQrRevenue: number;
  attributedCampaignRevenue: number;
  /** Both estimates only when at least one platform rate is configured. */
  commissionConfigured: boolean;
  estimatedMarketplaceCommission: number | null;
  estimatedAvoidedCommission: number | null;
  opportunities: DirectOpportunity[];
}

type Raw = Record<string, unknown>;
const obj = (v: unknown): Raw => (v !== null && typeof v === "object" && !Array.isArray(v) ? (v as Raw) : {});
const field = (raw: Raw, camel: string): unknown =>
  raw[camel] !== undefined ? raw[camel] : raw[camel.replace(/[A-Z]/g, (c) => "_" + c.toLowerCase())];
function numOrNull(raw: Raw, key: string): number | null {
  const v = field(raw, key);
  if (v === null || v === undefined || v === "") return null;
  const n = Number(v);
  return Number.isFinite(n) ? n : null;
}
const num = (raw: Raw, key: string): number => numOrNull(raw, key) ?? 0;

export function normaliseDirect(answer: unknown): DirectFigures {
  const raw = obj(answer);
  const commission = obj(field(raw, "commission"));
  const configured = field(commission, "anyConfigured") === true;
  const avoided = field(commission, "estimatedAvoidedCommission");
  const list = field(raw, "opportunities");
  return {
    directOrderPercent: numOrNull(raw, "directOrderPercent"),
    marketplaceDependencyPercent: numOrNull(raw, "marketplaceDependencyPercent"),
    directRevenue: num(raw, "directRevenue"),
    marketplaceRevenue: num(raw, "marketplaceRevenue"),
    directReturningCustomers: numOrNull(raw, "directReturningCustomers"),
    directRepeatRatePercent: numOrNull(raw, "directRepeatRatePercent"),
    qrAttributedOrders: num(raw, "qrAttributedOrders"),
    attributedQrRevenue: num(raw, "attributedQrRevenue"),
    attributedCampaignRevenue: num(raw, "attributedCampaignRevenue"),
    commissionConfigured: configured,
    estimatedMarketplaceCommission: configured ? numOrNull(commission, "estimatedCommissionTotal") : null,
    estimatedAvoidedCommission: configured && avoided !== null ? numOrNull(obj(avoided), "amount") : null,
    opportunities: (Array.isArray(list) ? list : []).map((item) => {
      const o = obj(item);
      return {
        key: String(field(o, "key") ?? ""),
        value: numOrNull(o, "value") ?? numOrNull(o, "count"),
        cta: String(field(o, "cta") ?? ""),
      };
    }),
  };
}

export type OpportunityText = "marketplaceDependency" | "noDirectQr" | "marketplaceCustomers" | "loyalty";
export type OpportunityAction = "campaign" | "loyalty" | "qr";

/** The dictionary key of an opportunity's text: any key not known is the loyalty one. */
export function opportunityText(key: string): OpportunityText {
  if (key === "marketplace_dependency") return "marketplaceDependency";
  if (key === "no_direct_qr") return "noDirectQr";
  if (key === "marketplace_customers") return "marketplaceCustomers";
  return "loyalty";
}

/** The button of an opportunity, by its call to action; anything else makes a QR code. */
export function opportunityAction(cta: string): OpportunityAction {
  if (cta === "create_direct_campaign") return "campaign";
  if (cta === "edit_loyalty") return "loyalty";
  return "qr";
}
