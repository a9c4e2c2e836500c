import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { HostFailure } from "../../clients/host/bridge";
import { LocalWebSocketClient } from "./localWebSocketClient";
import { OrderBroadcastService } from "./orderBroadcastService";

class FakeSocket {
  static CONNECTING = 0;
  static OPEN = 1;
  static CLOSING = 2;
  static CLOSED = 3;
  static all: FakeSocket[] = [];
  readyState = FakeSocket.CONNECTING;
  onopen: (() => void) | null = null;
  onmessage: ((e: { data: string }) => void) | null = null;
  onclose: (() => void) | null = null;
  onerror: ((e: unknown) => void) | null = null;
  sent: string[] = [];
  constructor(readonly url: string) {
    FakeSocket.all.push(this);
  }
  open() {
    this.readyState = FakeSocket.OPEN;
    this.onopen?.();
  }
  fail() {
    this.readyState = FakeSocket.CLOSED;
    this.onerror?.({ type: "error" });
    this.onclose?.();
  }
  message(text: string) {
    this.onmessage?.({ data: text });
  }
  send(text: string) {
    this.sent.push(text);
  }
  close() {
    this.readyState = FakeSocket.CLOSED;
    this.onclose?.();
  }
}

const sockets = () => FakeSocket.all;
const latest = () => FakeSocket.all[FakeSocket.all.length - 1];

