import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { OrderDistance } from "../../services/geo";
import { mapOnlineOrder, type OnlineOrder } from "./onlineOrders";
import { useDistanceFill } from "./useDistanceFill";

const measure = vi.hoisted(() => vi.fn<(r: string, c: string) => Promise<OrderDistance>>());
vi.mock("../../services/geo", async (original) => ({
  ...(await original<typeof import("../../services/geo")>()),
  calculateOrderDistance: measure,
}));

function order(id: string, status: string, extra: Record<string, unknown> = {}): OnlineOrder {
  return mapOnlineOrder({
    id,
    order_number: id,
    items: [],
    status,
    source: "website",
    order_type: "delivery",
    customer_address: "27 Cotham Hill, Bristol BS6 6JY",
    ...extra,
  })!;
}

const AT = { lat: 51.4629, lng: -2.6045 };

describe("the distance fill", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    vi.useRealTimers();
    measure.mockReset();
  });

  it("measures at most three orders, 2 s apart, and writes the status as it stands when sending", async () => {
    let finish: (d: OrderDistance) => void = () => {};
    measure.mockImplementationOnce(() => new Promise((resolve) => (finish = resolve)));
    measure.mockResolvedValue({ distance: 2, restaurantCoords: AT, customerCoords: AT });
    const update = vi.fn<(id: string, status: string, extra: object) => Promise<boolean>>(async () => true);
    const list = ["a", "b", "c", "d"].map((id) => order(id, "Pending"));
    const { rerender } = renderHook(
      ({ orders }) => useDistanceFill(orders, "12 Harbour Street, BS1 4QA", update),
      {
        initialProps: { orders: list },
      },
    );
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(measure).toHaveBeenCalledTimes(1);
    // Staff start preparing "a" while it is being measured.
    rerender({ orders: [order("a", "Preparing"), ...list.slice(1)] });
    await act(async () => finish({ distance: 2, restaurantCoords: AT, customerCoords: AT }));
    expect(update).toHaveBeenCalledWith("a", "Preparing", { customer_lat: AT.lat, customer_lng: AT.lng });
    await act(() => vi.advanceTimersByTimeAsync(10000));
    expect(measure.mock.calls.map((c) => c[1])).toHaveLength(3);
    expect(update.mock.calls.map((c) => c[0])).toEqual(["a", "b", "c"]);
  });

  it("leaves orders that have a position, are closed, or have no address", async () => {
    const update = vi.fn<(id: string, status: string, extra: object) => Promise<boolean>>(async () => true);
    const orders = [
      order("placed", "Pending", { customer_lat: 51.45, customer_lng: -2.59 }),
      order("done", "Delivered"),
      order("nowhere", "Pending", { customer_address: null }),
    ];
    renderHook(() => useDistanceFill(orders, "12 Harbour Street", update));
    await act(() => vi.advanceTimersByTimeAsync(10000));
    expect(measure).not.toHaveBeenCalled();
  });
});
