// Loading a figure for a period that leaves out the restaurant's excluded
// days: the growth overview and the sales analytics both ask the cloud once
// per part outside the excluded range and merge the answers.
import { rangeMinusExclusion, type DateRange } from "./dateRange";

export interface AroundExclusionLoaders<T> {
  /** The answer for a period with nothing to leave out: the excluded range covers all of it. */
  empty: () => T;
  /** The one request for the period as a whole, when nothing of it is excluded. */
  whole: () => Promise<T>;
  /** One request for a part outside the excluded range. */
  part: (part: DateRange) => Promise<T>;
  /** The parts' answers, in date order, as one answer. */
  merge: (answers: T[]) => T;
}

/** The period's answer without the excluded days: no request, one whole request, or one per part merged. */
export async function loadAroundExclusion<T>(
  period: DateRange,
  exclusion: DateRange | null,
  loaders: AroundExclusionLoaders<T>,
): Promise<T> {
  const parts = rangeMinusExclusion(period.from, period.to, exclusion);
  if (parts.length === 0) return loaders.empty();
  if (parts.length === 1 && parts[0].from === period.from && parts[0].to === period.to)
    return loaders.whole();
  const answers = await Promise.all(parts.map((part) => loaders.part(part)));
  return loaders.merge(answers);
}
