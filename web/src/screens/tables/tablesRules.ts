// The tables screen's pure rules: order lines, the bill and its split, the
// receipts it prints and the reservation it creates.
import { numberOf, textOf, type JsonObject } from "../../lib/jsonValues";
import type { AppOrder } from "../../services/orders/mapCloudOrder";
import { round2, toPence } from "../../lib/round2";
import { amountOr } from "../../lib/inputRules";
import { legsText, type LegSummary, type PaymentMethod } from "../../services/pricing/splitTender";
import type { FinishedLine } from "../../ui/customization";
import { isPaidOrder, localDateAndTime, roundToHalfHour } from "../../services/tables";

/** One line of the take-order dialog. */
export interface TakeOrderLine {
  product_id: string;
  name: string;
  price: number;
  quantity: number;
  modifications: string[];
  pizza_ingredients: FinishedLine["pizza_ingredients"];
  customized_inventory_items: FinishedLine["customized_inventory_items"];
  removed_inventory_items: FinishedLine["removed_inventory_items"];
  customised: boolean;
}

/** A product's line id: its id, else its name in lower case with blanks as "_". */
export function lineProductId(product: { id?: string | null; name: string }): string {
  return product.id ? product.id : product.name.toLowerCase().replace(/\s+/g, "_");
}

/** A plain product joins the line of the same name; a new line otherwise. */
export function addPlainLine(
  lines: readonly TakeOrderLine[],
  product: { id?: string | null; name: string; price: number },
) {
  const at = lines.findIndex((l) => !l.customised && l.name === product.name);
  if (at >= 0) return lines.map((l, i) => (i === at ? { ...l, quantity: l.quantity + 1 } : l));
  return [
    ...lines,
    {
      product_id: lineProductId(product),
      name: product.name,
      price: product.price,
      quantity: 1,
      modifications: [],
      pizza_ingredients: [],
      customized_inventory_items: [],
      removed_inventory_items: [],
      customised: false,
    },
  ];
}

/** A customised line joins one of the same name and the same modifications (compared as JSON). */
export function addCustomisedLine(lines: readonly TakeOrderLine[], line: FinishedLine, productId: string) {
  const same = JSON.stringify(line.modifications);
  const at = lines.findIndex(
    (l) => l.customised && l.name === line.name && JSON.stringify(l.modifications) === same,
  );
  if (at >= 0) return lines.map((l, i) => (i === at ? { ...l, quantity: l.quantity + 1 } : l));
  return [
    ...lines,
    {
      product_id: productId,
      name: line.name,
      price: line.price,
      quantity: 1,
      modifications: [...line.modifications],
      pizza_ingredients: line.pizza_ingredients,
      customized_inventory_items: line.customized_inventory_items,
      removed_inventory_items: line.removed_inventory_items,
      customised: true,
    },
  ];
}

/** The lines of a replaced order, its own items first, as the order service takes them. */
/**
 * The items of an open order with the dialog's lines added. Every line names
 * its campaign (`campaignId`, none: null), so the cloud keeps the discount of
 * the lines already there and gives the new lines the one the dialog applied
 * (`campaignIds`, in the lines' order).
 */
export function replaceItemsBody(
  order: AppOrder,
  lines: readonly TakeOrderLine[],
  campaignIds: readonly (string | null)[] = [],
): JsonObject[] {
  const own = order.items.map((item) => ({
    productId: textOf(item.product_id),
    quantity: Math.max(1, numberOf(item.quantity) ?? 1),
    notes: item.notes ?? null,
    unitPrice: numberOf(item.unit_price) ?? numberOf(item.base_price) ?? 0,
    campaignId: textOf(item.applied_campaign) || null,
    modifiers: {
      added:
        item.customized_inventory_items.length > 0 ? item.customized_inventory_items : item.pizza_ingredients,
      removed: item.removed_inventory_items,
      modifications: item.modifications,
    },
  }));
  const added = lines.map((l, i) => ({
    productId: l.product_id,
    quantity: Math.max(1, l.quantity),
    notes: null,
    unitPrice: l.price,
    campaignId: campaignIds[i] ?? null,
    modifiers: {
      added: l.customized_inventory_items.length > 0 ? l.customized_inventory_items : l.pizza_ingredients,
      removed: l.removed_inventory_items,
      modifications: l.modifications,
    },
  }));
  return [...own, ...added];
}

