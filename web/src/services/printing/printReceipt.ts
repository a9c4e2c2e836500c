// One order → one receipt request → `print_receipt`.
import { isInsideHost } from "../../clients/host/bridge";
import { printReceipt as printReceiptCommand } from "../../clients/host/commands";
import { getStationId, printerRouting } from "./printerRouting";
import { clampFontScale, getPrintSettings, type PrintSettings } from "./printSettings";
import { readRestaurantSettings } from "./restaurantSettingsLink";
import { printableReceiptRequest } from "./receiptText";
import { visitTokenWithin } from "./visitToken";

export type PrintOrder = Record<string, unknown>;

export interface PrintReceiptOptions {
  force?: boolean;
  portOverride?: string;
  templateOverride?: string;
  rotateVisitToken?: boolean;
  loyaltyReceiptLines?: string[];
}

export const VISIT_TOKEN_WAIT_MS = 2500;
export const DEFAULT_VISIT_CAPTION = "Corvella - Scan to verify your visit\nand leave a verified review";
const ONLINE_SOURCES = ["online", "website", "uber_eats", "deliveroo", "just_eat"];

export function orderSource(order: PrintOrder): string {
  const source = order.source;
  return typeof source === "string" && source !== "" ? source.toLowerCase() : "pos";
}

function switchOn(source: string, settings: PrintSettings): boolean {
  if (source === "kiosk") return settings.autoPrintKiosk;
  if (source === "pos") return settings.autoPrintPOS;
  if (["mobile", "waiter", "staff"].includes(source)) return settings.autoPrintMobile;
  if (ONLINE_SOURCES.includes(source)) return settings.autoPrintOnline;
  return settings.autoPrintReceipts;
}

function templateFor(source: string): string {
  if (source === "pos" || source === "tables") return "POS";
  if (source === "kitchen") return "KITCHEN";
  if (source === "kiosk") return "KIOSK";
  if (["mobile", "waiter", "staff"].includes(source)) return "MOBILE";
  if ([...ONLINE_SOURCES, "woocommerce"].includes(source)) return "ONLINE";
  return "POS";
}

export function formatPaymentMethodLabel(method: unknown): string {
  const raw = typeof method === "string" ? method.trim() : "";
  const m = (raw || "cash").toLowerCase();
  if (m === "cash") return "Cash";
  if (m === "card" || m === "card_terminal" || m === "terminal") return "Card";
  if (m === "teya") return "Card (Teya)";
  if (m === "stripe" || m === "qr") return "Card (QR)";
  if (m === "pay_at_exit") return "Pay at exit";
  if (m === "info") return "INFO";
  return raw || "Cash";
}

const trimmed = (v: unknown): string => (typeof v === "string" ? v.trim() : "");
const str = (v: unknown): string | undefined => (typeof v === "string" ? v : undefined);
const num = (v: unknown, fallback: number): number =>
  typeof v === "number" && Number.isFinite(v) ? v : fallback;
/** Counts the host reads as whole numbers. */
const whole = (v: unknown, fallback: number, least = 0): number =>
  Math.max(least, Math.round(num(typeof v === "string" && v.trim() !== "" ? Number(v) : v, fallback)));

export interface RestaurantDetails {
  name: string;
  address: string;
  phone: string;
  postcode?: string;
  vatRate: number;
  vatInclusive: boolean;
  showVat: boolean;
  footer: string;
  qrMode: string;
  qrCaption: string;
  loyaltyUrl: string;
  website: string;
}

export function restaurantDetails(): RestaurantDetails {
  const s = readRestaurantSettings();
  const pick = (a: string, b: string) => str(s[a]) ?? str(s[b]);
  const mode = str(s.receiptQrMode);
  return {
    name: (pick("restaurantName", "restaurant_name") ?? str(s.receiptHeader) ?? "").trim() || "Corvella",
    address: pick("restaurantAddress", "restaurant_address") ?? "",
    phone: pick("restaurantPhone", "restaurant_phone") ?? "",
    postcode: pick("restaurantPostcode", "restaurant_postcode"),
    vatRate: num(s.vatRate ?? s.vat_rate, 20),
    vatInclusive: s.vatInclusive !== false,
    showVat: s.showVAT !== false,
    footer: trimmed(s.receiptFooter) || "Thank you for your order!",
    qrMode: mode && ["website", "loyalty", "corvella", "off"].includes(mode) ? mode : "off",
    qrCaption: trimmed(s.receiptQrCaption),
    loyaltyUrl: trimmed(s.receiptLoyaltyUrl),
    website: trimmed(s.websiteUrl) || trimmed(s.restaurantWebsiteUrl),
  };
}

