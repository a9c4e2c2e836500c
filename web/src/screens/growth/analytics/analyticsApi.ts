// The sales analytics' cloud calls, for a [start, end) range of ISO times.
import { tenantQuery } from "../../../clients/cloud/apiBase";
import { backendRequest } from "../../../clients/cloud/backendRequest";
import { loadAroundExclusion } from "../../../lib/dates/aroundExclusion";
import type { DateRange } from "../../../lib/dates/dateRange";
import {
  dayRangeTimes,
  emptySummary,
  mergeSummaries,
  normaliseSummary,
  type SalesSummary,
  type TimeRange,
} from "./analyticsRules";

function rangeQuery(tenantId: string, range: TimeRange): string {
  return (
    tenantQuery(tenantId) +
    "&from=" +
    encodeURIComponent(range.start.toISOString()) +
    "&to=" +
    encodeURIComponent(range.end.toISOString())
  );
}

export const analyticsApi = {
  async getSummary(tenantId: string, range: TimeRange, signal?: AbortSignal): Promise<SalesSummary> {
    return normaliseSummary(
      await backendRequest<unknown>("/analytics/summary" + rangeQuery(tenantId, range), { tenantId, signal }),
    );
  },
  emailReport(tenantId: string, range: TimeRange): Promise<unknown> {
    return backendRequest("/analytics/email-report" + rangeQuery(tenantId, range), {
      method: "POST",
      tenantId,
    });
  },
};

/** The days' summary without the excluded days: one request, none, or one per part merged. */
export function loadSalesSummary(
  tenantId: string,
  days: DateRange,
  exclusion: DateRange | null,
  signal?: AbortSignal,
): Promise<SalesSummary> {
  const whole = dayRangeTimes(days);
  return loadAroundExclusion(days, exclusion, {
    empty: () => emptySummary(whole),
    whole: () => analyticsApi.getSummary(tenantId, whole, signal),
    part: (part) => analyticsApi.getSummary(tenantId, dayRangeTimes(part), signal),
    merge: mergeSummaries,
  });
}
