// Test-only paths under "/__standin/": steer the stand-in and read what it saw.
import { HttpFailure } from "../http.js";
import { OUTAGE_MODES, type OutageMode } from "../outage.js";
import type { Json } from "../state.js";
import { noContent, ok, type Route } from "./route.js";

export const controlRoutes: Route[] = [
  {
    method: "POST",
    access: "control",
    path: "/__standin/expire-access-tokens",
    handle: ({ state }) => {
      state.expireAccessTokens();
      return noContent();
    },
  },
  {
    method: "GET",
    access: "control",
    path: "/__standin/host-outbox",
    handle: ({ state }) => ok(state.hostOutbox as unknown as Json),
  },
  {
    method: "POST",
    access: "control",
    path: "/__standin/revoke-sessions",
    handle: ({ state }) => {
      state.revokeSessions();
      return noContent();
    },
  },
  {
    method: "GET",
    access: "control",
    path: "/__standin/calls",
    handle: ({ state }) =>
      ok({
        tenantSessions: state.tenantSessionRequests,
        fleetRegistrations: state.fleet.registrations.length,
        fleetHeartbeats: state.fleet.heartbeats.length,
        lastHeartbeat: state.fleet.heartbeats[state.fleet.heartbeats.length - 1] ?? null,
        requests: state.requests.length,
      }),
  },
  // The request log: every request but these, oldest first; "path" keeps those of one path.
  {
    method: "GET",
    access: "control",
    path: "/__standin/requests",
    handle: ({ state, url }) => {
      const path = url.searchParams.get("path");
      const method = url.searchParams.get("method");
      return ok(
        state.requests.filter((r) => (!path || r.path === path) && (!method || r.method === method)) as unknown as Json,
      );
    },
  },
  {
    method: "DELETE",
    access: "control",
    path: "/__standin/requests",
    handle: ({ state }) => {
      state.requests = [];
      return noContent();
    },
  },
  // Makes a path answer an error until the faults are cleared: {path ("*" stands for one segment, as in
  // "/api/orders/*/status"), method (else any), status (else 503), times (else until cleared)}.
  {
    method: "POST",
    access: "control",
    path: "/__standin/faults",
    handle: async ({ state, body }) => {
      const request = await body();
      if (typeof request.path !== "string" || !request.path.startsWith("/")) throw new HttpFailure(400, "path is required");
      const method = typeof request.method === "string" ? request.method.toUpperCase() : "*";
      const status = typeof request.status === "number" && request.status >= 400 && request.status < 600 ? request.status : 503;
      state.faults.set(method + " " + request.path, status);
      // "times": the fault answers that many requests, then the path works again.
      if (typeof request.times === "number" && request.times >= 1) state.faultUses.set(method + " " + request.path, Math.floor(request.times));
      else state.faultUses.delete(method + " " + request.path);
      return noContent();
    },
  },
  {
    method: "DELETE",
    access: "control",
    path: "/__standin/faults",
    handle: ({ state }) => {
      state.faults.clear();
      state.faultUses.clear();
      return noContent();
    },
  },
  // The whole cloud fails: {mode: "refuse" (connections closed), "hang" (accepted, never answered),
  // "503" (every request), "slow" (answers after delayMs), or "none"}. These paths keep answering.
  {
    method: "POST",
    access: "control",
    path: "/__standin/outage",
    handle: async ({ state, hub, body, log }) => {
      const request = await body();
      const mode = String(request.mode ?? "") as OutageMode;
      if (!OUTAGE_MODES.includes(mode)) throw new HttpFailure(400, "mode must be one of " + OUTAGE_MODES.join(", "));
      const delayMs = Number(request.delayMs ?? 0);
      if (mode === "slow" && !(Number.isFinite(delayMs) && delayMs >= 0)) throw new HttpFailure(400, "delayMs must be a number of milliseconds");
      state.outage.set(mode, delayMs);
      if (mode === "refuse" || mode === "hang" || mode === "503") hub.dropClients();
      log("outage: " + mode + (mode === "slow" ? " " + state.outage.delayMs + " ms" : ""));
      return noContent();
    },
  },
  {
    method: "GET",
    access: "control",
    path: "/__standin/outage",
    handle: ({ state }) => ok({ mode: state.outage.mode, delayMs: state.outage.delayMs }),
  },
];
