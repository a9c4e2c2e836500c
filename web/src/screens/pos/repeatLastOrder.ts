// Loading a caller's previous order back into the till's cart, as the
// caller dialog asks: the order it names, else the newest recent order with
// the caller's phone, rebuilt from today's menu at today's prices.
import type { AppOrder, AppOrderItem } from "../../services/orders/mapCloudOrder";
import { phonesMatch } from "../../services/telephony/phoneNumbers";
import type { RepeatLastOrderEvent } from "../../services/telephony/types";
import type { PosCartLine, PosCartProduct } from "./cartLines";

/** How many recent orders are searched for the caller's phone. */
export const REPEAT_SEARCH_LIMIT = 200;

export interface RepeatSources {
  getOrder(id: string): Promise<AppOrder | null>;
  getOrders(limit: number): Promise<AppOrder[]>;
}

export interface Message {
  key: string;
  values?: Record<string, string | number>;
}

export type RepeatOutcome =
  | { kind: "none"; messages: Message[] }
  | { kind: "nothing"; messages: Message[] }
  | { kind: "failed"; messages: Message[] }
  | {
      kind: "loaded";
      lines: PosCartLine[];
      customerName: string;
      customerPhone: string;
      /** The skip warnings first, then the toast. */
      messages: Message[];
    };

type MenuProduct = Pick<PosCartProduct, "id" | "name" | "price"> & { available?: boolean };

function text(value: unknown): string {
  return value === undefined || value === null ? "" : String(value).trim();
}

function hasItems(order: AppOrder | null): order is AppOrder {
  return !!order && Array.isArray(order.items) && order.items.length > 0;
}

function createdAt(order: AppOrder): number {
  const at = Date.parse(text(order.created_at ?? order.createdAt));
  return Number.isFinite(at) ? at : -Infinity;
}

/** The order the caller dialog names, else the newest recent order whose phone matches the caller's. */
export async function findRepeatSource(
  event: Pick<RepeatLastOrderEvent, "lastOrderId" | "phoneNumber">,
  sources: RepeatSources,
): Promise<AppOrder | null> {
  const id = text(event.lastOrderId);
  if (id !== "") {
    const named = await sources.getOrder(id).catch(() => null);
    if (hasItems(named)) return named;
  }
  const phone = text(event.phoneNumber);
  if (phone === "") return null;
  const recent = await sources.getOrders(REPEAT_SEARCH_LIMIT);
  let newest: AppOrder | null = null;
  for (const order of recent) {
    if (!phonesMatch(order.customer_phone ?? order.customerPhone, phone)) continue;
    if (!newest || createdAt(order) > createdAt(newest)) newest = order;
  }
  return newest;
}

function itemName(item: AppOrderItem): string {
  const raw = item as unknown as Record<string, unknown>;
  return text(item.product_name) || text(item.name) || text(item.product_id ?? raw.id) || "Unknown product";
}

function itemModifications(item: AppOrderItem): string[] {
  const listed = item.modifiers?.modifications;
  const list = Array.isArray(listed) ? listed : (item.modifications ?? []);
  return list.map((m) => text(m)).filter((m) => m !== "");
}

/** The source order's items as cart lines of current menu products, and a warning per skipped item. */
export function repeatLines(
  order: AppOrder,
  menu: readonly MenuProduct[],
  newId: () => string = () => crypto.randomUUID(),
): { lines: PosCartLine[]; skipped: Message[] } {
  const byId = new Map(menu.map((p) => [String(p.id), p]));
  const lines: PosCartLine[] = [];
  const skipped: Message[] = [];
  for (const item of order.items ?? []) {
    const name = '"' + itemName(item) + '"';
    const productId = text(item.product_id);
    if (productId === "") {
      skipped.push({ key: "pos.repeat.missingId", values: { name } });
      continue;
    }
    const product = byId.get(productId);
    if (!product) {
      skipped.push({ key: "pos.repeat.deleted", values: { name } });
      continue;
    }
    if (product.available === false) {
      skipped.push({ key: "pos.repeat.inactive", values: { name } });
      continue;
    }
    const quantity = Math.floor(Number(item.quantity));
    const notes = text(item.notes);
    lines.push({
      lineId: newId(),
      product: { ...product },
      quantity: Number.isFinite(quantity) && quantity >= 1 ? quantity : 1,
      total_price: product.price,
      ...(notes ? { notes } : {}),
      modifications: itemModifications(item),
      pizza_ingredients: [],
      customized_inventory_items: [],
      removed_inventory_items: [],
    });
  }
  return { lines, skipped };
}

/** The whole request: the source order, the lines and what the cashier is told. */
export async function repeatLastOrder(
  event: RepeatLastOrderEvent,
  sources: RepeatSources,
  menu: readonly MenuProduct[],
  newId?: () => string,
): Promise<RepeatOutcome> {
  try {
    const order = await findRepeatSource(event, sources);
    if (!order) return { kind: "none", messages: [{ key: "pos.repeat.noPrevious" }] };
    const { lines, skipped } = repeatLines(order, menu, newId);
    if (lines.length === 0)
      return {
        kind: "nothing",
        messages: skipped.length > 0 ? skipped : [{ key: "pos.repeat.nothingToAdd" }],
      };
    const count = lines.length;
    return {
      kind: "loaded",
      lines,
      customerName: text(order.customer_name ?? order.customerName) || text(event.customerName),
      customerPhone: text(order.customer_phone ?? order.customerPhone) || text(event.phoneNumber),
      messages: [
        ...skipped,
        { key: count === 1 ? "pos.repeat.loadedOne" : "pos.repeat.loadedMany", values: { count } },
      ],
    };
  } catch {
    return { kind: "failed", messages: [{ key: "pos.repeat.failed" }] };
  }
}