function list(v: unknown): Record<string, unknown>[] {
  return Array.isArray(v)
    ? v.filter((x): x is Record<string, unknown> => typeof x === "object" && x !== null)
    : [];
}

/** Extras and removals of one line, in the host's form; each list left out when empty. */
export function lineModifiers(
  line: Record<string, unknown>,
  extra: Record<string, unknown>[] = [],
  removed: Record<string, unknown>[] = [],
) {
  const added = [
    ...list(line.customized_inventory_items ?? line.customizedInventoryItems ?? line.pizza_ingredients),
    ...extra,
  ].map((e) => ({
    inventory_item_name: str(e.inventory_item_name) ?? str(e.name) ?? "Extra",
    quantity: whole(e.quantity, 1),
    customization_price: num(e.customization_price ?? e.price, 0),
  }));
  const gone = [...list(line.removed_inventory_items ?? line.removedInventoryItems), ...removed].map((r) => ({
    inventory_item_name: str(r.inventory_item_name) ?? str(r.name) ?? "Removed",
  }));
  const out: Record<string, unknown> = {};
  if (added.length > 0) out.customized_inventory_items = added;
  if (gone.length > 0) out.removed_inventory_items = gone;
  return out;
}

function discountLines(order: PrintOrder): { label: string; amount: number }[] | null {
  const own = list(order.discountLines)
    .filter((d) => num(d.amount, 0) > 0)
    .map((d) => ({ label: str(d.label) || "Discount", amount: num(d.amount, 0) }));
  if (own.length > 0) return own;
  const campaigns = list(order.appliedCampaigns)
    .filter((c) => num(c.discountAmount, 0) > 0)
    .map((c) => ({ label: str(c.name) || "Campaign", amount: num(c.discountAmount, 0) }));
  if (campaigns.length > 0) return campaigns;
  const single = num(order.campaignDiscount, 0);
  return single > 0 ? [{ label: "Discount", amount: single }] : null;
}

function pad(n: number): string {
  return String(n).padStart(2, "0");
}

function splitDate(value: unknown): { date: string; time: string } {
  const now = new Date();
  const localTime = pad(now.getHours()) + ":" + pad(now.getMinutes()) + ":" + pad(now.getSeconds());
  const text = typeof value === "string" && value !== "" ? value : "";
  if (!text) return { date: now.toISOString().slice(0, 10), time: localTime };
  const t = text.indexOf("T");
  if (t < 0) return { date: text, time: localTime };
  const after = text.slice(t + 1);
  const dot = after.indexOf(".");
  return { date: text.slice(0, t), time: (dot >= 0 ? after.slice(0, dot) : after) || localTime };
}

export interface QrPart {
  qr_payload: string | null;
  qr_caption: string | null;
}

async function qrFor(
  order: PrintOrder,
  tenantId: string | undefined,
  details: RestaurantDetails,
  rotate: boolean,
): Promise<QrPart> {
  const none: QrPart = { qr_payload: null, qr_caption: null };
  const orderId = str(order.id);
  if (details.qrMode === "corvella" && orderId && tenantId) {
    const token = await visitTokenWithin(orderId, tenantId, rotate, VISIT_TOKEN_WAIT_MS);
    if (token?.available && token.qrPayload) {
      return { qr_payload: token.qrPayload, qr_caption: details.qrCaption || DEFAULT_VISIT_CAPTION };
    }
    // A caption without a payload prints nothing, so a late token leaves the QR off.
    return none;
  }
  if (details.qrMode === "website" && details.website) {
    return { qr_payload: details.website, qr_caption: details.qrCaption || null };
  }
  if (details.qrMode === "loyalty") {
    const link =
      details.loyaltyUrl || (details.website ? details.website.replace(/\/$/, "") + "/loyalty" : "");
    if (link) return { qr_payload: link, qr_caption: details.qrCaption || null };
  }
  return none;
}

