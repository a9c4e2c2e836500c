// Test-only: the cloud goes away the way a stopped back end does, its port
// refusing connections, for a while, then listens again with its data and
// sessions. POST "/__standin/refuse-connections" {forMs} (at most 15 minutes).
import type { Server, ServerResponse } from "node:http";
import type { AddressInfo } from "node:net";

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
