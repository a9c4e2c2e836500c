// Station care: the health check, usage events, error reports, support
// requests and the support assistant, and the test rows that queue fleet
// commands and read what arrived. Tests can make the health check slow
// through the control path, to see the round trip the station reports.
import { HttpFailure } from "../http.js";
import type { Json, StandinState } from "../state.js";
import { API, created, noContent, ok, type Route } from "./route.js";

const healthDelayOf = new WeakMap<StandinState, number>();

export const ASSISTANT_REPLY =
  "Thanks for your message. Check that the station is online and signed in; if the problem stays, send a support request and we will reply by email.";

export const careRoutes: Route[] = [
  {
    method: "GET",
    access: "public",
    path: API + "/health",
    handle: async ({ state }) => {
      const delayMs = healthDelayOf.get(state) ?? 0;
      if (delayMs > 0) await new Promise((resolve) => setTimeout(resolve, delayMs));
      return ok({ status: "ok" });
    },
  },
  // {delayMs}: the health check answers that many milliseconds late (0 or absent: at once).
  {
    method: "POST",
    access: "control",
    path: "/__standin/health-delay",
    handle: async ({ state, body }) => {
      const { delayMs } = await body();
      healthDelayOf.set(state, typeof delayMs === "number" && delayMs > 0 ? Math.min(delayMs, 60000) : 0);
      return noContent();
    },
  },
  {
    method: "POST",
    access: "session",
    path: API + "/telemetry/event",
    handle: async ({ state, body }) => {
      state.care.events.push(await body());
      return noContent();
    },
  },
  {
    method: "POST",
    access: "session",
    path: API + "/errors",
    handle: async ({ state, body }) => {
      state.care.errors.push(await body());
      return created({ received: true });
    },
  },
  {
    method: "POST",
    access: "public",
    path: API + "/orchestrator/contact",
    handle: async ({ state, body }) => {
      const request = await body();
      for (const field of ["email", "message"]) {
        if (typeof request[field] !== "string" || request[field] === "") throw new HttpFailure(400, field + " is required");
      }
      if (!String(request.email).includes("@")) throw new HttpFailure(400, "email is not valid");
      state.care.contacts.push(request);
      return ok({ received: true });
    },
  },
  {
    method: "GET",
    access: "session",
    path: API + "/ai-support/status",
    handle: () => ok({ enabled: true }),
  },
  {
    method: "POST",
    access: "session",
    path: API + "/ai-support/chat",
    handle: async ({ body }) => {
      const request = await body();
      if (typeof request.message !== "string" || request.message.trim() === "") throw new HttpFailure(400, "message is required");
      return ok({ reply: ASSISTANT_REPLY, conversationId: request.conversationId ?? "conv-1" });
    },
  },
  // Test rows: queue commands for the next heartbeat ({commands: [{id, commandType, expiresAt?}]}) and read what arrived.
  {
    method: "POST",
    access: "control",
    path: "/__standin/fleet-commands",
    handle: async ({ state, body }) => {
      const request = await body();
      if (!Array.isArray(request.commands)) throw new HttpFailure(400, "commands is required");
      for (const command of request.commands) state.fleet.queued.push(command as never);
      return noContent();
    },
  },
  {
    method: "GET",
    access: "control",
    path: "/__standin/care",
    handle: ({ state }) => ok({ ...state.care, fleetResults: state.fleet.results } as unknown as Json),
  },
];
