// Listens to a station's LAN server. Handlers are kept per message type for
// the life of the client; after a connection that had opened is lost, the
// client tries again every 5 s until it is back or disconnected.
export const CONNECT_TIMEOUT_MS = 10000;
export const RECONNECT_INTERVAL_MS = 5000;
export const CONNECTION_TIMEOUT_TEXT = "WebSocket connection timeout";

export type LanMessageHandler = (data: unknown) => void;

export class LocalWebSocketClient {
  readonly url: string;
  private ws: WebSocket | null = null;
  private reconnectInterval: ReturnType<typeof setInterval> | null = null;
  private readonly messageHandlers = new Map<string, LanMessageHandler[]>();
  private isConnected = false;
  // One attempt at a time: a second connect joins the attempt in progress,
  // so no two sockets ever deliver the same message twice.
  private attempt: Promise<void> | null = null;
  private cancelAttempt: (() => void) | null = null;

  constructor(url: string) {
    this.url = url;
  }

  connect(): Promise<void> {
    if (this.attempt) return this.attempt;
    const attempt = this.open();
    this.attempt = attempt;
    const forget = () => {
      if (this.attempt === attempt) this.attempt = null;
    };
    attempt.then(forget, forget);
    return attempt;
  }

  private open(): Promise<void> {
    return new Promise<void>((resolve, reject) => {
      // The old socket is closed and detached before the new one opens.
      this.dropSocket();
      const ws = new WebSocket(this.url);
      this.ws = ws;
      let opened = false;
      this.cancelAttempt = () => reject(new Error("WebSocket disconnected"));
      const timer = setTimeout(() => {
        if (this.ws === ws && ws.readyState !== WebSocket.OPEN) {
          this.dropSocket();
          this.isConnected = false;
          reject(new Error(CONNECTION_TIMEOUT_TEXT));
        }
      }, CONNECT_TIMEOUT_MS);

      ws.onopen = () => {
        clearTimeout(timer);
        opened = true;
        this.isConnected = true;
        this.stopReconnecting();
        resolve();
      };
      ws.onmessage = (event: MessageEvent) => this.dispatch(event.data);
      ws.onclose = () => {
        clearTimeout(timer);
        this.isConnected = false;
        // A lost connection reconnects even when an error event came first.
        if (opened) this.startReconnecting();
      };
      ws.onerror = (event: Event) => {
        clearTimeout(timer);
        this.isConnected = false;
        reject(event);
      };
    });
  }

  private dispatch(text: unknown): void {
    let message: unknown;
    try {
      message = JSON.parse(String(text));
    } catch {
      return;
    }
    if (!message || typeof message !== "object") return;
    const { message_type: type, data } = message as { message_type?: unknown; data?: unknown };
    const handlers = typeof type === "string" ? this.messageHandlers.get(type) : undefined;
    for (const handler of handlers ?? []) {
      try {
        handler(data);
      } catch {
        // One failing screen handler does not keep the message from the others.
      }
    }
  }

  private dropSocket(): void {
    const ws = this.ws;
    if (!ws) return;
    ws.onopen = ws.onmessage = ws.onclose = ws.onerror = null;
    if (ws.readyState === WebSocket.CONNECTING || ws.readyState === WebSocket.OPEN) {
      try {
        ws.close();
      } catch {
        // Already going away.
      }
    }
    this.ws = null;
  }

  private startReconnecting(): void {
    if (this.reconnectInterval) return;
    this.reconnectInterval = setInterval(() => {
      this.connect().catch(() => {});
    }, RECONNECT_INTERVAL_MS);
  }

  private stopReconnecting(): void {
    if (this.reconnectInterval) clearInterval(this.reconnectInterval);
    this.reconnectInterval = null;
  }

  onMessage(type: string, handler: LanMessageHandler): void {
    const list = this.messageHandlers.get(type) ?? [];
    list.push(handler);
    this.messageHandlers.set(type, list);
  }

  send(message: unknown): void {
    if (this.ws && this.ws.readyState === WebSocket.OPEN) this.ws.send(JSON.stringify(message));
  }

  getConnected(): boolean {
    return this.isConnected && this.ws !== null && this.ws.readyState === WebSocket.OPEN;
  }

  disconnect(): void {
    this.stopReconnecting();
    this.dropSocket();
    this.isConnected = false;
    this.cancelAttempt?.();
    this.cancelAttempt = null;
    this.attempt = null;
  }
}
