// The ways a cloud fails as a whole, switched at run time through the control
// paths: the "/__standin/" paths keep answering so a test can turn it back.
import type { IncomingMessage, Server, ServerResponse } from "node:http";
import type { AddressInfo } from "node:net";
import type { Duplex } from "node:stream";
import { sendJson } from "./http.js";

export type OutageMode = "none" | "refuse" | "hang" | "503" | "slow";

export const OUTAGE_MODES: readonly OutageMode[] = ["none", "refuse", "hang", "503", "slow"];

export class Outage {
  mode: OutageMode = "none";
  /** How late every answer comes in "slow". */
  delayMs = 0;
  /** Sockets held open without an answer in "hang"; dropped when the mode changes. */
  private readonly held = new Set<Duplex>();

  set(mode: OutageMode, delayMs = 0): void {
    this.mode = mode;
    this.delayMs = mode === "slow" ? Math.max(0, Math.floor(delayMs)) : 0;
    this.releaseHeld();
  }

  /** Keeps a socket open and silent until the mode changes or the stand-in closes. */
  hold(socket: Duplex): void {
    this.held.add(socket);
    socket.once("close", () => this.held.delete(socket));
  }

  /** A client that waited on a hanging cloud sees its connection drop, not a late answer. */
  releaseHeld(): void {
    for (const socket of this.held) socket.destroy();
    this.held.clear();
  }

  /**
   * Handles a cloud request under the current mode: true when it was answered
   * (or dropped, or held) here and must not reach the routes.
   */
  async intercept(request: IncomingMessage, response: ServerResponse): Promise<boolean> {
    switch (this.mode) {
      case "refuse":
        request.socket.destroy();
        return true;
      case "hang":
        this.hold(request.socket);
        return true;
      case "503":
        // A preflight still passes so that the page sees the 503 itself, not a CORS failure.
        if (request.method === "OPTIONS") return false;
        sendJson(request, response, 503, { error: "Service Unavailable" });
        return true;
      case "slow":
        await new Promise((done) => setTimeout(done, this.delayMs));
        return false;
      default:
        return false;
    }
  }

  /** A WebSocket upgrade under the mode: true when it was dropped or held. */
  interceptUpgrade(socket: Duplex): boolean {
    if (this.mode === "refuse" || this.mode === "503") {
      socket.destroy();
      return true;
    }
    if (this.mode === "hang") {
      this.hold(socket);
      return true;
    }
    return false;
  }
}

// The cloud goes away the way a stopped back end does, its port refusing
// connections (not accepting and dropping them, as "refuse" does), for a
// while, then listens again with its data and sessions.
// POST "/__standin/refuse-connections" {forMs} (at most 15 minutes).
export const REFUSE_PATH = "/__standin/refuse-connections";
const LONGEST_MS = 15 * 60_000;

export function refuseConnections(server: Server, response: ServerResponse, forMs: number): void {
  const { port, address } = server.address() as AddressInfo;
  const wait = Math.min(Math.max(0, Math.floor(forMs)), LONGEST_MS);
  response.writeHead(204, { Connection: "close" });
  response.end(() => {
    // Kept-alive connections would still reach it: they go too.
    server.close();
    server.closeAllConnections();
    setTimeout(() => server.listen(port, address), wait);
  });
}