/** The request `print_receipt` reads, without the QR part and footer decided above it. */
export function buildReceiptRequest(
  order: PrintOrder,
  template: string,
  settings: PrintSettings,
  details: RestaurantDetails,
  footer: string | null,
  qr: QrPart,
): Record<string, unknown> {
  const id = str(order.id) ?? (order.id !== undefined && order.id !== null ? String(order.id) : "");
  const number = order.order_number ?? order.orderNumber;
  const { date, time } = splitDate(order.date);
  const table = order.table_number;
  const items = list(order.items).map((line) => ({
    name: str(line.name) ?? str(line.product_name) ?? "Item",
    quantity: whole(line.quantity, 1),
    price: num(line.price, 0),
    notes: str(line.notes) ?? "",
    ...lineModifiers(line),
  }));
  const staff = order.staff_member;
  // Names, notes and addresses come from customers and menus: no control byte
  // of theirs may reach the printer as a command.
  return printableReceiptRequest({
    order_number: number !== undefined && number !== null && number !== "" ? String(number) : id.slice(-6),
    date,
    time,
    restaurant_name: details.name,
    address: details.address,
    phone: details.phone,
    ...(details.postcode !== undefined ? { postcode: details.postcode } : {}),
    customer_name: str(order.customer_name) || "Customer",
    order_type: str(order.order_type) ?? null,
    table_number: table !== undefined && table !== null && table !== "" ? String(table) : null,
    items,
    subtotal: num(order.subtotal, num(order.total, 0)),
    tax: num(order.tax, 0),
    total: num(order.total, 0),
    campaign_discount: typeof order.campaignDiscount === "number" ? order.campaignDiscount : null,
    discount_lines: discountLines(order),
    vat_rate: details.vatRate,
    vat_inclusive: details.vatInclusive,
    show_vat: details.showVat,
    payment_method: formatPaymentMethodLabel(order.payment_method),
    card_info: null,
    staff_member:
      typeof staff === "object" &&
      staff !== null &&
      typeof (staff as Record<string, unknown>).name === "string"
        ? staff
        : null,
    template,
    banner: str(order.banner) ?? null,
    source: str(order.source) ?? null,
    split_bill: order.split_bill === true,
    number_of_people: whole(order.number_of_people, 1, 1),
    per_person_amount: num(order.per_person_amount, num(order.total, 0)),
    footer_text: footer,
    qr_payload: qr.qr_payload,
    qr_caption: qr.qr_payload ? qr.qr_caption : null,
    title_font_scale: clampFontScale(settings.receiptTitleFontScale),
    body_font_scale: clampFontScale(settings.receiptBodyFontScale),
  });
}

/** True when the host printed; false when switched off, outside the host, or on any failure. */
export async function printReceipt(
  order: PrintOrder,
  tenantId?: string | null,
  options: PrintReceiptOptions = {},
): Promise<boolean> {
  try {
    if (!isInsideHost()) return false;
    const settings = getPrintSettings();
    const source = orderSource(order);
    if (!options.force && !switchOn(source, settings)) return false;

    let port = options.portOverride || settings.receiptPrinterPort;
    const ownTemplate = str(order.template);
    let template = options.templateOverride || ownTemplate || templateFor(source);
    if (tenantId) {
      let choice = null;
      try {
        choice = printerRouting.getPrinterForOrder(source, str(order.payment_method), getStationId());
      } catch {
        choice = null;
      }
      if (choice) {
        if (!options.portOverride) port = choice.printer.port || choice.printer.device_id || port;
        if (!options.templateOverride && !ownTemplate) template = choice.template;
      }
    }
    const kitchen = template.toUpperCase() === "KITCHEN";
    const banner = str(order.banner) ?? "";
    const qrAllowed = !kitchen && !banner.toUpperCase().includes("ORDER UPDATED");
    const details = restaurantDetails();
    const qr = qrAllowed
      ? await qrFor(order, tenantId ?? undefined, details, options.rotateVisitToken !== false)
      : { qr_payload: null, qr_caption: null };
    const lines = (options.loyaltyReceiptLines ?? []).map((l) => String(l).trim()).filter((l) => l !== "");
    const footer = lines.length > 0 ? lines.join("\n") + "\n" + details.footer : details.footer;
    const request = buildReceiptRequest(order, template, settings, details, kitchen ? null : footer, qr);
    await printReceiptCommand(port ? { orderData: request, printerPort: port } : { orderData: request });
    return true;
  } catch {
    return false;
  }
}
