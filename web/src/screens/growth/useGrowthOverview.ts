// The overview of the chosen preset; only the newest request's answer is
// shown, so a slow answer to an older preset never replaces a newer one.
import { useCallback, useEffect, useRef, useState } from "react";
import { loadGrowthOverview } from "./data/loadGrowthOverview";
import type { GrowthOverview } from "./data/growthRecords";

export interface GrowthOverviewState {
  overview: GrowthOverview | null;
  loading: boolean;
  error: string | null;
  refresh: () => void;
}

interface Loaded {
  /** The request this answer is for; a different key means a newer load is running. */
  key: string;
  overview: GrowthOverview | null;
  error: string | null;
}

export function useGrowthOverview(tenantId: string, preset: string, settings: unknown): GrowthOverviewState {
  const [loaded, setLoaded] = useState<Loaded>({ key: "", overview: null, error: null });
  const [round, setRound] = useState(0);
  const latest = useRef("");
  const record = (settings ?? {}) as Record<string, unknown>;
  const key = JSON.stringify([
    tenantId,
    preset,
    record.growthStatsExclude ?? null,
    record.timezone ?? "",
    round,
  ]);
  const settingsRef = useRef(settings);
  useEffect(() => {
    settingsRef.current = settings;
  });

  useEffect(() => {
    if (tenantId === "") return;
    latest.current = key;
    loadGrowthOverview(tenantId, preset, settingsRef.current).then(
      (overview) => {
        if (latest.current === key) setLoaded({ key, overview, error: null });
      },
      (error: unknown) => {
        if (latest.current === key)
          setLoaded({ key, overview: null, error: error instanceof Error ? error.message : String(error) });
      },
    );
  }, [tenantId, preset, key]);

  const refresh = useCallback(() => setRound((r) => r + 1), []);
  const loading = loaded.key !== key;
  return { overview: loaded.overview, loading, error: loading ? null : loaded.error, refresh };
}
