// The online orders as this screen sees them: the mapping from the live
// order records, the screen statuses and their labels, fulfilment, courier
// state, the status actions and the list filters. Plain rules, no React.
import type { Courier } from "../../services/catalogue/couriers";
import { firstOf, numberOf, textOf } from "../../lib/jsonValues";
import {
  calculateDistance,
  calculateEstimatedDeliveryTime,
  formatEstimatedDeliveryTime,
  isUsableCoords,
  type LatLng,
} from "../../services/geo";
import type { AppOrder } from "../../services/orders/mapCloudOrder";
import {
  DEFAULT_TIME_ZONE,
  getFulfilment,
  isInBusinessDay,
  type DailyResetRule,
  type Fulfilment,
} from "../../services/service-day/businessDay";

export const ONLINE_SOURCES = [
  "website",
  "uber_eats",
  "deliveroo",
  "just_eat",
  "woocommerce",
  "online",
] as const;
export const PLATFORM_SOURCES = ["uber_eats", "deliveroo", "just_eat"] as const;
export const FILTER_SOURCES = ["website", "uber_eats", "deliveroo", "just_eat", "woocommerce"] as const;
export const SCREEN_STATUSES = [
  "pending",
  "preparing",
  "assigned",
  "picked_up",
  "in_transit",
  "delivered",
  "cancelled",
] as const;

export type ScreenStatus = (typeof SCREEN_STATUSES)[number];

export interface OnlineCustomer {
  name: string;
  phone: string;
  email: string;
  address: string;
  postcode: string;
  coordinates: LatLng | null;
}

export interface OnlineModification {
  type?: string;
  name: string;
  price?: number;
}

export interface OnlineItem {
  product_name: string;
  quantity: number;
  price: number;
  line_total: number;
  modifications: (string | OnlineModification)[];
  notes: string;
  appliedCampaign: unknown;
}

export interface OnlineCampaign {
  name: string;
  amount: number;
}

export interface OnlineDriver {
  id: string;
  uid?: string;
  name: string;
  phone: string;
  vehicle_type: string;
  status: string;
}

export interface OnlineOrder {
  id: string;
  order_number: string;
  source: string;
  customer: OnlineCustomer;
  items: OnlineItem[];
  total_amount: number;
  subtotal: number;
  campaignDiscount: number;
  appliedCampaigns: OnlineCampaign[];
  status: ScreenStatus;
  /** The status as the cloud keeps it ("Ready", "Pending"…). */
  cloud_status: string;
  driver: OnlineDriver | null;
  driver_id: string;
  distance: number | null;
  estimated_delivery_time: string;
  order_type: string;
  notes: string;
  created_at: string;
  /** The live record, for printing. */
  record: AppOrder;
}

const text = (value: unknown): string => (value === undefined || value === null ? "" : textOf(value).trim());
const orElse = (value: unknown, fallback: string): string => text(value) || fallback;

export function isOnlineSource(source: unknown): boolean {
  return (ONLINE_SOURCES as readonly string[]).includes(text(source).toLowerCase());
}

export function isPlatformSource(source: string): boolean {
  return (PLATFORM_SOURCES as readonly string[]).includes(source);
}

export function screenStatusOf(cloudStatus: unknown): ScreenStatus {
  const status = text(cloudStatus).toLowerCase();
  if (status === "served" || status === "completed" || status === "delivered") return "delivered";
  if (status === "cancelled" || status === "canceled") return "cancelled";
  if (status === "ready") return "assigned";
  return (SCREEN_STATUSES as readonly string[]).includes(status) ? (status as ScreenStatus) : "pending";
}

function coordinatesOf(order: AppOrder): LatLng | null {
  const given = order.customer_coordinates;
  if (given && typeof given === "object") {
    const { lat, lng } = given as Record<string, unknown>;
    const at = { lat: Number(lat), lng: Number(lng) };
    if (isUsableCoords(at)) return at;
  }
  const at = { lat: Number(order.customer_lat), lng: Number(order.customer_lng) };
  return order.customer_lat !== undefined && order.customer_lat !== null && isUsableCoords(at) ? at : null;
}

