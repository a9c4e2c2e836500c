// The tenant session and the device fleet's calls.
import { API, ok, type Route } from "./route.js";

export const tenantRoutes: Route[] = [
  {
    method: "GET",
    access: "session",
    path: API + "/tenants/session",
    handle: ({ state, staff, session }) => {
      state.root.tenantSessionRequests++;
      // The asked tenant is current; a head office's account may ask for the office or any branch.
      const tenants = state.root.tenantsOf(session).map((id) => state.root.tenants.get(id)?.tenant ?? { id, name: id });
      const office = staff ? state.root.headOfficeOf(staff) : null;
      return ok({
        currentTenant: state.tenant,
        tenantId: state.tenant.id,
        availableTenants: tenants,
        tenantNames: Object.fromEntries(tenants.map((t) => [t.id, t.name])),
        isMainBranchManager: staff?.role === "Manager",
        isHeadquarters: office !== null,
        headquartersTenantId: office,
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
