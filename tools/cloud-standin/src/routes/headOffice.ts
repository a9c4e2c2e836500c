// A head office's calls: sales summaries computed from a tenant's orders,
// and which branch managers may open the head office.
import { HttpFailure } from "../http.js";
import type { Json, JsonObject, StandinState } from "../state.js";
import { API, ok, type Route, type RouteContext } from "./route.js";

function round2(value: number): number {
  return Math.round((value + Number.EPSILON) * 100) / 100;
}

function time(url: URL, name: string): number | null {
  const value = url.searchParams.get(name);
  if (value === null || value === "") return null;
  const at = Date.parse(value);
  if (!Number.isFinite(at)) throw new HttpFailure(400, name + " must be an ISO time");
  return at;
}

/** Orders created in [from, to), cancelled ones left out. */
export function summarise(state: StandinState, from: number | null, to: number | null): JsonObject {
  const orders = state.orders.filter((o) => {
    const at = Date.parse(String(o.createdAt));
    return (from === null || at >= from) && (to === null || at < to) && String(o.status).toLowerCase() !== "cancelled";
  });
  const products = new Map<string, { name: string; quantity: number; revenue: number }>();
  const staff = new Map<string, { staffId: string; name: string; role: string; orders: number; revenue: number }>();
  let revenue = 0;
  for (const order of orders) {
    const total = typeof order.total === "number" ? order.total : 0;
    revenue += total;
    for (const raw of Array.isArray(order.items) ? order.items : []) {
      const line = raw as JsonObject;
      const name = String(line.productName ?? "Item");
      const entry = products.get(name) ?? { name, quantity: 0, revenue: 0 };
      entry.quantity += typeof line.quantity === "number" ? line.quantity : 0;
      entry.revenue = round2(entry.revenue + (typeof line.lineTotal === "number" ? line.lineTotal : 0));
      products.set(name, entry);
    }
    const member = typeof order.staffMember === "string" && order.staffMember !== "" ? order.staffMember : null;
    if (member) {
      const known = state.staff.find((s) => s.name === member);
      const entry = staff.get(member) ?? { staffId: known?.id ?? "", name: member, role: known?.role ?? "", orders: 0, revenue: 0 };
      entry.orders += 1;
      entry.revenue = round2(entry.revenue + total);
      staff.set(member, entry);
    }
  }
  const cancelled = state.orders.filter((o) => {
    const at = Date.parse(String(o.createdAt));
    return (from === null || at >= from) && (to === null || at < to) && String(o.status).toLowerCase() === "cancelled";
  }).length;
  const byKey = (key: (o: JsonObject) => string) => {
    const rows = new Map<string, { key: string; orders: number; revenue: number }>();
    for (const o of orders) {
      const row = rows.get(key(o)) ?? { key: key(o), orders: 0, revenue: 0 };
      row.orders += 1;
      row.revenue = round2(row.revenue + (typeof o.total === "number" ? o.total : 0));
      rows.set(row.key, row);
    }
    return [...rows.values()].sort((a, b) => b.orders - a.orders);
  };
  const hours = byKey((o) => String(new Date(String(o.createdAt)).getHours())).map((h) => ({ hour: Number(h.key), orders: h.orders }));
  const days = byKey((o) => String(o.createdAt).slice(0, 10))
    .map((d) => ({ date: d.key, orders: d.orders, revenue: d.revenue }))
    .sort((a, b) => a.date.localeCompare(b.date));
  // A stand-in's efficiency: each member's sales against the best seller's.
  const best = Math.max(0, ...[...staff.values()].map((s) => s.revenue));
  const performance = [...staff.values()]
    .sort((a, b) => b.revenue - a.revenue)
    .map((s) => ({ ...s, averageOrderValue: s.orders ? round2(s.revenue / s.orders) : 0, efficiencyScore: best > 0 ? Math.round((s.revenue / best) * 100) : 0 }));
  return {
    totalRevenue: round2(revenue),
    orderCount: orders.length,
    // The analytics panel's fields beside the head office's.
    totalOrders: orders.length,
    completedOrders: orders.length,
    cancelledOrders: cancelled,
    averageOrderValue: orders.length ? round2(revenue / orders.length) : 0,
    bySource: byKey((o) => String(o.source ?? "pos")),
    byOrderType: byKey((o) => String(o.orderType ?? "")),
    byPayment: byKey((o) => String(o.paymentMethod ?? "cash")),
    peakHours: hours,
    topProducts: [...products.values()].sort((a, b) => b.quantity - a.quantity || b.revenue - a.revenue).slice(0, 10),
    dailySales: days,
    staffPerformance: performance,
    staffStats: {
      totalOrders: performance.reduce((n, s) => n + s.orders, 0),
      totalSales: round2(performance.reduce((n, s) => n + s.revenue, 0)),
      staffCount: performance.length,
      averageEfficiency: performance.length ? Math.round(performance.reduce((n, s) => n + s.efficiencyScore, 0) / performance.length) : 0,
    },
  } as unknown as JsonObject;
}

/** The head office of the path, when the session may open it. */
function headOfficeOf({ state, params, session }: RouteContext): { id: string; branchIds: string[] } {
  const id = params[0];
  const office = state.root.headOffices.get(id);
  if (!office) throw new HttpFailure(404, "Head office not found");
  if (!state.root.tenantsOf(session).includes(id)) throw new HttpFailure(403, "No access to this tenant");
  return { id, branchIds: office.branchIds };
}

function accessRows(root: StandinState, branchIds: string[]): JsonObject[] {
  return branchIds.flatMap((branchId) => {
    const branch = root.tenants.get(branchId);
    if (!branch) return [];
    return branch.staff
      .filter((s) => s.role === "Manager")
      .map((s) => ({ staffId: s.id, name: s.name, homeName: branch.tenant.name, canAccessHeadquarters: s.canAccessHeadquarters === true }));
  });
}

export const headOfficeRoutes: Route[] = [
  {
    method: "GET",
    access: "session",
    path: API + "/analytics/summary",
    handle: ({ state, url }) => ok(summarise(state, time(url, "from"), time(url, "to"))),
  },
  {
    method: "GET",
    access: "session",
    path: /^\/api\/tenants\/([^/]+)\/branch-access$/,
    handle: (context) => ok(accessRows(context.state.root, headOfficeOf(context).branchIds) as Json),
  },
  {
    method: "PUT",
    access: "session",
    path: /^\/api\/tenants\/([^/]+)\/branch-access$/,
    handle: async (context) => {
      const office = headOfficeOf(context);
      // Only the head office's own account hands out access, not a manager it let in.
      if (context.session.tenantId !== office.id) throw new HttpFailure(403, "Only the head office can change branch access");
      const request = await context.body();
      if (typeof request.canAccessHeadquarters !== "boolean") throw new HttpFailure(400, "canAccessHeadquarters must be true or false");
      const staffId = String(request.staffId ?? "");
      const row = accessRows(context.state.root, office.branchIds).find((r) => r.staffId === staffId);
      if (!row) throw new HttpFailure(404, "Branch manager not found");
      for (const id of office.branchIds) {
        const manager = context.state.root.tenants.get(id)?.staffById(staffId);
        if (manager) manager.canAccessHeadquarters = request.canAccessHeadquarters;
      }
      return ok({ ...row, canAccessHeadquarters: request.canAccessHeadquarters });
    },
  },
];
