// The real-time hub at "/hubs/orders": the negotiate step and the hub
// protocol's JSON messages over a WebSocket (records end with 0x1E).
import { randomBytes } from "node:crypto";
import type { IncomingMessage } from "node:http";
import type { Duplex } from "node:stream";
import { WebSocketServer, type WebSocket } from "ws";
import type { Json, StandinState } from "./state.js";

const RS = "\u001e";
const PING_MS = 15000;

export const HUB_PATH = "/hubs/orders";

interface Client {
  socket: WebSocket;
  tenantId: string;
  joined: Set<string>;
  handshaken: boolean;
}

export class OrdersHub {
  private readonly server = new WebSocketServer({ noServer: true });
  /** connectionToken → tenant of the negotiating token. */
  private readonly pending = new Map<string, string>();
  private readonly clients = new Set<Client>();
  private readonly ping: ReturnType<typeof setInterval>;

  constructor(private readonly state: StandinState) {
    this.ping = setInterval(() => {
      for (const client of this.clients) if (client.handshaken) send(client.socket, { type: 6 });
    }, PING_MS);
    this.ping.unref();
  }

  /** The answer of POST /hubs/orders/negotiate for a valid token. */
  negotiate(tenantId: string): Record<string, Json> {
    const connectionId = randomBytes(16).toString("base64url");
    const connectionToken = randomBytes(16).toString("base64url");
    this.pending.set(connectionToken, tenantId);
    return {
      connectionId,
      connectionToken,
      negotiateVersion: 1,
      availableTransports: [{ transport: "WebSockets", transferFormats: ["Text", "Binary"] }],
    };
  }

  /** Takes a WebSocket upgrade of the hub path; refuses one without a negotiated id or a valid token. */
  upgrade(request: IncomingMessage, socket: Duplex, head: Buffer, bearer: string | null): void {
    const url = new URL(request.url ?? "/", "http://standin");
    const id = url.searchParams.get("id") ?? "";
    const token = url.searchParams.get("access_token") ?? bearer;
    const session = this.state.sessionOf(token);
    const negotiated = this.pending.get(id);
    if (negotiated === undefined || typeof session === "string" || session.tenantId !== negotiated) {
      socket.end("HTTP/1.1 401 Unauthorized\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
      return;
    }
    this.pending.delete(id);
    this.server.handleUpgrade(request, socket, head, (ws) => this.accept(ws, session.tenantId));
  }

  private accept(socket: WebSocket, tenantId: string): void {
    const client: Client = { socket, tenantId, joined: new Set(), handshaken: false };
    this.clients.add(client);
    let buffer = "";
    socket.on("message", (data) => {
      buffer += data.toString();
      let end: number;
      while ((end = buffer.indexOf(RS)) >= 0) {
        const record = buffer.slice(0, end);
        buffer = buffer.slice(end + 1);
        this.receive(client, record);
      }
    });
    socket.on("close", () => this.clients.delete(client));
    socket.on("error", () => this.clients.delete(client));
  }

  private receive(client: Client, record: string): void {
    let message: { type?: number; protocol?: string; invocationId?: string; target?: string; arguments?: Json[] };
    try {
      message = JSON.parse(record);
    } catch {
      client.socket.close(1003);
      return;
    }
    if (!client.handshaken) {
      if (message.protocol !== "json") {
        send(client.socket, { error: "Only the JSON protocol is supported." });
        client.socket.close();
        return;
      }
      client.handshaken = true;
      send(client.socket, {});
      return;
    }
    if (message.type === 1 && message.target === "JoinTenant") {
      const tenant = String(message.arguments?.[0] ?? "");
      const allowed = tenant === client.tenantId;
      if (allowed) client.joined.add(tenant);
      if (message.invocationId !== undefined) {
        send(
          client.socket,
          allowed
            ? { type: 3, invocationId: message.invocationId, result: null }
            : { type: 3, invocationId: message.invocationId, error: "Not allowed to join this tenant." },
        );
      }
    } else if (message.type === 1 && message.invocationId !== undefined) {
      send(client.socket, { type: 3, invocationId: message.invocationId, error: "Unknown hub method." });
    } else if (message.type === 7) {
      client.socket.close();
    }
  }

  /** Sends a hub message to every client that joined the tenant. */
  publish(tenantId: string, target: "OrderCreated" | "OrderStatusChanged" | "ReservationCreated", record: Json): void {
    for (const client of this.clients) {
      if (client.handshaken && client.joined.has(tenantId)) send(client.socket, { type: 1, target, arguments: [record] });
    }
  }

  /** Ends every connection, as a cloud that went away does; the clients reconnect when it is back. */
  dropClients(): void {
    for (const client of this.clients) client.socket.terminate();
    this.clients.clear();
  }

  close(): void {
    clearInterval(this.ping);
    for (const client of this.clients) client.socket.terminate();
    this.clients.clear();
    this.server.close();
  }
}

function send(socket: WebSocket, message: object): void {
  if (socket.readyState === socket.OPEN) socket.send(JSON.stringify(message) + RS);
}
