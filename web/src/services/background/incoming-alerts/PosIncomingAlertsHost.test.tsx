import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

// The polls, the hub and the settings are driven by the test.
const feed = vi.hoisted(() => ({ data: {} as Record<string, unknown[] | undefined> }));
const hub = vi.hoisted(() => ({ handlers: {} as Record<string, (r: unknown) => void> }));
const settings = vi.hoisted(() => ({ value: {} as Record<string, unknown> }));
const effects = vi.hoisted(() => ({
  sound: vi.fn(async () => undefined),
  notify: vi.fn(async () => undefined),
}));

vi.mock("../../../clients/cloud/usePolledQuery", () => ({
  usePolledQuery: (key: string) => ({ data: feed.data[key.split(":")[1]], loading: false }),
}));
vi.mock("../../../clients/hub/realtimeGateway", () => ({
  realtimeGateway: {
    subscribe: (_t: unknown, handlers: Record<string, (r: unknown) => void>) => {
      hub.handlers = handlers;
      return () => undefined;
    },
  },
}));
vi.mock("../../settings/useRestaurantSettings", () => ({
  useRestaurantSettings: () => ({ settings: settings.value, loading: false }),
}));
vi.mock("../../tenant/tenantContext", () => ({ useOptionalTenant: () => ({ tenantId: "demo" }) }));
vi.mock("./incomingAlerts", async (importOriginal) => ({
  ...(await importOriginal<typeof import("./incomingAlerts")>()),
  playAlertSound: effects.sound,
  showDesktopNotification: effects.notify,
}));

import { PosIncomingAlertsHost } from "./PosIncomingAlertsHost";

const web = (id: string) => ({ id, orderNumber: id.toUpperCase(), customerName: "Ada", source: "website" });

beforeEach(() => {
  feed.data = { orders: [web("existing")], reservations: [] };
  settings.value = {};
  effects.sound.mockClear();
  effects.notify.mockClear();
});
afterEach(cleanup);

describe("PosIncomingAlertsHost", () => {
  it("shows nothing for what the first poll finds, then one alert per new order from hub and poll", () => {
    const view = render(<PosIncomingAlertsHost />);
    expect(screen.queryByTestId("incoming-alert-banner")).toBeNull();
    act(() => hub.handlers.onOrderCreated?.(web("n1")));
    expect(screen.getByTestId("incoming-alert-banner").textContent).toContain("#N1 · Ada · website");
    feed.data = { ...feed.data, orders: [web("n1"), web("existing"), { id: "p1", source: "pos" }] };
    view.rerender(<PosIncomingAlertsHost />);
    expect(effects.sound).toHaveBeenCalledTimes(1);
    expect(effects.notify).toHaveBeenCalledWith("New online order", "#N1 · Ada · website");
    expect(screen.queryByText("+1 more")).toBeNull();
  });

  it("with sound and desktop notifications off still shows the banner", () => {
    settings.value = { soundEnabled: false, desktopNotifications: false };
    render(<PosIncomingAlertsHost />);
    act(() => hub.handlers.onOrderCreated?.(web("n1")));
    act(() => hub.handlers.onReservationCreated?.({ id: "r1", customerName: "Cem", partySize: 2 }));
    expect(screen.getByText("New reservation")).toBeTruthy();
    expect(screen.getByText("+1 more")).toBeTruthy();
    expect(effects.sound).not.toHaveBeenCalled();
    expect(effects.notify).not.toHaveBeenCalled();
    fireEvent.click(screen.getByText("Clear all"));
    expect(screen.queryByTestId("incoming-alert-banner")).toBeNull();
  });

  it("raises nothing for new orders while order alerts are switched off", () => {
    settings.value = { notifyOnNewOrder: false };
    render(<PosIncomingAlertsHost />);
    act(() => hub.handlers.onOrderCreated?.(web("n1")));
    expect(screen.queryByTestId("incoming-alert-strip")).toBeNull();
  });
});