function modificationsOf(value: unknown): (string | OnlineModification)[] {
  if (!Array.isArray(value)) return [];
  return value.flatMap((entry): (string | OnlineModification)[] => {
    if (typeof entry === "string") return entry.trim() ? [entry.trim()] : [];
    if (entry && typeof entry === "object") {
      const e = entry as Record<string, unknown>;
      const name = text(e.name);
      return name ? [{ type: text(e.type) || undefined, name, price: numberOf(e.price) }] : [];
    }
    return [];
  });
}

function itemOf(raw: unknown): OnlineItem {
  const line = (raw && typeof raw === "object" ? raw : {}) as Record<string, unknown>;
  const quantity = numberOf(line.quantity) ?? 1;
  const price = numberOf(firstOf(line.unit_price, line.price)) ?? 0;
  return {
    product_name: orElse(firstOf(line.product_name, line.name), "Product " + text(line.product_id)),
    quantity,
    price,
    line_total: numberOf(line.line_total) ?? price * quantity,
    modifications: modificationsOf(line.modifications),
    notes: text(line.notes),
    appliedCampaign: line.applied_campaign ?? line.appliedCampaign,
  };
}

function campaignsOf(value: unknown): OnlineCampaign[] {
  if (!Array.isArray(value)) return [];
  return value.flatMap((entry) => {
    if (!entry || typeof entry !== "object") return [];
    const c = entry as Record<string, unknown>;
    const amount = numberOf(firstOf(c.discountAmount, c.discount_amount, c.amount)) ?? 0;
    return amount > 0 ? [{ name: orElse(c.name, "Campaign"), amount }] : [];
  });
}

function driverOf(order: AppOrder, couriers: readonly Courier[]): OnlineDriver | null {
  const id = text(order.driver_id);
  if (id === "") return null;
  const courier = couriers.find((c) => c.id === id || c.uid === id);
  if (courier) {
    return {
      id: courier.id,
      uid: courier.uid,
      name: courier.name,
      phone: orElse(courier.phone, "N/A"),
      vehicle_type: courier.vehicle_type,
      status: courier.status,
    };
  }
  return {
    id,
    name: orElse(order.driver_name, "Unknown Driver"),
    phone: orElse(order.driver_phone, "N/A"),
    vehicle_type: "bike",
    status: "busy",
  };
}

/** The online order, or null for an order of another source. */
export function mapOnlineOrder(
  order: AppOrder,
  couriers: readonly Courier[] = [],
  restaurant: LatLng | null = null,
): OnlineOrder | null {
  if (!isOnlineSource(order.source)) return null;
  const id = text(order.id);
  const customer: OnlineCustomer = {
    name: orElse(order.customer_name, "N/A"),
    phone: orElse(order.customer_phone, "N/A"),
    email: text(order.customer_email),
    address: orElse(order.customer_address, "N/A"),
    postcode: orElse(order.customer_postcode, "N/A"),
    coordinates: coordinatesOf(order),
  };
  const driver = driverOf(order, couriers);
  // Not every cloud stores the distance; a known customer position gives it too.
  const stored = numberOf(order.distance);
  const distance =
    stored ??
    (restaurant && customer.coordinates ? calculateDistance(restaurant, customer.coordinates) : undefined);
  const total = numberOf(firstOf(order.total, order.total_amount)) ?? 0;
  const storedEta = text(order.estimated_delivery_time);
  return {
    id,
    order_number: orElse(
      firstOf(order.order_number, order.external_order_id, order.third_party_order_id),
      id,
    ),
    source: text(order.source).toLowerCase() || "website",
    customer,
    items: order.items.map(itemOf),
    total_amount: total,
    subtotal: numberOf(order.subtotal) ?? total,
    campaignDiscount: numberOf(firstOf(order.campaign_discount, order.campaignDiscount)) ?? 0,
    appliedCampaigns: campaignsOf(firstOf(order.applied_campaigns, order.appliedCampaigns)),
    status: screenStatusOf(order.status),
    cloud_status: text(order.status),
    driver,
    driver_id: text(order.driver_id),
    distance: distance ?? null,
    estimated_delivery_time:
      storedEta ||
      (distance !== undefined && distance > 0
        ? formatEstimatedDeliveryTime(calculateEstimatedDeliveryTime(distance, driver?.vehicle_type))
        : ""),
    order_type: orElse(order.order_type, "online"),
    notes: text(firstOf(order.notes, order.special_notes, order.customer_notes, order.description)),
    created_at: text(firstOf(order.created_at, order.createdAt)),
    record: order,
  };
}

