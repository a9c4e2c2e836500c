import { useCallback, useEffect, useRef, useSyncExternalStore } from "react";
import { refetch, snapshotOf, watch, type Fetcher } from "./pollingCache";

export interface PolledQueryOptions {
  intervalMs: number;
  enabled?: boolean;
  refreshEvents?: readonly string[];
}

export interface PolledQuery<T> {
  data: T | undefined;
  loading: boolean;
  error: string | null;
  refresh: () => void;
}

/** The subscription of one key in the shared cache; an empty key or `enabled` false subscribes to nothing. */
function useWatch<T>(key: string, fetcher: Fetcher<T>, options: PolledQueryOptions) {
  const enabled = (options.enabled ?? true) && key !== "";
  const fetcherRef = useRef(fetcher);
  useEffect(() => {
    fetcherRef.current = fetcher;
  });
  const events = (options.refreshEvents ?? []).join("\n");
  const subscribe = useCallback(
    (onChange: () => void) => {
      if (!enabled) return () => {};
      return watch<T>(
        key,
        (signal) => fetcherRef.current(signal),
        {
          intervalMs: options.intervalMs,
          refreshEvents: events === "" ? [] : events.split("\n"),
        },
        onChange,
      );
    },
    [key, enabled, options.intervalMs, events],
  );
  return { enabled, subscribe };
}

/** A key polled through the shared cache; an empty key or `enabled` false turns it off. */
export function usePolledQuery<T>(
  key: string,
  fetcher: Fetcher<T>,
  options: PolledQueryOptions,
): PolledQuery<T> {
  const { enabled, subscribe } = useWatch(key, fetcher, options);
  const getSnapshot = useCallback(() => (enabled ? snapshotOf<T>(key) : undefined), [key, enabled]);
  const snapshot = useSyncExternalStore(subscribe, getSnapshot, getSnapshot);
  const refresh = useCallback(() => {
    if (enabled) refetch(key);
  }, [key, enabled]);

  return {
    data: snapshot?.data,
    loading: enabled && (snapshot === undefined || (snapshot.data === undefined && snapshot.loading)),
    error: snapshot?.error ?? null,
    refresh,
  };
}

/**
 * Keeps a key polled for the components that read it, without rendering on
 * its answers: a screen that holds a list only for a dialog keeps it fresh
 * while the dialog, reading it through `usePolledQuery`, renders on them.
 */
export function useKeepPolled<T>(key: string, fetcher: Fetcher<T>, options: PolledQueryOptions): void {
  const { subscribe } = useWatch(key, fetcher, options);
  useEffect(() => subscribe(() => {}), [subscribe]);
}
