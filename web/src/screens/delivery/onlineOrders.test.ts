// @vitest-environment node
import { describe, expect, it } from "vitest";
import type { Courier } from "../../services/catalogue/couriers";
import type { AppOrder } from "../../services/orders/mapCloudOrder";
import {
  assignmentEstimate,
  availableCouriers,
  courierRefusal,
  inBusinessDayOnly,
  mapOnlineOrder,
  matchesFilters,
  NO_FILTERS,
  statusActions,
  statusLabelKey,
  type OnlineOrder,
} from "./onlineOrders";

function record(fields: Record<string, unknown>): AppOrder {
  return {
    id: "ord-1234567890",
    order_number: null,
    items: [],
    status: "pending",
    source: "website",
    ...fields,
  };
}

function online(fields: Record<string, unknown>, couriers: Courier[] = []): OnlineOrder {
  const order = mapOnlineOrder(record(fields), couriers);
  if (!order) throw new Error("not an online order");
  return order;
}

function courier(id: string, status = "available", vehicle = "bike"): Courier {
  return {
    id,
    uid: id,
    name: "Rider " + id,
    phone: "07700 900000",
    email: "",
    vehicle_type: vehicle,
    status,
    rating: 4.8,
    total_deliveries: 10,
    current_location: null,
    current_order_id: null,
  };
}

describe("the online-order mapping", () => {
  it.each([["website"], ["uber_eats"], ["deliveroo"], ["just_eat"], ["woocommerce"], ["Online"]])(
    "keeps orders from %s",
    (source) => {
      expect(mapOnlineOrder(record({ source }))).not.toBeNull();
    },
  );

  it.each([["pos"], ["kiosk"], [undefined]])("leaves out orders from %s", (source) => {
    expect(mapOnlineOrder(record({ source }))).toBeNull();
  });

  it("fills the defaults and reads the alternates", () => {
    const order = online({
      order_number: null,
      external_order_id: "DR-889",
      customer_lat: "51.45",
      customer_lng: -2.59,
      total: "18.5",
      special_notes: "Ring twice",
      items: [
        { product_id: "p9", quantity: 2, unit_price: 4, line_total: "8.00", modifications: ["No onions"] },
      ],
    });
    expect(order).toMatchObject({
      order_number: "DR-889",
      customer: {
        name: "N/A",
        phone: "N/A",
        email: "",
        address: "N/A",
        postcode: "N/A",
        coordinates: { lat: 51.45, lng: -2.59 },
      },
      total_amount: 18.5,
      subtotal: 18.5,
      order_type: "online",
      notes: "Ring twice",
      driver: null,
    });
    expect(order.items[0]).toMatchObject({
      product_name: "Product p9",
      line_total: 8,
      modifications: ["No onions"],
    });
  });

  it("takes the courier from the couriers, else from the order's own fields", () => {
    expect(online({ driver_id: "c1" }, [courier("c1", "available", "car")]).driver).toMatchObject({
      name: "Rider c1",
      vehicle_type: "car",
    });
    expect(online({ driver_id: "gone" }).driver).toEqual({
      id: "gone",
      name: "Unknown Driver",
      phone: "N/A",
      vehicle_type: "bike",
      status: "busy",
    });
  });

  it("estimates from the distance and the courier's vehicle unless an estimate is stored", () => {
    expect(
      online({ distance: 3, driver_id: "c1" }, [courier("c1", "available", "car")]).estimated_delivery_time,
    ).toBe("20 min");
    expect(online({ distance: 3, estimated_delivery_time: "45 min" }).estimated_delivery_time).toBe("45 min");
  });
});

describe("statuses and labels", () => {
  it.each([
    ["Pending", "delivery", "delivery.pending"],
    ["ready", "delivery", "delivery.assigned"],
    ["ready", "collection", "collection.assigned"],
    ["Ready", "takeaway", "collection.assigned"],
    ["canceled", "delivery", "delivery.cancelled"],
    ["Cancelled", "collection", "collection.cancelled"],
    ["served", "delivery", "delivery.delivered"],
    ["completed", "collection", "collection.delivered"],
    ["in_transit", "delivery", "delivery.in_transit"],
    ["on_hold", "delivery", "delivery.pending"],
  ])("cloud %s for %s reads %s", (status, order_type, key) => {
    expect(statusLabelKey(online({ status, order_type }))).toBe(key);
  });
});