export function fulfilmentOf(order: OnlineOrder): Fulfilment {
  return getFulfilment({ order_type: order.order_type, customer: { address: order.customer.address } });
}

/** Whether a restaurant courier may take the order: not a platform's, and delivered. */
export function canTakeCourier(order: OnlineOrder): boolean {
  return !isPlatformSource(order.source) && fulfilmentOf(order) === "delivery";
}

const isOpen = (order: OnlineOrder) => order.status !== "delivered" && order.status !== "cancelled";

/** Busy while an open order shown here has the courier. */
export function courierIsBusy(courier: Courier, orders: readonly OnlineOrder[]): boolean {
  return orders.some(
    (o) => isOpen(o) && (o.driver?.id === courier.id || (o.driver_id !== "" && o.driver_id === courier.uid)),
  );
}

export function availableCouriers(couriers: readonly Courier[], orders: readonly OnlineOrder[]): Courier[] {
  return couriers.filter((c) => !courierIsBusy(c, orders));
}

/** The label key under "delivery.statusLabel": collection orders read differently. */
export function statusLabelKey(order: Pick<OnlineOrder, "status" | "order_type">): string {
  const type = order.order_type.toLowerCase();
  const collection = type.includes("collect") || type === "takeaway";
  const kind = collection ? "collection" : "delivery";
  if (!(SCREEN_STATUSES as readonly string[]).includes(order.status)) return "unknown";
  return kind + "." + order.status;
}

/** Whether the card offers "Assign Courier": a website delivery order, open, without courier. */
export function offersAssignOnCard(order: OnlineOrder): boolean {
  return order.source === "website" && fulfilmentOf(order) === "delivery" && !order.driver && isOpen(order);
}

export type StatusAction =
  | { kind: "status"; key: string; to: string; failureKey: string }
  | { kind: "assign"; key: "assignFirst" }
  | { kind: "cancel"; key: "cancel" };

const FAILED = "actions.failed";

/** The dialog's status actions, in order. */
export function statusActions(order: OnlineOrder): StatusAction[] {
  const actions: StatusAction[] = [];
  const collection = fulfilmentOf(order) === "collection";
  const platform = isPlatformSource(order.source);
  const courierOrder = canTakeCourier(order);
  const status = order.status;
  if (status === "pending")
    actions.push({ kind: "status", key: "startPreparing", to: "preparing", failureKey: FAILED });
  // A collection order that is ready is collected from there too.
  if (collection && (status === "preparing" || status === "assigned")) {
    actions.push({
      kind: "status",
      key: "collected",
      to: "delivered",
      failureKey: "actions.collectedFailed",
    });
  }
  if (status === "preparing" && platform) {
    actions.push({ kind: "status", key: "readyPlatform", to: "ready", failureKey: "actions.readyFailed" });
  }
  if ((status === "preparing" || status === "assigned") && courierOrder && order.driver) {
    actions.push({ kind: "status", key: "pickedUp", to: "picked_up", failureKey: FAILED });
  }
  if (status === "preparing" && courierOrder && !order.driver)
    actions.push({ kind: "assign", key: "assignFirst" });
  if (status === "picked_up")
    actions.push({ kind: "status", key: "inTransit", to: "in_transit", failureKey: FAILED });
  if (status === "in_transit")
    actions.push({ kind: "status", key: "delivered", to: "delivered", failureKey: FAILED });
  if (status === "pending" || status === "preparing" || status === "assigned")
    actions.push({ kind: "cancel", key: "cancel" });
  return actions;
}

