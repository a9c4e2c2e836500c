import { act, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { CUSTOMER_SCREEN_KEY, emptyCustomerScreen } from "../../services/customer-screen";

const cloud = vi.hoisted(() => ({ orders: [] as Record<string, unknown>[] }));
const lan = vi.hoisted(() => ({ handlers: {} as Record<string, (d: unknown) => void> }));
const hub = vi.hoisted(() => ({ handlers: [] as { onOrderStatusChanged?: (r: unknown) => void }[] }));

vi.mock("../../services/catalogue/liveSources", () => ({
  useOrders: () => ({ orders: cloud.orders, refreshOrders: () => undefined }),
}));
vi.mock("../../services/lan/lanListener", () => ({
  lanServerEndpoint: () => "ws://localhost:8765",
  useLanListener: (_t: unknown, _u: unknown, h: Record<string, (d: unknown) => void>) => {
    lan.handlers = h;
  },
}));
vi.mock("../../clients/hub/realtimeGateway", () => ({
  realtimeGateway: {
    subscribe: (_t: unknown, h: { onOrderStatusChanged?: (r: unknown) => void }) => {
      hub.handlers.push(h);
      return () => undefined;
    },
  },
}));
vi.mock("../../services/settings", () => ({
  useRestaurantSettings: () => ({ settings: { restaurantName: "Harbour Street Kitchen" }, loading: false }),
}));
vi.mock("../../services/tenant/tenantContext", () => ({ useTenant: () => ({ tenantId: "t1" }) }));
vi.mock("../../services/staff/staffContext", () => ({ useStaff: () => ({ logout: () => undefined }) }));

import CustomerDisplayScreen from "./CustomerDisplayScreen";

beforeEach(() => {
  cloud.orders = [];
  hub.handlers = [];
});
afterEach(() => {
  vi.useRealTimers();
  localStorage.clear();
});

const column = (name: RegExp) => screen.getByRole("region", { name });

describe("sale view", () => {
  it("shows the thank-you screen with the order number, then the welcome screen 8 s later", () => {
    vi.useFakeTimers();
    localStorage.setItem(
      CUSTOMER_SCREEN_KEY,
      JSON.stringify({ ...emptyCustomerScreen(), completedOrderNumber: "A12" }),
    );
    render(<CustomerDisplayScreen view="sale" />);
    expect(screen.getByText("Order A12")).toBeTruthy();
    act(() => vi.advanceTimersByTime(7900));
    expect(screen.getByText("Order A12")).toBeTruthy();
    act(() => vi.advanceTimersByTime(200));
    expect(screen.queryByText("Order A12")).toBeNull();
    expect(screen.getByText("Welcome to Harbour Street Kitchen")).toBeTruthy();
  });
});

describe("board view", () => {
  it("follows LAN status updates and a hub cancellation the cloud does not know yet", () => {
    cloud.orders = [
      { id: "c1", order_number: "W1001", status: "pending", created_at: new Date().toISOString(), items: [] },
    ];
    render(<CustomerDisplayScreen view="board" />);
    act(() => {
      lan.handlers.new_order({
        id: "l1",
        order_number: "L7",
        status: "pending",
        items: [{ name: "Chips", quantity: 1 }],
      });
      lan.handlers.new_order({ id: "l2", order_number: "L8", status: "pending", items: [] });
    });
    expect(column(/PREPARING/).textContent).toContain("#L7");
    act(() => {
      lan.handlers.order_status_update({ order_id: "l1", status: "ready" });
      lan.handlers.order_status_update({ order_id: "l2", status: "served" });
    });
    expect(column(/YOUR ORDER IS READY/).textContent).toContain("#L7");
    expect(screen.queryByText("#L8")).toBeNull();
    expect(column(/PREPARING/).textContent).toContain("#W1001");
    act(() => {
      for (const h of hub.handlers) h.onOrderStatusChanged?.({ id: "c1", status: "Cancelled" });
    });
    expect(screen.queryByText("#W1001")).toBeNull();
  });
});
