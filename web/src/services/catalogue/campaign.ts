// Campaigns (discount rules) as the screens read them and as they are written back.
import { firstOf, isObject, listOf, numberOf, present, textOf, type JsonObject } from "../../lib/jsonValues";

export type CampaignOrderType = "all" | "online" | "dine_in" | "takeaway" | "delivery";

export interface Campaign {
  id: string;
  name: string;
  description: string;
  startDate: string | null;
  endDate: string | null;
  discount: { type: "percentage" | "fixed"; value: number; minimumTotal: number };
  products: string[];
  allProducts: boolean;
  orderType: CampaignOrderType;
  channels: string[];
  priority: number;
  enabled: boolean;
}

const ORDER_TYPES: readonly CampaignOrderType[] = ["all", "online", "dine_in", "takeaway", "delivery"];

/** "dine-in" is the older spelling of "dine_in"; empty or unknown means every order type. */
export function campaignOrderType(value: unknown): CampaignOrderType {
  const text = textOf(value).trim().toLowerCase().replace("-", "_");
  return (ORDER_TYPES as readonly string[]).includes(text) ? (text as CampaignOrderType) : "all";
}

function dateOrNull(value: unknown): string | null {
  return present(value) && value !== "" ? String(value) : null;
}

export function mapCampaign(cloud: unknown): Campaign {
  const c = isObject(cloud) ? cloud : {};
  const discount = isObject(c.discount) ? c.discount : {};
  const type = firstOf(c.discountType, c.discount_type, discount.type);
  return {
    id: textOf(c.id),
    name: textOf(c.name),
    description: textOf(c.description),
    startDate: dateOrNull(firstOf(c.startDate, c.start_date)),
    endDate: dateOrNull(firstOf(c.endDate, c.end_date)),
    discount: {
      type: type === "fixed" ? "fixed" : "percentage",
      value: numberOf(firstOf(c.discountValue, c.discount_value, discount.value)) ?? 0,
      minimumTotal: numberOf(firstOf(c.minimumTotal, c.minimum_total, discount.minimumTotal)) ?? 0,
    },
    products: listOf(firstOf(c.productIds, c.product_ids, c.products)).map(String),
    allProducts: firstOf(c.allProducts, c.all_products) !== false,
    orderType: campaignOrderType(firstOf(c.orderType, c.order_type)),
    channels: listOf(c.channels).map(String),
    priority: numberOf(c.priority) ?? 1,
    enabled: c.enabled !== false,
  };
}

/** The body of a campaign create or update. */
export function campaignBody(campaign: Partial<Campaign> & JsonObject): JsonObject {
  const discount: JsonObject = isObject(campaign.discount) ? campaign.discount : {};
  const products = listOf(campaign.products);
  const body: JsonObject = {
    name: campaign.name,
    description: campaign.description,
    startDate: campaign.startDate,
    endDate: campaign.endDate,
    discountType: discount.type,
    discountValue: discount.value,
    minimumTotal: discount.minimumTotal,
    allProducts: campaign.allProducts ?? products.length === 0,
    orderType: campaignOrderType(campaign.orderType),
    priority: campaign.priority ?? 1,
    enabled: campaign.enabled,
    productIds: products,
  };
  const channels = listOf(campaign.channels);
  if (channels.length > 0) body.channels = channels;
  return body;
}