export type CourierRefusal =
  { key: "platformCourier" } | { key: "noCourierForType" } | { key: "driverBusy"; name: string };

/** Why the courier cannot take the order, or null. */
export function courierRefusal(
  order: OnlineOrder,
  courier: Courier,
  orders: readonly OnlineOrder[],
): CourierRefusal | null {
  if (!canTakeCourier(order))
    return isPlatformSource(order.source) ? { key: "platformCourier" } : { key: "noCourierForType" };
  const others = orders.filter((o) => o.id !== order.id);
  if (courier.status === "busy" || courierIsBusy(courier, others))
    return { key: "driverBusy", name: courier.name };
  return null;
}

/** The estimated arrival as an ISO time, when the distance is known. */
export function assignmentEstimate(
  order: OnlineOrder,
  courier: Courier,
  now: Date = new Date(),
): string | undefined {
  if (!(order.distance !== null && order.distance > 0)) return undefined;
  const minutes = calculateEstimatedDeliveryTime(order.distance, courier.vehicle_type);
  return new Date(now.getTime() + minutes * 60000).toISOString();
}

export interface OrderFilters {
  search: string;
  source: string;
  status: string;
  /** YYYY-MM-DD or "". */
  date: string;
}

export const NO_FILTERS: OrderFilters = { search: "", source: "all", status: "all", date: "" };

export function hasFilters(f: OrderFilters): boolean {
  return f.search !== "" || f.source !== "all" || f.status !== "all" || f.date !== "";
}

/** The local calendar date (YYYY-MM-DD) of a time. */
export function localDateOf(value: string): string {
  const d = new Date(value);
  if (!Number.isFinite(d.getTime())) return "";
  const pad = (n: number) => String(n).padStart(2, "0");
  return d.getFullYear() + "-" + pad(d.getMonth() + 1) + "-" + pad(d.getDate());
}

export function matchesFilters(order: OnlineOrder, f: OrderFilters): boolean {
  if (f.source !== "all" && order.source !== f.source) return false;
  if (f.status !== "all" && order.status !== f.status) return false;
  if (f.date !== "" && localDateOf(order.created_at) !== f.date) return false;
  const needle = f.search.trim().toLowerCase();
  if (needle === "") return true;
  return [
    order.order_number,
    order.id,
    order.customer.name,
    order.customer.phone,
    order.customer.email,
    order.customer.address,
  ].some((field) => field.toLowerCase().includes(needle));
}

export function cardNumber(order: Pick<OnlineOrder, "order_number" | "id">): string {
  return order.order_number || "#" + order.id.slice(-8);
}

export const SOURCE_ICONS: Record<string, string> = {
  website: "🌐",
  uber_eats: "🚗",
  deliveroo: "🛵",
  just_eat: "🍔",
  woocommerce: "🛒",
  online: "🌐",
};

export const STATUS_ICONS: Record<ScreenStatus, string> = {
  pending: "🟡",
  preparing: "🟠",
  assigned: "🔵",
  picked_up: "🟣",
  in_transit: "🟦",
  delivered: "🟢",
  cancelled: "🔴",
};

export const VEHICLE_ICONS: Record<string, string> = { bike: "🚲", scooter: "🛵", car: "🚗" };

export const PLATFORM_NAMES: Record<string, string> = {
  uber_eats: "Uber",
  deliveroo: "Deliveroo",
  just_eat: "Just Eat",
};

/** With the daily reset on, only the orders of the current business day. */
export function inBusinessDayOnly(
  orders: readonly OnlineOrder[],
  dailyReset: DailyResetRule | null | undefined,
  timeZone: string | undefined,
  now: Date = new Date(),
): OnlineOrder[] {
  if (!dailyReset?.enabled) return [...orders];
  return orders.filter((o) => isInBusinessDay(o.created_at, dailyReset, timeZone || DEFAULT_TIME_ZONE, now));
}
