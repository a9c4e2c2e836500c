// The head office's cloud calls: every branch is asked with its own tenant
// id in the path and in the tenant header, never the current tenant's.
import { tenantQuery } from "../../clients/cloud/apiBase";
import { backendRequest } from "../../clients/cloud/backendRequest";
import { localDateOf } from "../../lib/dates/dateRange";
import { listOrdersForRange } from "../../services/orders/listOrdersForRange";
import type { AppOrder } from "../../services/orders/mapCloudOrder";
import { ordersService } from "../../services/orders/ordersService";
import { settingsApi } from "../../services/settings/settingsApi";
import { branchFigures, type BranchFigures, type BranchRef } from "./headOfficeRules";
import { londonDays, type LondonDays } from "./londonDay";

function summary(tenantId: string, from: Date, to: Date, signal?: AbortSignal): Promise<unknown> {
  const path =
    "/analytics/summary" +
    tenantQuery(tenantId) +
    "&from=" +
    encodeURIComponent(from.toISOString()) +
    "&to=" +
    encodeURIComponent(to.toISOString());
  return backendRequest<unknown>(path, { tenantId, signal });
}

function shifts(tenantId: string, date: string, signal?: AbortSignal): Promise<unknown> {
  return backendRequest<unknown>(
    "/staff/shifts" + tenantQuery(tenantId) + "&date=" + encodeURIComponent(date),
    {
      tenantId,
      signal,
    },
  );
}

/** Every order of the London day, paged back as far as it reaches; the station's local dates bound the listing. */
async function todaysOrders(tenantId: string, days: LondonDays, signal?: AbortSignal): Promise<AppOrder[]> {
  const { items } = await listOrdersForRange(tenantId, {
    from: localDateOf(days.startOfToday),
    to: localDateOf(days.startOfTomorrow.getTime() - 1),
    signal,
  });
  return items;
}

function settled<T>(promise: Promise<T>): Promise<T | undefined> {
  return promise.catch(() => undefined);
}

/** One branch's figures; a failed orders read marks the branch, other failures count as nothing. */
export async function loadBranch(branch: BranchRef, now: Date, signal?: AbortSignal): Promise<BranchFigures> {
  const days = londonDays(now);
  const id = branch.tenantId;
  const [orders, week, today, settings, shiftList] = await Promise.all([
    todaysOrders(id, days, signal).catch(() => null),
    settled(summary(id, days.startOfWeek, days.startOfTomorrow, signal)),
    settled(summary(id, days.startOfToday, days.startOfTomorrow, signal)),
    settled(settingsApi.getSettings(id, signal)),
    settled(shifts(id, days.today, signal)),
  ]);
  return branchFigures(branch, { orders, week, today, settings, shifts: shiftList }, days, now);
}

export function loadBranches(
  branches: readonly BranchRef[],
  now: Date,
  signal?: AbortSignal,
): Promise<BranchFigures[]> {
  return Promise.all(branches.map((b) => loadBranch(b, now, signal)));
}

export interface OrderLine {
  quantity: number;
  productName: string;
  lineTotal: number;
}

/** One order's lines, asked of the branch it belongs to. */
export async function orderLines(
  branchId: string,
  orderId: string,
  signal?: AbortSignal,
): Promise<OrderLine[]> {
  const order = await ordersService.getOrder(branchId, orderId, signal);
  return (order?.items ?? []).map((item) => ({
    quantity: Number(item.quantity) || 0,
    productName: String(item.product_name ?? item.name ?? ""),
    lineTotal: Number(item.line_total) || 0,
  }));
}