function createdMs(order: AppOrder): number {
  const ms = Date.parse(textOf(order.created_at));
  return Number.isFinite(ms) ? ms : 0;
}

/**
 * The order new lines join: the oldest active one the kitchen still shows.
 * A served order is finished in the kitchen, so its lines would never be cooked.
 */
export function orderToExtend(activeOrders: readonly AppOrder[]): AppOrder | null {
  const open = activeOrders.filter((o) => textOf(o.status).toLowerCase() !== "served");
  return [...open].sort((a, b) => createdMs(a) - createdMs(b))[0] ?? null;
}

/** Several active orders seen as one: the oldest, with every item and the summed amounts. */
export function mergedOrderView(activeOrders: readonly AppOrder[]): AppOrder | null {
  if (activeOrders.length <= 1) return activeOrders[0] ?? null;
  const oldest = [...activeOrders].sort((a, b) => createdMs(a) - createdMs(b));
  const sum = (key: string) => round2(oldest.reduce((s, o) => s + (numberOf(o[key]) ?? 0), 0));
  return {
    ...oldest[0],
    items: oldest.flatMap((o) => o.items),
    subtotal: sum("subtotal"),
    total_amount: sum("total_amount"),
  };
}

/** The orders a table payment covers: not cancelled, not temporary, not paid. */
export function payableOrders(orders: readonly AppOrder[]): AppOrder[] {
  return orders.filter(
    (o) =>
      textOf(o.status).toLowerCase() !== "cancelled" && !textOf(o.id).startsWith("temp_") && !isPaidOrder(o),
  );
}

/** An order's campaign discount: the cloud's mapped key, else the one a new local order carries. */
export function orderDiscount(order: AppOrder): number {
  return numberOf(order.campaign_discount) ?? numberOf(order.campaignDiscount) ?? 0;
}

export function orderCampaigns(order: AppOrder): unknown[] {
  const list = order.applied_campaigns ?? order.appliedCampaigns;
  return Array.isArray(list) ? list : [];
}

export function orderTotal(order: AppOrder): number {
  return numberOf(order.total_amount) ?? 0;
}

export interface BillFigures {
  subtotal: number;
  discount: number;
  total: number;
}

export function billFigures(orders: readonly AppOrder[]): BillFigures {
  let subtotal = 0;
  let discount = 0;
  let total = 0;
  for (const o of orders) {
    subtotal += numberOf(o.subtotal) ?? orderTotal(o);
    discount += orderDiscount(o);
    total += orderTotal(o);
  }
  return { subtotal: round2(subtotal), discount: round2(discount), total: round2(total) };
}

export interface Leg {
  method: PaymentMethod;
  amount: number;
}

/**
 * A split bill's legs shared out over its orders, in order: each order takes
 * from the legs until its own total is met, so the legs written on an order
 * add up to that order's total and every tender is counted once.
 */
export function shareLegs(totals: readonly number[], legs: readonly Leg[]): Leg[][] {
  const left = legs.map((l) => toPence(l.amount));
  return totals.map((total, index) => {
    let owed = toPence(total);
    const own: Leg[] = [];
    const last = index === totals.length - 1;
    legs.forEach((leg, i) => {
      const take = last ? left[i] : Math.min(left[i], owed);
      if (take <= 0) return;
      left[i] -= take;
      owed -= take;
      own.push({ method: leg.method, amount: take / 100 });
    });
    return own;
  });
}

// The receipt's payment line for split legs is shared with the till.
export { legsText };

export interface Settlement {
  method: PaymentMethod | "mixed";
  /** The bill's legs when it was split, else null. */
  legs: Leg[] | null;
}

export function settlementFromSplit(summary: LegSummary): Settlement {
  return { method: summary.method, legs: summary.legs.map((l) => ({ method: l.method, amount: l.amount })) };
}

