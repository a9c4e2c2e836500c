// Test-only paths under "/__standin/": steer the stand-in and read what it saw.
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
      }),
  },
];
