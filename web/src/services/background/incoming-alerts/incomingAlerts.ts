// Which new orders and reservations raise an alert, what the alert says, and
// how the alert is sounded and announced. The component only wires these up.
import { isInsideHost } from "../../../clients/host/bridge";
import { playNotificationSound } from "../../../clients/host/commands";
import { isObject, type JsonObject } from "../../../lib/jsonValues";
import { mapCloudOrder } from "../../orders/mapCloudOrder";

export const MAX_ALERTS = 5;
export const FLASH_MS = 4500;
export const ORDERS_POLL_MS = 10000;
export const ORDERS_POLL_LIMIT = 40;
/** Pages of 40 one poll reads at most while every order on them is new. */
export const ORDERS_POLL_MAX_PAGES = 5;
export const RESERVATIONS_POLL_MS = 12000;
export const RESERVATIONS_POLL_LIMIT = 50;
/** The seen-order set is cut to its newest SEEN_ORDERS_KEEP ids once it holds more than SEEN_ORDERS_MAX. */
export const SEEN_ORDERS_MAX = 400;
export const SEEN_ORDERS_KEEP = 200;
export const TONE_HZ = 920;
export const TONE_GAIN = 0.1;
export const TONE_MS = 200;

/** Orders made by staff at a station; the staff already know about them. */
export const STAFF_SOURCES: ReadonlySet<string> = new Set(["pos", "tables", "kitchen", "staff", "waiter"]);

export type AlertKind = "order" | "reservation";

export interface IncomingAlert {
  id: string;
  kind: AlertKind;
  title: string;
  body: string;
  at: number;
}

/** The words an alert is made of, in the station's language. */
export interface AlertTexts {
  newOrder: string;
  newReservation: string;
  guest: string;
  guests: string;
  online: string;
}

export const ENGLISH_ALERT_TEXTS: AlertTexts = {
  newOrder: "New online order",
  newReservation: "New reservation",
  guest: "Guest",
  guests: "guests",
  online: "online",
};

export interface AlertFlags {
  notifyOnNewOrder: boolean;
  notifyOnReservation: boolean;
  soundEnabled: boolean;
  desktopNotifications: boolean;
}

/** Each switch is on unless the settings say false. */
export function alertFlags(
  settings: Partial<Record<keyof AlertFlags, unknown>> | null | undefined,
): AlertFlags {
  const on = (key: keyof AlertFlags) => settings?.[key] !== false;
  return {
    notifyOnNewOrder: on("notifyOnNewOrder"),
    notifyOnReservation: on("notifyOnReservation"),
    soundEnabled: on("soundEnabled"),
    desktopNotifications: on("desktopNotifications"),
  };
}

function text(value: unknown): string {
  return value === undefined || value === null ? "" : String(value);
}

function firstText(...values: unknown[]): string {
  for (const value of values) {
    const t = text(value).trim();
    if (t !== "") return t;
  }
  return "";
}

/** Hub records come in the cloud's shape; poll answers are already mapped. */
function asMappedOrder(record: unknown): JsonObject {
  const raw = isObject(record) ? record : {};
  if ("order_number" in raw && "payment_received" in raw) return raw;
  return mapCloudOrder(raw) as unknown as JsonObject;
}

function amount(value: unknown): number {
  const n = typeof value === "number" ? value : Number(value);
  return Number.isFinite(n) ? n : 0;
}

export function orderAlertBody(
  order: JsonObject,
  raw: JsonObject,
  texts: AlertTexts = ENGLISH_ALERT_TEXTS,
): string {
  const id = text(order.id);
  const number = firstText(order.order_number) || id.slice(0, 8);
  const name = firstText(order.customer_name, order.customerName) || texts.guest;
  const total = amount(order.total_amount ?? order.total ?? raw.totalAmount ?? raw.total_amount);
  const source = (firstText(order.source, raw.source, raw.Source) || texts.online).toLowerCase();
  let body = "#" + number + " · " + name;
  if (total > 0) body += " · £" + total.toFixed(2);
  return body + " · " + source;
}

export function reservationAlertBody(raw: JsonObject, texts: AlertTexts = ENGLISH_ALERT_TEXTS): string {
  const name = firstText(raw.customer_name, raw.customerName) || texts.guest;
  const party = firstText(raw.party_size, raw.partySize) || "?";
  const date = firstText(raw.reservation_date, raw.reservationDate, raw.date);
  const time = firstText(raw.reservation_time, raw.reservationTime, raw.time);
  return (name + " · " + party + " " + texts.guests + " · " + date + " " + time).trim();
}

/** The newest alert first, at most MAX_ALERTS, an id held already not added again. */
export function pushAlert(list: readonly IncomingAlert[], alert: IncomingAlert): IncomingAlert[] {
  if (list.some((a) => a.id === alert.id)) return [...list];
  return [alert, ...list].slice(0, MAX_ALERTS);
}

/** The ids handled so far, for the life of the page. */
export class IncomingAlertTracker {
  private readonly orders = new Set<string>();
  private readonly reservations = new Set<string>();
  private ordersSeeded = false;

  private markOrder(id: string): void {
    this.orders.add(id);
    if (this.orders.size > SEEN_ORDERS_MAX) {
      const keep = [...this.orders].slice(-SEEN_ORDERS_KEEP);
      this.orders.clear();
      for (const kept of keep) this.orders.add(kept);
    }
  }