describe("status actions", () => {
  const keys = (o: OnlineOrder) => statusActions(o).map((a) => a.key);
  it.each<[string, Record<string, unknown>, string[]]>([
    ["a pending delivery", { order_type: "delivery" }, ["startPreparing", "cancel"]],
    [
      "a preparing delivery without courier",
      { status: "preparing", order_type: "delivery" },
      ["assignFirst", "cancel"],
    ],
    [
      "a preparing delivery with courier",
      { status: "preparing", order_type: "delivery", driver_id: "c1" },
      ["pickedUp", "cancel"],
    ],
    ["a preparing collection", { status: "preparing", order_type: "collection" }, ["collected", "cancel"]],
    ["a ready collection", { status: "ready", order_type: "collection" }, ["collected", "cancel"]],
    [
      "a preparing Deliveroo order",
      { status: "preparing", order_type: "delivery", source: "deliveroo" },
      ["readyPlatform", "cancel"],
    ],
    [
      "an assigned delivery",
      { status: "ready", order_type: "delivery", driver_id: "c1" },
      ["pickedUp", "cancel"],
    ],
    ["a picked-up delivery", { status: "picked_up", order_type: "delivery", driver_id: "c1" }, ["inTransit"]],
    [
      "a delivery in transit",
      { status: "in_transit", order_type: "delivery", driver_id: "c1" },
      ["delivered"],
    ],
    ["a delivered order", { status: "delivered", order_type: "delivery" }, []],
  ])("%s", (_name, fields, expected) => {
    expect(keys(online(fields))).toEqual(expected);
  });

  it("sends the cloud statuses", () => {
    const to = (fields: Record<string, unknown>) =>
      statusActions(online(fields)).flatMap((a) => (a.kind === "status" ? [a.to] : []));
    expect(to({ status: "ready", order_type: "collection" })).toEqual(["delivered"]);
    expect(to({ status: "preparing", source: "just_eat", order_type: "delivery" })).toEqual(["ready"]);
  });
});

describe("courier assignment", () => {
  const c1 = courier("c1");
  it("refuses platform orders, orders of other types and busy couriers", () => {
    const deliveroo = online({ source: "deliveroo", order_type: "delivery" });
    const collection = online({ order_type: "collection" });
    const own = online({ id: "o-own", order_type: "delivery" });
    const other = online({ id: "o-other", order_type: "delivery", status: "preparing", driver_id: "c1" }, [
      c1,
    ]);
    expect(courierRefusal(deliveroo, c1, [])).toEqual({ key: "platformCourier" });
    expect(courierRefusal(collection, c1, [])).toEqual({ key: "noCourierForType" });
    expect(courierRefusal(own, c1, [own, other])).toEqual({ key: "driverBusy", name: "Rider c1" });
    expect(courierRefusal(own, courier("c2", "busy"), [own])).toEqual({
      key: "driverBusy",
      name: "Rider c2",
    });
    expect(courierRefusal(own, c1, [own])).toBeNull();
  });

  it("frees a courier once the order is delivered or cancelled", () => {
    const carrying = (status: string) => [online({ status, order_type: "delivery", driver_id: "c1" }, [c1])];
    expect(availableCouriers([c1], carrying("in_transit"))).toEqual([]);
    expect(availableCouriers([c1], carrying("delivered"))).toEqual([c1]);
    expect(availableCouriers([c1], carrying("canceled"))).toEqual([c1]);
  });

  it("estimates the arrival from the distance", () => {
    const now = new Date("2026-12-15T12:00:00Z");
    expect(assignmentEstimate(online({ distance: 3 }), courier("c", "available", "car"), now)).toBe(
      "2026-12-15T12:20:00.000Z",
    );
    expect(assignmentEstimate(online({}), c1, now)).toBeUndefined();
  });
});

describe("filters", () => {
  const order = online({
    order_number: "WEB-1042",
    customer_name: "Ada Byron",
    customer_phone: "07700 900321",
    customer_email: "ada@example.test",
    customer_address: "8 Park Row, Bristol BS1 5LJ",
    created_at: "2026-12-15T11:30:00Z",
  });
  it.each([
    [{ search: "web-10" }, true],
    [{ search: "ADA@" }, true],
    [{ search: "park row" }, true],
    [{ search: "900321" }, true],
    [{ search: "Clifton" }, false],
    [{ source: "website" }, true],
    [{ source: "deliveroo" }, false],
    [{ status: "pending" }, true],
    [{ date: "2026-12-15" }, true],
    [{ date: "2026-12-14" }, false],
  ])("%o passes: %s", (filter, passes) => {
    expect(matchesFilters(order, { ...NO_FILTERS, ...filter })).toBe(passes);
  });
});

describe("the business day", () => {
  it("hides an order of 01:30 after a 02:00 reset, and shows every order without the reset", () => {
    const early = online({ id: "early", created_at: "2026-12-15T01:30:00Z" });
    const later = online({ id: "later", created_at: "2026-12-15T09:00:00Z" });
    const reset = { enabled: true, resetTime: "02:00", resetOffset: 0 };
    const now = new Date("2026-12-15T12:00:00Z");
    expect(inBusinessDayOnly([early, later], reset, "Europe/London", now).map((o) => o.id)).toEqual([
      "later",
    ]);
    expect(
      inBusinessDayOnly([early, later], { ...reset, enabled: false }, "Europe/London", now),
    ).toHaveLength(2);
  });
});
