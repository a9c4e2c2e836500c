import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { RealtimeGateway, realtimeGateway, type HubConnectionLike } from "./realtimeGateway";
import { hubUrl } from "./hubUrl";

class FakeConnection implements HubConnectionLike {
  state = "Disconnected";
  invoked: unknown[][] = [];
  handlers = new Map<string, (record: unknown) => void>();
  reconnected: (() => void) | null = null;
  start = vi.fn(async () => {
    this.state = "Connected";
  });
  stop = vi.fn(async () => {
    this.state = "Disconnected";
  });
  async invoke(method: string, ...args: unknown[]) {
    this.invoked.push([method, ...args]);
  }
  on(method: string, handler: (record: unknown) => void) {
    this.handlers.set(method, handler);
  }
  onreconnected(callback: () => void) {
    this.reconnected = callback;
  }
}

let connections: FakeConnection[];
let gateway: RealtimeGateway;

beforeEach(() => {
  vi.useFakeTimers();
  connections = [];
  gateway = new RealtimeGateway(() => {
    const connection = new FakeConnection();
    connections.push(connection);
    return connection;
  });
});
afterEach(() => vi.useRealTimers());

describe("realtimeGateway", () => {
  it("shares one connection and one join between two screens, and delivers to both", async () => {
    const a = vi.fn();
    const b = vi.fn(() => {
      throw new Error("screen failure");
    });
    const onReconnected = vi.fn();
    gateway.subscribe("t1", { onOrderCreated: b, onReconnected });
    gateway.subscribe("t1", { onOrderCreated: a });
    await vi.advanceTimersByTimeAsync(0);
    expect(connections).toHaveLength(1);
    expect(connections[0].invoked).toEqual([["JoinTenant", "t1"]]);
    expect(onReconnected).toHaveBeenCalledOnce();
    connections[0].handlers.get("OrderCreated")!({ id: "o1" });
    expect(a).toHaveBeenCalledWith({ id: "o1" });
    expect(gateway.getConnectionState()).toBe("Connected");
  });

  it("keeps the connection when a screen subscribes again within 5 s, and stops it 5 s after the last leaves", async () => {
    const stop = gateway.subscribe("t1", { onOrderStatusChanged: () => {} });
    await vi.advanceTimersByTimeAsync(0);
    stop();
    await vi.advanceTimersByTimeAsync(4999);
    const again = gateway.subscribe("t1", { onReservationCreated: () => {} });
    await vi.advanceTimersByTimeAsync(5000);
    expect(connections).toHaveLength(1);
    expect(connections[0].stop).not.toHaveBeenCalled();
    expect(connections[0].invoked).toHaveLength(1);
    again();
    await vi.advanceTimersByTimeAsync(5000);
    expect(connections[0].stop).toHaveBeenCalledOnce();
    expect(gateway.getConnectionState()).toBe("Disconnected");
  });

  it("joins the tenant again after an automatic reconnect", async () => {
    gateway.subscribe("t1", { onOrderCreated: () => {} });
    await vi.advanceTimersByTimeAsync(0);
    connections[0].reconnected!();
    await vi.advanceTimersByTimeAsync(0);
    expect(connections[0].invoked).toEqual([
      ["JoinTenant", "t1"],
      ["JoinTenant", "t1"],
    ]);
  });

  it("does not connect without a tenant, and swallows a failed start", async () => {
    const unsubscribe = gateway.subscribe("", { onOrderCreated: () => {} });
    unsubscribe();
    expect(connections).toHaveLength(0);
    gateway = new RealtimeGateway(() => {
      const connection = new FakeConnection();
      connection.start.mockRejectedValue(new Error("refused"));
      connections.push(connection);
      return connection;
    });
    const onReconnected = vi.fn();
    gateway.subscribe("t1", { onOrderCreated: () => {}, onReconnected });
    await vi.advanceTimersByTimeAsync(0);
    expect(onReconnected).not.toHaveBeenCalled();
  });

  it("a fleet reconnect request starts a dropped connection again while screens listen", async () => {
    const asked = vi.spyOn(realtimeGateway, "reconnect").mockImplementation(() => {});
    window.dispatchEvent(new Event("cvl:signalr-reconnect"));
    expect(asked).toHaveBeenCalledOnce();
    asked.mockRestore();

    gateway.reconnect();
    expect(connections).toHaveLength(0);
    gateway = new RealtimeGateway(() => {
      const connection = new FakeConnection();
      connection.start.mockRejectedValueOnce(new Error("refused"));
      connections.push(connection);
      return connection;
    });
    gateway.subscribe("t1", { onOrderCreated: () => {} });
    await vi.advanceTimersByTimeAsync(0);
    expect(gateway.getConnectionState()).toBe("Disconnected");
    gateway.reconnect();
    await vi.advanceTimersByTimeAsync(0);
    expect(connections[0].start).toHaveBeenCalledTimes(2);
    expect(connections[0].invoked).toEqual([["JoinTenant", "t1"]]);
    expect(gateway.getConnectionState()).toBe("Connected");
  });

  it.each([
    ["https://api.example.test/api", "https://api.example.test/hubs/orders"],
    ["https://api.example.test/api/", "https://api.example.test/hubs/orders"],
    ["/api", "/hubs/orders"],
  ])("hub address for %s", (base, expected) => {
    expect(hubUrl(base)).toBe(expected);
  });
});
