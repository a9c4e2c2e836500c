// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { lanServerEndpoint, startLanListener } from "./lanListener";

// A socket that never opens: each attempt fails at once.
class RefusedSocket {
  static CONNECTING = 0;
  static OPEN = 1;
  static CLOSED = 3;
  static opened: { url: string; at: number }[] = [];
  static accept = false;
  readyState = 0;
  onopen: (() => void) | null = null;
  onmessage: ((e: { data: string }) => void) | null = null;
  onclose: (() => void) | null = null;
  onerror: ((e: unknown) => void) | null = null;
  constructor(readonly url: string) {
    RefusedSocket.opened.push({ url, at: Date.now() });
    queueMicrotask(() => {
      if (RefusedSocket.accept) {
        this.readyState = 1;
        this.onopen?.();
      } else {
        this.readyState = 3;
        this.onerror?.({ type: "error" });
      }
    });
  }
  close() {
    this.readyState = 3;
  }
  send() {}
}

beforeEach(() => {
  vi.useFakeTimers();
  RefusedSocket.opened = [];
  RefusedSocket.accept = false;
  vi.stubGlobal("WebSocket", RefusedSocket);
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe("startLanListener", () => {
  it("tries four times (2 s, then 3, 5 and 7 s after each failure), then gives up", async () => {
    const start = Date.now();
    const stop = startLanListener("ws://localhost:8765", { new_order: () => {} });
    await vi.advanceTimersByTimeAsync(60000);
    expect(RefusedSocket.opened.map((o) => o.at - start)).toEqual([2000, 5000, 10000, 17000]);
    stop();
  });

  it("a changed endpoint starts again; stopping cancels a pending retry", async () => {
    const stop = startLanListener("ws://localhost:8765", {});
    await vi.advanceTimersByTimeAsync(2500);
    stop();
    await vi.advanceTimersByTimeAsync(60000);
    expect(RefusedSocket.opened).toHaveLength(1);
    const again = startLanListener("ws://localhost:9000", {});
    await vi.advanceTimersByTimeAsync(60000);
    expect(RefusedSocket.opened.filter((o) => o.url.endsWith(":9000"))).toHaveLength(4);
    again();
  });

  it("a connected client is kept and gets no further start-up attempts", async () => {
    RefusedSocket.accept = true;
    const stop = startLanListener("ws://localhost:8765", {});
    await vi.advanceTimersByTimeAsync(60000);
    expect(RefusedSocket.opened).toHaveLength(1);
    stop();
  });
});

describe("lanServerEndpoint", () => {
  it.each([
    [{}, "ws://127.0.0.1:8765"],
    [{ posServerIP: "localhost" }, "ws://127.0.0.1:8765"],
    [{ posServerIP: "192.168.1.20", posServerPort: 9001 }, "ws://192.168.1.20:9001"],
    [{ posServerIP: "  ", posServerPort: null }, "ws://127.0.0.1:8765"],
    // The station key rides in the query, since a page's WebSocket sets no headers.
    [{ stationKey: "ab12" }, "ws://127.0.0.1:8765/?stationKey=ab12"],
    [{ posServerIP: "10.0.0.5", stationKey: "a/b+c" }, "ws://10.0.0.5:8765/?stationKey=a%2Fb%2Bc"],
    [{ stationKey: "  " }, "ws://127.0.0.1:8765"],
  ])("%j → %s", (settings, url) => {
    expect(lanServerEndpoint(settings)).toBe(url);
  });
});