  hasSeenOrder(id: string): boolean {
    return this.orders.has(id);
  }

  seenOrderCount(): number {
    return this.orders.size;
  }

  /** Whether the first poll answer has been taken in. */
  get seeded(): boolean {
    return this.ordersSeeded;
  }

  /** The first poll answer: what already exists never alerts. */
  seedOrders(records: readonly unknown[]): void {
    this.ordersSeeded = true;
    for (const record of records) {
      const id = text(asMappedOrder(record).id);
      if (id !== "") this.markOrder(id);
    }
  }

  seedReservations(records: readonly unknown[]): void {
    for (const record of records) {
      const id = isObject(record) ? firstText(record.id, record.Id) : "";
      if (id !== "") this.reservations.add(id);
    }
  }

  /** A new order from the hub or a poll: the alert to raise, or null. */
  order(record: unknown, texts: AlertTexts = ENGLISH_ALERT_TEXTS, now = Date.now()): IncomingAlert | null {
    const raw = isObject(record) ? record : {};
    const order = asMappedOrder(raw);
    const id = text(order.id);
    if (id === "" || this.orders.has(id)) return null;
    this.markOrder(id);
    const source = firstText(order.source, raw.source, raw.Source).toLowerCase();
    if (source === "" || STAFF_SOURCES.has(source)) return null;
    return {
      id: "order-" + id,
      kind: "order",
      title: texts.newOrder,
      body: orderAlertBody(order, raw, texts),
      at: now,
    };
  }

  reservation(
    record: unknown,
    texts: AlertTexts = ENGLISH_ALERT_TEXTS,
    now = Date.now(),
  ): IncomingAlert | null {
    const raw = isObject(record) ? record : {};
    const id = firstText(raw.id, raw.Id);
    if (id === "" || this.reservations.has(id)) return null;
    this.reservations.add(id);
    return {
      id: "res-" + id,
      kind: "reservation",
      title: texts.newReservation,
      body: reservationAlertBody(raw, texts),
      at: now,
    };
  }
}

export interface OrdersPage {
  items: unknown[];
  nextCursor: string | null;
}

/**
 * The newest orders, read page after page until a page holds an order
 * already seen, so that a rush of more than one page between two polls
 * alerts in full. The first poll (nothing seen yet) reads one page.
 */
export async function newestOrdersUntilSeen(
  readPage: (cursor: string | undefined) => Promise<OrdersPage>,
  tracker: Pick<IncomingAlertTracker, "seeded" | "hasSeenOrder">,
): Promise<unknown[]> {
  const collected: unknown[] = [];
  let cursor: string | undefined;
  for (let page = 0; page < ORDERS_POLL_MAX_PAGES; page++) {
    const answer = await readPage(cursor);
    collected.push(...answer.items);
    if (!tracker.seeded || !answer.nextCursor) break;
    if (answer.items.some((record) => tracker.hasSeenOrder(text(asMappedOrder(record).id)))) break;
    cursor = answer.nextCursor;
  }
  return collected;
}

let audio: AudioContext | null = null;

/** A short 920 Hz beep through Web Audio; silent when there is no audio output. */
export function playAlertTone(): void {
  try {
    const Ctor =
      window.AudioContext ?? (window as { webkitAudioContext?: typeof AudioContext }).webkitAudioContext;
    if (!Ctor) return;
    audio = audio ?? new Ctor();
    const t = audio.currentTime;
    const osc = audio.createOscillator();
    const gain = audio.createGain();
    osc.frequency.value = TONE_HZ;
    gain.gain.value = TONE_GAIN;
    osc.connect(gain).connect(audio.destination);
    osc.start(t);
    osc.stop(t + TONE_MS / 1000);
  } catch {
    // The banner still shows the alert.
  }
}

export interface AlertSoundDeps {
  inHost: () => boolean;
  hostSound: () => Promise<unknown>;
  tone: () => void;
}

const DEFAULT_SOUND_DEPS: AlertSoundDeps = {
  inHost: isInsideHost,
  hostSound: playNotificationSound,
  tone: playAlertTone,
};

/** The host's notification sound inside the station; the tone outside it or when the host fails. */
export async function playAlertSound(deps: AlertSoundDeps = DEFAULT_SOUND_DEPS): Promise<void> {
  if (deps.inHost()) {
    try {
      await deps.hostSound();
      return;
    } catch {
      // Fall through to the tone.
    }
  }
  deps.tone();
}

/** The part of the browser's Notification API the alerts use. */
export interface NotificationApi {
  readonly permission: NotificationPermission;
  requestPermission(): Promise<NotificationPermission>;
  new (title: string, options?: NotificationOptions): unknown;
}

function browserNotifications(): NotificationApi | undefined {
  return typeof window !== "undefined" && "Notification" in window
    ? (window.Notification as unknown as NotificationApi)
    : undefined;
}

/** Shown when allowed; asked first when the user has not decided. Every failure is silent. */
export async function showDesktopNotification(
  title: string,
  body: string,
  api: NotificationApi | undefined = browserNotifications(),
): Promise<void> {
  if (!api) return;
  try {
    let permission = api.permission;
    if (permission === "default") permission = await api.requestPermission();
    if (permission === "granted") new api(title, { body });
  } catch {
    // Notifications blocked or unavailable: the banner is enough.
  }
}
