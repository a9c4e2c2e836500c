// The tenant session and the device fleet's calls.
import { API, ok, type Route } from "./route.js";

export const tenantRoutes: Route[] = [
  {
    method: "GET",
    access: "session",
    path: API + "/tenants/session",
    handle: ({ state, staff, session }) => {
      state.tenantSessionRequests++;
      const tenant = state.tenantById(session.tenantId);
      const tenantId = tenant.id;
      return ok({
        currentTenant: tenant,
        tenantId,
        availableTenants: [tenant],
        tenantNames: { [tenantId]: tenant.name },
        isMainBranchManager: staff?.role === "Manager",
        isHeadquarters: false,
        headquartersTenantId: null,
      });
    },
  },
  // Registration, heartbeats (with the commands a test queued) and results.
  {
    method: "POST",
    access: "session",
    path: API + "/device/fleet/register",
    handle: async ({ state, body }) => {
      const request = await body();
      state.fleet.registrations.push(request);
      return ok({ registered: true, deviceId: request.deviceId ?? null });
    },
  },
  {
    method: "POST",
    access: "session",
    path: API + "/device/fleet/heartbeat",
    handle: async ({ state, body }) => {
      state.fleet.heartbeats.push(await body());
      return ok({ commands: state.fleet.queued.splice(0) });
    },
  },
  {
    method: "POST",
    access: "session",
    path: /^\/api\/device\/fleet\/(command-result|diagnostics)$/,
    handle: async ({ state, body, params }) => {
      state.fleet.results.push({ call: params[0], ...(await body()) });
      return ok({ received: true });
    },
  },
];
