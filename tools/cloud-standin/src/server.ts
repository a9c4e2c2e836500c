// The stand-in's HTTP server: the cloud calls the station relies on, under
// "/api", the hub, and the host outbox's delivery paths.
import { createServer, type IncomingMessage, type Server, type ServerResponse } from "node:http";
import type { AddressInfo } from "node:net";
import { HUB_PATH, OrdersHub } from "./hub.js";
import { applyStatus, buildOrder, listOrders } from "./orders.js";
import { ENCRYPTED, isSecretKey, StandinState, type Fixture, type Json, type JsonObject, type Session } from "./state.js";

export interface StandinOptions {
  host?: string;
  /** 0 picks a free port. */
  port?: number;
  fixture: Fixture;
  tokenTtlMs?: number;
  /** Turns on the "/__standin/" paths that tests use to steer the stand-in. */
  control?: boolean;
  log?: (line: string) => void;
}

export interface Standin {
  url: string;
  port: number;
  state: StandinState;
  hub: OrdersHub;
  close(): Promise<void>;
}

class HttpFailure extends Error {
  constructor(
    readonly status: number,
    message: string,
  ) {
    super(message);
  }
}

const MAX_BODY = 1024 * 1024;

function readBody(request: IncomingMessage): Promise<Json | undefined> {
  return new Promise((resolve, reject) => {
    const chunks: Buffer[] = [];
    let size = 0;
    request.on("data", (chunk: Buffer) => {
      size += chunk.length;
      if (size > MAX_BODY) {
        reject(new HttpFailure(413, "Request body too large"));
        request.destroy();
        return;
      }
      chunks.push(chunk);
    });
    request.on("end", () => {
      const text = Buffer.concat(chunks).toString("utf8");
      if (text.trim() === "") return resolve(undefined);
      try {
        resolve(JSON.parse(text) as Json);
      } catch {
        reject(new HttpFailure(400, "Request body is not valid JSON"));
      }
    });
    request.on("error", reject);
  });
}

function asObject(body: Json | undefined): JsonObject {
  return body && typeof body === "object" && !Array.isArray(body) ? body : {};
}

function bearerOf(request: IncomingMessage): string | null {
  const header = request.headers.authorization ?? "";
  return header.startsWith("Bearer ") ? header.slice(7) : null;
}

function corsHeaders(request: IncomingMessage): Record<string, string> {
  const origin = request.headers.origin;
  return {
    "Access-Control-Allow-Origin": origin ?? "*",
    ...(origin ? { "Access-Control-Allow-Credentials": "true", Vary: "Origin" } : {}),
    "Access-Control-Allow-Methods": "GET, POST, PUT, PATCH, DELETE, OPTIONS",
    "Access-Control-Allow-Headers":
      "Content-Type, Authorization, X-Cvl-Client, X-Tenant-Id, Idempotency-Key, X-Requested-With, X-SignalR-User-Agent",
    "Access-Control-Max-Age": "600",
  };
}

function sendJson(request: IncomingMessage, response: ServerResponse, status: number, body?: Json): void {
  const text = body === undefined ? "" : JSON.stringify(body);
  response.writeHead(status, {
    ...corsHeaders(request),
    ...(text !== "" ? { "Content-Type": "application/json; charset=utf-8" } : {}),
    "Content-Length": Buffer.byteLength(text),
  });
  response.end(text);
}

/** The settings as they leave the stand-in: every secret as "[ENCRYPTED]". */
function maskSecrets(value: Json): Json {
  if (Array.isArray(value)) return value.map(maskSecrets);
  if (value && typeof value === "object") {
    const result: JsonObject = {};
    for (const [key, inner] of Object.entries(value)) {
      result[key] = isSecretKey(key) && typeof inner === "string" && inner !== "" ? ENCRYPTED : maskSecrets(inner);
    }
    return result;
  }
  return value;
}

/** A partial settings record over the stored one; "[ENCRYPTED]" keeps the stored secret. */
function mergeSettings(stored: JsonObject, update: JsonObject): JsonObject {
  const result: JsonObject = { ...stored };
  for (const [key, value] of Object.entries(update)) {
    if (value === ENCRYPTED) continue;
    const current = stored[key];
    if (value && typeof value === "object" && !Array.isArray(value) && current && typeof current === "object" && !Array.isArray(current)) {
      result[key] = mergeSettings(current, value);
    } else {
      result[key] = value;
    }
  }
  return result;
}

function publicStaff(staff: { id: string; name: string; email: string; role: string; permissions: JsonObject }): JsonObject {
  return { id: staff.id, uid: staff.id, name: staff.name, email: staff.email, role: staff.role, permissions: staff.permissions };
}

