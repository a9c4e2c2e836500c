// The stand-in's HTTP server: walks the route table (routes/) for the cloud
// calls the station relies on, and upgrades the hub's WebSocket.
import { createServer, type IncomingMessage, type Server, type ServerResponse } from "node:http";
import type { AddressInfo } from "node:net";
import { HUB_PATH, OrdersHub } from "./hub.js";
import { loadState, saveState } from "./persist.js";
import { asObject, bearerOf, corsHeaders, HttpFailure, readBody, sendJson } from "./http.js";
import { routes } from "./routes/index.js";
import { API, matchRoute, type Route, type RouteContext } from "./routes/route.js";
import { REFUSE_PATH, refuseConnections } from "./outage.js";
import { StandinState, type Fixture, type JsonObject, type Session } from "./state.js";

export interface StandinOptions {
  host?: string;
  /** 0 picks a free port. */
  port?: number;
  fixture: Fixture;
  tokenTtlMs?: number;
  /** Turns on the "/__standin/" paths that tests use to steer the stand-in. */
  control?: boolean;
  log?: (line: string) => void;
  /** Keeps sessions, orders, tables and reservations in this JSON file across restarts. */
  stateFile?: string;
}

export interface Standin {
  url: string;
  port: number;
  state: StandinState;
  hub: OrdersHub;
  close(): Promise<void>;
}

export function startStandin(options: StandinOptions): Promise<Standin> {
  const state = new StandinState(options.fixture, options.tokenTtlMs ?? 3600_000);
  const stateFile = options.stateFile;
  if (stateFile) loadState(state, stateFile);
  const hub = new OrdersHub(state);
  const log = options.log ?? (() => {});
  const tenantId = state.tenant.id;

  function requireSession(request: IncomingMessage, url: URL): Session {
    const session = state.sessionOf(bearerOf(request));
    if (session === "expired") throw new HttpFailure(401, "Token expired");
    if (session === "unknown") throw new HttpFailure(401, "Unauthorized");
    const asked = askedTenant(request, url);
    if (asked !== null && !state.tenantsOf(session).includes(asked)) {
      throw new HttpFailure(403, "No access to this tenant");
    }
    return session;
  }

  function askedTenant(request: IncomingMessage, url: URL): string | null {
    const asked = request.headers["x-tenant-id"] ?? url.searchParams.get("tenantId");
    return typeof asked === "string" && asked !== "" ? asked : null;
  }

  async function route(request: IncomingMessage, response: ServerResponse): Promise<void> {
    const url = new URL(request.url ?? "/", "http://standin");
    const method = request.method ?? "GET";
    const path = url.pathname.replace(/\/+$/, "") || "/";

    if (method === "OPTIONS") {
      response.writeHead(204, corsHeaders(request));
      response.end();
      return;
    }

    if (!path.startsWith("/__standin/")) {
      state.requests.push({ method, path, query: url.search, at: Date.now() });
      // A long-running stand-in keeps only the recent part of its log.
      if (state.requests.length > 5000) state.requests.splice(0, state.requests.length - 5000);
      const fault = state.faultFor(method, path);
      if (fault !== undefined) throw new HttpFailure(fault, "Failing on purpose");
    }

    if (options.control && method === "POST" && path === REFUSE_PATH) {
      const asked = (await readBody(request).then(asObject)).forMs;
      refuseConnections(server, response, typeof asked === "number" ? asked : 0);
      return;
    }

    let found: { row: Route; params: string[] } | null = null;
    for (const row of routes) {
      if (row.method !== method || (row.access === "control" && !options.control)) continue;
      const params = matchRoute(row, path);
      if (params) {
        found = { row, params };
        break;
      }
    }
    if (!found) {
      // Unknown calls under "/api" still answer 401 to a caller without a session.
      if (path.startsWith(API + "/")) requireSession(request, url);
      throw new HttpFailure(404, "Not found");
    }
    const { row, params } = found;
    const session = row.access === "session" ? requireSession(request, url) : null;
    let body: Promise<JsonObject> | null = null;
    const context: RouteContext = {
      request,
      url,
      params,
      // A session's call works on the data of the tenant it asks for.
      state: session ? (state.tenants.get(askedTenant(request, url) ?? session.tenantId) ?? state) : state,
      hub,
      log,
      body: () => (body ??= readBody(request).then(asObject)),
      session: session ?? { staffId: "", tenantId, expiresAt: 0 },
      staff: session ? state.homeOf(session.staffId)?.staffById(session.staffId) : undefined,
    };
    const answer = await row.handle(context);
    if (answer.raw) {
      response.writeHead(answer.status, {
        ...corsHeaders(request),
        "Content-Type": answer.raw.type,
        "Content-Length": answer.raw.bytes.length,
      });
      response.end(answer.raw.bytes);
      return;
    }
    sendJson(request, response, answer.status, answer.body);
  }

  async function serve(request: IncomingMessage, response: ServerResponse): Promise<void> {
    const path = new URL(request.url ?? "/", "http://standin").pathname;
    if (!path.startsWith("/__standin/") && (await state.outage.intercept(request, response))) return;
    await route(request, response);
    // Every change is on disk before the next one, so a restart keeps what the cloud answered.
    if (stateFile && request.method !== "GET" && request.method !== "OPTIONS") saveState(state, stateFile);
  }

  const server: Server = createServer((request, response) => {
    serve(request, response).catch((e: unknown) => {
      const status = e instanceof HttpFailure ? e.status : 500;
      const message = e instanceof HttpFailure ? e.message : "Internal Server Error";
      if (!(e instanceof HttpFailure)) log("failure: " + String(e instanceof Error ? e.stack : e));
      if (!response.headersSent) sendJson(request, response, status, { error: message });
      else response.destroy();
    });
  });
  server.on("upgrade", (request, socket, head) => {
    const path = new URL(request.url ?? "/", "http://standin").pathname;
    if (state.outage.interceptUpgrade(socket)) return;
    if (path !== HUB_PATH) {
      socket.end("HTTP/1.1 404 Not Found\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
      return;
    }
    hub.upgrade(request, socket, head, bearerOf(request));
  });

  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(options.port ?? 5000, options.host ?? "127.0.0.1", () => {
      const { port } = server.address() as AddressInfo;
      const host = options.host ?? "127.0.0.1";
      resolve({
        url: "http://" + host + ":" + port,
        port,
        state,
        hub,
        close: () =>
          new Promise<void>((done) => {
            hub.close();
            state.outage.releaseHeld();
            if (stateFile) saveState(state, stateFile);
            server.closeAllConnections();
            server.close(() => done());
          }),
      });
    });
  });
}