beforeEach(() => {
  FakeSocket.all = [];
  vi.useFakeTimers();
  vi.stubGlobal("WebSocket", FakeSocket);
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe("LocalWebSocketClient", () => {
  it("calls every handler of a type in order, past a throwing one, and ignores the rest", async () => {
    const client = new LocalWebSocketClient("ws://127.0.0.1:8765");
    const seen: string[] = [];
    client.onMessage("new_order", (d) => {
      seen.push("a" + JSON.stringify(d));
      throw new Error("screen fault");
    });
    client.onMessage("new_order", (d) => seen.push("b" + JSON.stringify(d)));
    const connected = client.connect();
    latest().open();
    await connected;
    latest().message('{"message_type":"new_order","data":{"id":1}}');
    latest().message('{"message_type":"other","data":1}');
    latest().message("not json");
    expect(seen).toEqual(['a{"id":1}', 'b{"id":1}']);
    client.send({ ping: 1 });
    expect(latest().sent).toEqual(['{"ping":1}']);
  });

  it("reconnects every 5 s after losing an open connection, with the old socket detached", async () => {
    const client = new LocalWebSocketClient("ws://127.0.0.1:8765");
    const seen: unknown[] = [];
    client.onMessage("order_status_update", (d) => seen.push(d));
    const first = client.connect();
    latest().open();
    await first;
    // Lost with an error event first, as browsers report an abnormal close.
    latest().fail();
    expect(client.getConnected()).toBe(false);
    await vi.advanceTimersByTimeAsync(5000);
    expect(sockets()).toHaveLength(2);
    latest().fail(); // the server is still away: the timer keeps going
    await vi.advanceTimersByTimeAsync(5000);
    expect(sockets()).toHaveLength(3);
    latest().open();
    await vi.advanceTimersByTimeAsync(20000);
    expect(sockets()).toHaveLength(3);
    expect(client.getConnected()).toBe(true);
    // Only the current socket delivers.
    for (const s of sockets()) s.message('{"message_type":"order_status_update","data":"x"}');
    expect(seen).toEqual(["x"]);
  });

  it("never runs two attempts at once, and a new attempt closes the old socket", async () => {
    const client = new LocalWebSocketClient("ws://127.0.0.1:8765");
    const a = client.connect();
    const b = client.connect();
    expect(a).toBe(b);
    expect(sockets()).toHaveLength(1);
    latest().open();
    await a;
    const old = latest();
    // A reconnection while the old socket is still open replaces it cleanly.
    const next = client.connect();
    expect(old.readyState).toBe(FakeSocket.CLOSED);
    expect(old.onmessage).toBeNull();
    latest().open();
    await next;
    expect(sockets()).toHaveLength(2);
  });

  it("gives up on a socket that never opens: timeout, no reconnect timer", async () => {
    const client = new LocalWebSocketClient("ws://127.0.0.1:8765");
    const attempt = client.connect();
    const outcome = attempt.catch((e: Error) => e.message);
    await vi.advanceTimersByTimeAsync(10000);
    expect(await outcome).toBe("WebSocket connection timeout");
    const failed = client.connect().catch((e) => e);
    latest().fail();
    expect(await failed).toEqual({ type: "error" });
    await vi.advanceTimersByTimeAsync(30000);
    expect(sockets()).toHaveLength(2);
  });

  it("stops reconnecting when disconnected", async () => {
    const client = new LocalWebSocketClient("ws://127.0.0.1:8765");
    const first = client.connect();
    latest().open();
    await first;
    latest().close();
    client.disconnect();
    await vi.advanceTimersByTimeAsync(20000);
    expect(sockets()).toHaveLength(1);
  });
});

describe("OrderBroadcastService", () => {
  const calls: { name: string; args: Record<string, unknown> }[] = [];
  let startAnswers: unknown[];
  beforeEach(() => {
    calls.length = 0;
    startAnswers = [];
    OrderBroadcastService.resetForTests();
    // The bridge's `call` rejects with the host's text and the failure's kind.
    const answer = async (name: string, args: Record<string, unknown> = {}) => {
      calls.push({ name, args });
      if (name === "start_local_websocket_server" && startAnswers.length > 0) {
        const failure = startAnswers.shift();
        if (failure !== null) throw failure;
      }
      return null;
    };
    window.__CVL_HOST__ = { invoke: answer, call: answer };
  });
  afterEach(() => {
    delete window.__CVL_HOST__;
  });

  it("keeps the first device type and starts the server once for concurrent callers", async () => {
    const pos = OrderBroadcastService.getInstance();
    expect(OrderBroadcastService.getInstance("kitchen")).toBe(pos);
    await Promise.all([pos.initialize(), pos.initialize()]);
    await pos.initialize();
    const starts = calls.filter((c) => c.name === "start_local_websocket_server");
    expect(starts).toHaveLength(1);
    expect(starts[0].args).toMatchObject({ port: 8765, deviceType: "pos" });
    expect(String(starts[0].args.deviceName)).toMatch(/^pos-\d+$/);
  });

  it("hands the host the mirror's station key at start and again when it changes", async () => {
    localStorage.setItem("restaurant_settings", JSON.stringify({ stationKey: "key-one" }));
    const service = OrderBroadcastService.getInstance();
    await service.applyStationKey();
    expect(calls).toEqual([]);
    await service.initialize();
    localStorage.setItem("restaurant_settings", JSON.stringify({ stationKey: "" }));
    await service.applyStationKey();
    const starts = calls
      .filter((c) => c.name === "start_local_websocket_server")
      .map((c) => c.args.stationKey);
    expect(starts).toEqual(["key-one", undefined]);
    localStorage.removeItem("restaurant_settings");
  });

  it.each<[string, HostFailure, boolean]>([
    [
      "the port held",
      { error: "Port 8765 zaten kullanımda. Server zaten çalışıyor olabilir.", code: "already_running" },
      true,
    ],
    // Its words say the port may be in use, but the bind failed for another reason.
    [
      "another bind failure",
      { error: "Port 8765 bağlanamadı: Permission denied. Port zaten kullanımda olabilir." },
      false,
    ],
    ["a failure of no kind", { error: "Permission denied" }, false],
  ])("a start failing with %s counts as started: %s", async (_, failure, started) => {
    startAnswers = [failure];
    const service = OrderBroadcastService.getInstance();
    const outcome = await service.initialize().then(
      () => "ok",
      (e: unknown) => String(e),
    );
    expect(service.isServerRunning()).toBe(started);
    expect(outcome).toBe(started ? "ok" : failure.error);
  });

  it("broadcasts after starting, and swallows every failure", async () => {
    startAnswers = [{ error: "Permission denied" }];
    const service = OrderBroadcastService.getInstance("kitchen");
    await service.broadcastOrder({ id: "o1" }, "pos");
    expect(calls.map((c) => c.name)).toEqual(["start_local_websocket_server"]);
    await service.broadcastOrderStatusUpdate("o1", "ready");
    expect(calls.slice(1).map((c) => [c.name, c.args])).toEqual([
      ["start_local_websocket_server", expect.objectContaining({ deviceType: "kitchen" })],
      ["broadcast_order_status_update", { orderId: "o1", status: "ready" }],
    ]);
    service.stop();
    expect(service.isServerRunning()).toBe(false);
  });
});