export function startStandin(options: StandinOptions): Promise<Standin> {
  const state = new StandinState(options.fixture, options.tokenTtlMs ?? 3600_000);
  const hub = new OrdersHub(state);
  const log = options.log ?? (() => {});
  const tenantId = state.tenant.id;

  function requireSession(request: IncomingMessage, url: URL): Session {
    const session = state.sessionOf(bearerOf(request));
    if (session === "expired") throw new HttpFailure(401, "Token expired");
    if (session === "unknown") throw new HttpFailure(401, "Unauthorized");
    const asked = request.headers["x-tenant-id"] ?? url.searchParams.get("tenantId");
    if (asked !== undefined && asked !== null && asked !== "" && asked !== session.tenantId) {
      throw new HttpFailure(403, "No access to this tenant");
    }
    return session;
  }

  async function route(request: IncomingMessage, response: ServerResponse): Promise<void> {
    const url = new URL(request.url ?? "/", "http://standin");
    const method = request.method ?? "GET";
    const path = url.pathname.replace(/\/+$/, "") || "/";
    const reply = (status: number, body?: Json) => sendJson(request, response, status, body);

    if (method === "OPTIONS") {
      response.writeHead(204, corsHeaders(request));
      response.end();
      return;
    }

    if (options.control && path.startsWith("/__standin/")) {
      if (method === "POST" && path === "/__standin/expire-access-tokens") {
        state.expireAccessTokens();
        return reply(204);
      }
      if (method === "GET" && path === "/__standin/host-outbox") return reply(200, state.hostOutbox as unknown as Json);
      if (method === "POST" && path === "/__standin/revoke-sessions") {
        state.revokeSessions();
        return reply(204);
      }
      if (method === "GET" && path === "/__standin/calls") {
        return reply(200, {
          tenantSessions: state.tenantSessionRequests,
          fleetRegistrations: state.fleet.registrations.length,
          fleetHeartbeats: state.fleet.heartbeats.length,
          lastHeartbeat: state.fleet.heartbeats[state.fleet.heartbeats.length - 1] ?? null,
        });
      }
      throw new HttpFailure(404, "Not found");
    }

    if (method === "POST" && path === HUB_PATH + "/negotiate") {
      const session = requireSession(request, url);
      return reply(200, hub.negotiate(session.tenantId));
    }

    // The host's outbox: base + "/api/" + tenant + "/restaurants/" + restaurant + "/orders" or "/reservations".
    const outbox = /^\/api\/([^/]+)\/restaurants\/([^/]+)\/(orders|reservations)$/.exec(path);
    if (outbox && method === "POST") {
      const body = await readBody(request);
      state.hostOutbox.push({ type: outbox[3], tenant: outbox[1], restaurant: outbox[2], body: body ?? null });
      log("host outbox: " + outbox[3] + " for " + outbox[1]);
      return reply(201, { stored: true });
    }

    if (!path.startsWith("/api/")) throw new HttpFailure(404, "Not found");
    const api = path.slice(4);

    // Sign-in and tokens: no bearer token, no tenant header.
    if (method === "POST" && (api === "/auth/staff-login" || api === "/auth/admin-login")) {
      const body = asObject(await readBody(request));
      const email = String(body.email ?? "").trim().toLowerCase();
      const staff = state.staff.find((s) => s.email.toLowerCase() === email && s.password === body.password);
      if (!staff || (api === "/auth/admin-login" && staff.role !== "Manager")) {
        throw new HttpFailure(401, "Invalid email or password");
      }
      const tokens = state.issueTokens(staff);
      log("signed in " + staff.email);
      return reply(200, { ...tokens, tenantId, staff: publicStaff(staff) });
    }
    if (method === "POST" && api === "/auth/refresh") {
      const body = asObject(await readBody(request));
      const token = state.renewAccessToken(String(body.refreshToken ?? ""));
      if (!token) throw new HttpFailure(401, "Invalid refresh token");
      return reply(200, { token });
    }
    if (method === "POST" && api === "/auth/forgot-password") {
      const body = asObject(await readBody(request));
      const staff = state.staff.find((s) => s.email.toLowerCase() === String(body.email ?? "").trim().toLowerCase());
      if (staff) {
        const code = String(100000 + Math.floor(Math.random() * 900000));
        state.resetCodes.set(code, staff.id);
        log("password reset code for " + staff.email + ": " + code);
      }
      return reply(200, { sent: true });
    }
    if (method === "POST" && api === "/auth/reset-password") {
      const body = asObject(await readBody(request));
      const staffId = state.resetCodes.get(String(body.token ?? ""));
      const password = String(body.newPassword ?? "");
      const staff = staffId ? state.staffById(staffId) : undefined;
      if (!staff) throw new HttpFailure(400, "Invalid or expired reset code");
      if (password.length < 8) throw new HttpFailure(400, "Password must be at least 8 characters");
      staff.password = password;
      state.resetCodes.delete(String(body.token));
      return reply(200, { reset: true });
    }

    // The latest version needs no sign-in.
    const version = /^\/versions\/latest\/([^/]+)$/.exec(api);
    if (method === "GET" && version) {
      const record = state.versions[decodeURIComponent(version[1])];
      if (!record) throw new HttpFailure(404, "No version found");
      return reply(200, record);
    }

    const session = requireSession(request, url);
    const staff = state.staffById(session.staffId);

    if (method === "GET" && api === "/tenants/session") {
      state.tenantSessionRequests++;
      return reply(200, {
        currentTenant: state.tenant,
        tenantId,
        availableTenants: [state.tenant],
        tenantNames: { [tenantId]: state.tenant.name },
        isMainBranchManager: staff?.role === "Manager",
        isHeadquarters: false,
        headquartersTenantId: null,
      });
    }

    // The device fleet: registration, heartbeats (no remote commands queued here) and results.
    if (method === "POST" && api.startsWith("/device/fleet/")) {
      const body = asObject(await readBody(request));
      const call = api.slice("/device/fleet/".length);
      if (call === "register") {
        state.fleet.registrations.push(body);
        return reply(200, { registered: true, deviceId: body.deviceId ?? null });
      }
      if (call === "heartbeat") {
        state.fleet.heartbeats.push(body);
        return reply(200, { commands: [] });
      }
      if (call === "command-result" || call === "diagnostics") {
        state.fleet.results.push({ call, ...body });
        return reply(200, { received: true });
      }
    }

    if (api === "/orders") {
      if (method === "GET") {
        const { page, nextCursor } = listOrders(state.orders, url.searchParams);
        return reply(200, url.searchParams.get("paged") === "1" ? { items: page, nextCursor } : page);
      }
      if (method === "POST") {
        const body = asObject(await readBody(request));
        const header = request.headers["idempotency-key"];
        const key = typeof header === "string" && header !== "" ? header : null;
        const existing = key ? state.ordersByKey.get(key) : undefined;
        if (existing) return reply(200, existing);
        const order = buildOrder(state, body, key, staff?.name ?? "");
        state.orders.push(order);
        if (key) state.ordersByKey.set(key, order);
        hub.publish(tenantId, "OrderCreated", order);
        log("order " + String(order.orderNumber) + " created");
        return reply(201, order);
      }
    }
    const orderPath = /^\/orders\/([^/]+)(\/status)?$/.exec(api);
    if (orderPath) {
      const order = state.orders.find((o) => o.id === decodeURIComponent(orderPath[1]));
      if (!order) throw new HttpFailure(404, "Order not found");
      if (method === "GET" && !orderPath[2]) return reply(200, order);
      if (method === "PATCH" && orderPath[2]) {
        const body = asObject(await readBody(request));
        if (typeof body.status !== "string" || body.status === "") throw new HttpFailure(400, "status is required");
        applyStatus(order, body);
        hub.publish(tenantId, "OrderStatusChanged", { orderId: order.id, status: order.status, order });
        return reply(200, order);
      }
    }

    if (method === "GET" && api === "/menu/version") return reply(200, { menuVersion: state.menuVersion });
    if (method === "GET" && api === "/menu/products") return reply(200, state.products);
    if (method === "GET" && api === "/menu/categories") return reply(200, state.categories);

    if (api === "/settings") {
      if (method === "GET") return reply(200, maskSecrets(state.settings));
      if (method === "PUT") {
        state.settings = mergeSettings(state.settings, asObject(await readBody(request)));
        return reply(200, maskSecrets(state.settings));
      }
    }

    if (method === "GET" && api === "/tables") return reply(200, state.tables);
    if (api === "/reservations") {
      if (method === "GET") {
        const limit = Number(url.searchParams.get("limit") ?? "200");
        return reply(200, state.reservations.slice(0, Number.isFinite(limit) && limit > 0 ? limit : 200));
      }
      if (method === "POST") {
        const body = asObject(await readBody(request));
        const reservation: JsonObject = { ...body, id: state.newId(), createdAt: new Date().toISOString() };
        state.reservations.push(reservation);
        hub.publish(tenantId, "ReservationCreated", reservation);
        return reply(201, reservation);
      }
    }

    throw new HttpFailure(404, "Not found");
  }

  const server: Server = createServer((request, response) => {
    route(request, response).catch((e: unknown) => {
      const status = e instanceof HttpFailure ? e.status : 500;
      const message = e instanceof HttpFailure ? e.message : "Internal Server Error";
      if (!(e instanceof HttpFailure)) log("failure: " + String(e instanceof Error ? e.stack : e));
      if (!response.headersSent) sendJson(request, response, status, { error: message });
      else response.destroy();
    });
  });
  server.on("upgrade", (request, socket, head) => {
    const path = new URL(request.url ?? "/", "http://standin").pathname;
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
            server.closeAllConnections();
            server.close(() => done());
          }),
      });
    });
  });
}
