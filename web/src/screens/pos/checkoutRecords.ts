// What a checkout hands on: the order payload for the order service, its
// validation, and the receipt record the automatic and QR prints use.
import type { CartTotals } from "../../services/pricing/totals";
import { round2 } from "../../lib/round2";
import { legsText } from "../../services/pricing/splitTender";
import { lineUnitPrice, type PosCartLine } from "./cartLines";

export type PosOrderType = "dine_in" | "takeaway" | "delivery";

export interface StaffMember {
  id: string;
  name: string;
  role: string;
}

export interface PosOrderItem {
  product_id: string;
  product_name: string;
  quantity: number;
  unit_price: number;
  line_total: number;
  notes: string | undefined;
  modifications: string[];
  pizza_ingredients: PosCartLine["pizza_ingredients"];
  customized_inventory_items: PosCartLine["customized_inventory_items"];
  removed_inventory_items: PosCartLine["removed_inventory_items"];
}

export interface PosOrderPayload {
  table_number: number | string | null;
  customer_name?: string;
  customer_phone?: string;
  customer_address?: string;
  order_type: PosOrderType;
  items: PosOrderItem[];
  total_amount: number;
  payment_method: string;
  status: "pending";
  source: "pos";
  staff_member?: StaffMember;
  created_at: string;
}

export interface MenuEntry {
  id: string;
  name?: string;
}

/** The cart as order items, with the names of lines whose product is not on the menu. */
export function buildOrderItems(
  cart: readonly PosCartLine[],
  menu: readonly MenuEntry[],
): { items: PosOrderItem[]; unknown: string[] } {
  const byId = new Map(menu.map((p) => [String(p.id), p]));
  const unknown: string[] = [];
  const items = cart.map((line) => {
    const entry = byId.get(String(line.product.id));
    if (!entry) unknown.push(line.product.name || String(line.product.id));
    const unit = lineUnitPrice(line);
    return {
      product_id: String(entry?.id ?? line.product.id),
      product_name: entry?.name || line.product.name,
      quantity: line.quantity,
      unit_price: unit,
      line_total: round2(unit * line.quantity),
      notes: line.notes,
      modifications: line.modifications ?? [],
      pizza_ingredients: line.pizza_ingredients ?? [],
      customized_inventory_items: line.customized_inventory_items ?? [],
      removed_inventory_items: line.removed_inventory_items ?? [],
    };
  });
  return { items, unknown };
}

export function unknownItemsMessage(names: readonly string[]): string {
  return "Unknown menu item(s): " + names.join(", ") + ". Remove them from the cart and try again.";
}

export interface PayloadInput {
  items: PosOrderItem[];
  tableNumber: number | string | null;
  customerName: string;
  customerPhone: string;
  customerAddress: string;
  orderType: PosOrderType;
  total: number;
  /** The split summary's method when the bill is split, else the chosen method id. */
  paymentMethod: string;
  staff: StaffMember | null;
  now?: Date;
}

export function buildOrderPayload(input: PayloadInput): PosOrderPayload {
  const payload: PosOrderPayload = {
    table_number: input.tableNumber ?? null,
    order_type: input.orderType,
    items: input.items,
    total_amount: input.total,
    payment_method: input.paymentMethod,
    status: "pending",
    source: "pos",
    created_at: (input.now ?? new Date()).toISOString(),
  };
  const name = input.customerName.trim();
  const phone = input.customerPhone.trim();
  const address = input.customerAddress.trim();
  if (name) payload.customer_name = name;
  if (phone) payload.customer_phone = phone;
  if (address) payload.customer_address = address;
  if (input.staff)
    payload.staff_member = { id: input.staff.id, name: input.staff.name, role: input.staff.role };
  return payload;
}

/** The texts of what is wrong with a payload, joined by ", "; null when it may be sent. */
export function validateOrderPayload(
  payload: Pick<PosOrderPayload, "items" | "total_amount">,
): string | null {
  const errors: string[] = [];
  if (payload.items.length === 0) errors.push("En az bir ürün seçilmelidir");
  if (!(Number.isFinite(payload.total_amount) && payload.total_amount > 0))
    errors.push("Toplam tutar geçersiz");
  return errors.length === 0 ? null : errors.join(", ");
}

export interface DiscountLine {
  label: string;
  amount: number;
}

/** Campaign, coupon and manual discount, in that order, each only when above 0. */
export function receiptDiscountLines(totals: CartTotals, couponCode: string): DiscountLine[] {
  const code = couponCode.trim();
  const lines: DiscountLine[] = [
    { label: "Campaign", amount: totals.campaignDiscount },
    { label: code ? "Coupon (" + code + ")" : "Coupon", amount: totals.couponDiscount },
    { label: "Manual discount", amount: totals.manualDiscount },
  ];
  return lines.filter((line) => line.amount > 0);
}

export interface PosReceipt {
  id: string;
  order_number: string;
  date: string;
  table_number: string | null;
  items: {
    name: string;
    quantity: number;
    price: number;
    notes: string | undefined;
    customized_inventory_items: PosOrderItem["customized_inventory_items"];
    removed_inventory_items: PosOrderItem["removed_inventory_items"];
  }[];
  subtotal: number;
  campaignDiscount?: number;
  discountLines: DiscountLine[];
  tax: number;
  total: number;
  payment_method: string;
  customer_name: string;
  customer_phone: string;
  order_type: PosOrderType;
  staff_member: StaffMember | null;
  source: "pos";
  template: "POS";
}

export function buildPosReceipt(input: {
  orderId: string;
  orderNumber?: string | null;
  payload: PosOrderPayload;
  totals: CartTotals;
  couponCode: string;
  /** The split legs when the bill was split, else null. */
  splitLegs: readonly { method: string; amount: number }[] | null;
}): PosReceipt {
  const { payload, totals } = input;
  const receipt: PosReceipt = {
    id: input.orderId,
    order_number: input.orderNumber || input.orderId,
    date: payload.created_at,
    table_number:
      payload.table_number === null || payload.table_number === "" ? null : String(payload.table_number),
    items: payload.items.map((item) => ({
      name: item.product_name || "Item " + item.product_id,
      quantity: item.quantity,
      price: item.unit_price,
      notes: item.notes,
      customized_inventory_items: item.customized_inventory_items,
      removed_inventory_items: item.removed_inventory_items,
    })),
    subtotal: totals.subtotal,
    discountLines: receiptDiscountLines(totals, input.couponCode),
    tax: totals.tax,
    total: totals.total,
    payment_method: input.splitLegs ? legsText(input.splitLegs) : payload.payment_method || "cash",
    customer_name: payload.customer_name || "Customer",
    customer_phone: payload.customer_phone || "",
    order_type: payload.order_type,
    staff_member: payload.staff_member ?? null,
    source: "pos",
    template: "POS",
  };
  if (totals.discount > 0) receipt.campaignDiscount = totals.discount;
  return receipt;
}
