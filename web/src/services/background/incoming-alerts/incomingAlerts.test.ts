// @vitest-environment node
import { describe, expect, it, vi } from "vitest";
import { mapCloudOrder } from "../../orders/mapCloudOrder";
import {
  alertFlags,
  IncomingAlertTracker,
  newestOrdersUntilSeen,
  ORDERS_POLL_MAX_PAGES,
  playAlertSound,
  pushAlert,
  showDesktopNotification,
  type IncomingAlert,
  type NotificationApi,
} from "./incomingAlerts";

const hubOrder = (id: string, extra: Record<string, unknown> = {}) => ({
  id,
  orderNumber: "W-" + id,
  customerName: "Ada",
  totalAmount: 18.5,
  source: "Website",
  ...extra,
});

describe("new orders", () => {
  it("alerts once for an order heard from the hub and then found by the poll", () => {
    const tracker = new IncomingAlertTracker();
    tracker.seedOrders([mapCloudOrder(hubOrder("old"))]);
    const first = tracker.order(hubOrder("o1"), undefined, 1000);
    expect(first).toEqual({
      id: "order-o1",
      kind: "order",
      title: "New online order",
      body: "#W-o1 · Ada · £18.50 · website",
      at: 1000,
    });
    expect(tracker.order(mapCloudOrder(hubOrder("o1")))).toBeNull();
    expect(tracker.order(mapCloudOrder(hubOrder("old")))).toBeNull();
  });

  it.each([["pos"], ["Tables"], [" kitchen "], ["staff"], ["WAITER"], [""], [undefined]])(
    "never alerts for an order whose source is %j, but marks it seen",
    (source) => {
      const tracker = new IncomingAlertTracker();
      expect(tracker.order(hubOrder("s1", { source }))).toBeNull();
      expect(tracker.hasSeenOrder("s1")).toBe(true);
    },
  );

  it.each([
    [{ id: "abcdef123456", source: "kiosk" }, "#abcdef12 · Guest · kiosk"],
    [{ id: "x1", orderNumber: "17", customerName: "Bo", total: 0, Source: "JustEat" }, "#17 · Bo · justeat"],
  ])("builds the body from what the order holds: %j", (record, body) => {
    expect(new IncomingAlertTracker().order(record)?.body).toBe(body);
  });

  it("ignores an order without an id", () => {
    expect(new IncomingAlertTracker().order({ source: "web" })).toBeNull();
  });

  it("a rush of more than one page between two polls alerts for every order of it", async () => {
    // Newest first: 45 website orders arrived since the poll that saw "old-0".
    let cloud = Array.from({ length: 10 }, (_, i) => mapCloudOrder(hubOrder("old-" + i)));
    const pages = vi.fn(async (cursor: string | undefined) => {
      const start = cursor ? Number(cursor) : 0;
      const items = cloud.slice(start, start + 40);
      return { items, nextCursor: start + 40 < cloud.length ? String(start + 40) : null };
    });
    const tracker = new IncomingAlertTracker();
    tracker.seedOrders(await newestOrdersUntilSeen(pages, tracker));
    const rush = Array.from({ length: 45 }, (_, i) => mapCloudOrder(hubOrder("new-" + i)));
    cloud = [...rush, ...cloud];
    pages.mockClear();
    const alerts = (await newestOrdersUntilSeen(pages, tracker)).map((o) => tracker.order(o)).filter(Boolean);
    expect(alerts).toHaveLength(45);
    expect(pages).toHaveBeenCalledTimes(2);
    // A quiet poll reads one page; an endless rush stops at the page limit.
    pages.mockClear();
    await newestOrdersUntilSeen(pages, tracker);
    expect(pages).toHaveBeenCalledTimes(1);
    cloud = Array.from({ length: 400 }, (_, i) => mapCloudOrder(hubOrder("burst-" + i)));
    pages.mockClear();
    await newestOrdersUntilSeen(pages, tracker);
    expect(pages).toHaveBeenCalledTimes(ORDERS_POLL_MAX_PAGES);
  });

  it("cuts the seen set to the newest 200 once it passes 400", () => {
    const tracker = new IncomingAlertTracker();
    tracker.seedOrders(Array.from({ length: 401 }, (_, i) => ({ id: "o" + i, source: "web" })));
    expect(tracker.seenOrderCount()).toBe(200);
    expect(tracker.hasSeenOrder("o400")).toBe(true);
    expect(tracker.hasSeenOrder("o200")).toBe(false);
  });
});

describe("new reservations", () => {
  it.each([
    [
      {
        id: "r1",
        customerName: "Cem",
        partySize: 4,
        reservationDate: "2026-12-16",
        reservationTime: "19:00",
      },
      "Cem · 4 guests · 2026-12-16 19:00",
    ],
    [{ Id: "r2", customer_name: "", reservation_date: "2026-12-17" }, "Guest · ? guests · 2026-12-17"],
  ])("alerts with the summary of %j", (record, body) => {
    const alert = new IncomingAlertTracker().reservation(record);
    expect(alert?.title).toBe("New reservation");
    expect(alert?.body).toBe(body);
  });

  it("alerts once per id, and never for one seeded by the first poll", () => {
    const tracker = new IncomingAlertTracker();
    tracker.seedReservations([{ id: "old" }]);
    expect(tracker.reservation({ id: "old" })).toBeNull();
    expect(tracker.reservation({ id: "new" })?.id).toBe("res-new");
    expect(tracker.reservation({ id: "new" })).toBeNull();
  });
});

describe("the alert list", () => {
  const alert = (n: number): IncomingAlert => ({ id: "a" + n, kind: "order", title: "t", body: "b", at: n });

  it("holds five, newest first: a sixth pushes out the oldest", () => {
    let list: IncomingAlert[] = [];
    for (let n = 1; n <= 6; n++) list = pushAlert(list, alert(n));
    expect(list.map((a) => a.id)).toEqual(["a6", "a5", "a4", "a3", "a2"]);
  });

  it("does not add an id it already holds", () => {
    expect(pushAlert([alert(1)], alert(1))).toHaveLength(1);
  });
});

describe("settings, sound and notifications", () => {
  it("turns a switch off only for false", () => {
    expect(alertFlags({ soundEnabled: false, desktopNotifications: undefined })).toEqual({
      notifyOnNewOrder: true,
      notifyOnReservation: true,
      soundEnabled: false,
      desktopNotifications: true,
    });
  });

  it.each([
    ["inside the host", true, async () => null, 0],
    ["when the host command fails", true, async () => Promise.reject("no audio device"), 1],
    ["outside the host", false, async () => null, 1],
  ])("plays the tone %s as needed", async (_label, inHost, hostSound, tones) => {
    const tone = vi.fn();
    await playAlertSound({ inHost: () => inHost, hostSound, tone });
    expect(tone).toHaveBeenCalledTimes(tones);
  });

  it.each([
    ["granted", "granted", 1],
    ["default", "granted", 1],
    ["default", "denied", 0],
    ["denied", "granted", 0],
  ] as const)("with permission %s (asked: %s) shows %i notifications", async (permission, answer, shown) => {
    const made: unknown[] = [];
    const requestPermission = vi.fn(async () => answer);
    const api = Object.assign(
      function (this: unknown, title: string, options?: NotificationOptions) {
        made.push([title, options?.body]);
      },
      { permission, requestPermission },
    ) as unknown as NotificationApi;
    await showDesktopNotification("New online order", "#1", api);
    expect(made).toHaveLength(shown);
    expect(requestPermission).toHaveBeenCalledTimes(permission === "default" ? 1 : 0);
  });
});
