// A station page with the LAN clients reachable from the test: a listener
// that records what its handlers get, and the broadcast service, whose host
// calls go to the function the test exposes as `cvlHostInvoke`.
import { LocalWebSocketClient } from "../../../src/services/lan/localWebSocketClient";
import { OrderBroadcastService } from "../../../src/services/lan/orderBroadcastService";

interface HostAnswer {
  ok: boolean;
  value?: unknown;
  error?: string;
  code?: string;
}

// Every socket the page makes and every one that opens, to count connection attempts.
const sockets = { made: 0, opened: 0 };
class CountingWebSocket extends WebSocket {
  constructor(url: string | URL, protocols?: string | string[]) {
    super(url, protocols);
    sockets.made += 1;
    this.addEventListener("open", () => (sockets.opened += 1));
  }
}
window.WebSocket = CountingWebSocket;

// The host bridge answers with the value or rejects with the host's error
// text (`invoke`) or with the text and its kind (`call`).
window.__CVL_HOST__ = {
  async invoke(name, args = {}) {
    const answer = await window.cvlHostInvoke!(name, args);
    if (!answer.ok) throw answer.error;
    return answer.value;
  },
  async call(name, args = {}) {
    const answer = await window.cvlHostInvoke!(name, args);
    if (!answer.ok)
      throw answer.code === undefined ? { error: answer.error } : { error: answer.error, code: answer.code };
    return answer.value;
  },
};

const received: Record<string, unknown[]> = {};
let client: LocalWebSocketClient | null = null;

function listen(url: string, types: string[]): Promise<void> {
  client = new LocalWebSocketClient(url);
  for (const type of types) {
    received[type] = [];
    client.onMessage(type, (data) => received[type].push(data));
  }
  return client.connect();
}

const harness = {
  sockets,
  received,
  listen,
  connected: () => client?.getConnected() ?? false,
  service: () => OrderBroadcastService.getInstance("pos"),
};
export type LanHarness = typeof harness;
declare global {
  interface Window {
    cvlHostInvoke?: (name: string, args: Record<string, unknown>) => Promise<HostAnswer>;
    cvlLan: LanHarness;
  }
}
window.cvlLan = harness;
document.title = "ready";