/** The paid receipt of one settled order. */
export function settlementReceipt(
  order: AppOrder,
  settlement: Settlement,
  ownLegs: readonly Leg[] | null,
  now: Date,
): JsonObject {
  const total = orderTotal(order);
  const split = settlement.legs !== null;
  const people = split ? Math.max(1, settlement.legs!.length) : 1;
  return {
    id: order.id,
    order_number: order.order_number,
    date: textOf(order.created_at) || now.toISOString(),
    table_number: order.table_number,
    items: order.items.map((i) => ({
      name: i.product_name ?? i.name,
      quantity: i.quantity,
      price: i.unit_price,
      notes: i.notes,
    })),
    subtotal: numberOf(order.subtotal) ?? total,
    campaignDiscount: orderDiscount(order),
    appliedCampaigns: orderCampaigns(order),
    tax: numberOf(order.tax) ?? 0,
    total,
    payment_method: split ? legsText(ownLegs ?? []) : settlement.method,
    customer_name: order.customer_name ?? "",
    customer_phone: order.customer_phone ?? "",
    order_type: textOf(order.order_type) || "dine_in",
    source: textOf(order.source) || "tables",
    template: "POS",
    split_bill: split,
    number_of_people: people,
    per_person_amount: split ? round2(total / people) : total,
  };
}

/** The drawer opens for a cash payment or a split with cash in it. */
export function opensDrawer(settlement: Settlement, ownLegs: readonly Leg[] | null): boolean {
  if (settlement.legs === null) return settlement.method === "cash";
  return (ownLegs ?? []).some((l) => l.method === "cash" && l.amount > 0);
}

/** The unpaid information receipt of a table's orders. */
export function infoReceipt(order: AppOrder): JsonObject {
  const subtotal = round2(
    order.items.reduce((s, i) => s + (numberOf(i.unit_price) ?? 0) * (numberOf(i.quantity) ?? 1), 0),
  );
  const discount = orderDiscount(order);
  const tax = numberOf(order.tax) ?? 0;
  return {
    ...order,
    items: order.items.map((i) => ({
      name: i.product_name ?? i.name,
      quantity: i.quantity,
      price: i.unit_price,
      notes: i.notes,
      modifications: i.modifications,
    })),
    payment_method: "INFO",
    template: "INFO",
    subtotal,
    total: numberOf(order.total_amount) ?? round2(subtotal - discount + tax),
  };
}

export interface ReservationForm {
  customerName: string;
  customerPhone: string;
  partySize: string;
  /** A local date-time, "YYYY-MM-DDTHH:MM". */
  dateTime: string;
  deposit: string;
}

export type ReservationProblem = "noTable" | "noName" | "noPhone" | "noDateTime" | "noGuests";

/** The first thing missing from a new reservation, in the order staff are told. */
export function reservationProblem(
  form: ReservationForm,
  tableNumber: number | null,
): ReservationProblem | null {
  if (tableNumber === null) return "noTable";
  if (form.customerName.trim() === "") return "noName";
  if (form.customerPhone.trim() === "") return "noPhone";
  if (form.dateTime === "" || !Number.isFinite(new Date(form.dateTime).getTime())) return "noDateTime";
  const guests = Number.parseInt(form.partySize, 10);
  if (!Number.isFinite(guests) || guests < 1) return "noGuests";
  return null;
}

/** The new reservation as sent: the slot rounded to the half hour, in local date and time. */
export function reservationPayload(form: ReservationForm, tableNumber: number): JsonObject {
  const slot = roundToHalfHour(new Date(form.dateTime));
  const { date, time } = localDateAndTime(slot);
  const guests = Number.parseInt(form.partySize, 10);
  // Checked by `amountTextProblem` first, so the typed text always reads here.
  const deposit = amountOr(form.deposit, 0);
  const hasDeposit = deposit > 0;
  const body: JsonObject = {
    customer_name: form.customerName.trim(),
    customer_phone: form.customerPhone.trim(),
    table_number: tableNumber,
    guests,
    party_size: guests,
    reservation_date: date,
    reservation_time: time,
    status: hasDeposit ? "Pending" : "Confirmed",
    deposit_paid: !hasDeposit,
  };
  if (hasDeposit) body.deposit_amount = round2(deposit);
  return body;
}

/** A local date-time for the form's field, 30 minutes from now. */
export function defaultReservationTime(now: Date = new Date()): string {
  const d = new Date(now.getTime() + 30 * 60_000);
  const { date, time } = localDateAndTime(d);
  return date + "T" + time.slice(0, 5);
}
