// The overview of a preset, leaving out the restaurant's excluded days.
import { loadAroundExclusion } from "../../../lib/dates/aroundExclusion";
import { growthExclusionRange } from "../../../lib/dates/dateRange";
import { growthApi } from "./growthApi";
import { growthPresetRange, restaurantTimeZone } from "./growthPeriod";
import { emptyOverview, mergeOverviews, type GrowthOverview } from "./growthRecords";

export function loadGrowthOverview(
  tenantId: string,
  preset: string,
  settings: unknown,
  options: { signal?: AbortSignal; now?: Date } = {},
): Promise<GrowthOverview> {
  const period = growthPresetRange(preset, settings, options.now);
  const request = { signal: options.signal };
  return loadAroundExclusion(period, growthExclusionRange(settings), {
    empty: () => emptyOverview({ preset, ...period, timeZone: restaurantTimeZone(settings) }),
    whole: () => growthApi.getOverview(tenantId, preset, undefined, request),
    part: (part) => growthApi.getOverview(tenantId, "custom", part, request),
    merge: mergeOverviews,
  });
}
