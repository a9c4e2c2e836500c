// One shared store of polled resources, keyed by text: every screen that
// watches a key shares one poll at the smallest interval asked for, polls
// pause while the page is hidden, and data younger than 8 s is reused.
import { REQUEST_CANCELLED } from "./backendRequest";

export type Fetcher<T> = (signal: AbortSignal) => Promise<T>;

export interface PollSnapshot<T> {
  data: T | undefined;
  loading: boolean;
  error: string | null;
}

interface Watcher {
  intervalMs: number;
  onChange: () => void;
}

interface Entry {
  key: string;
  snapshot: PollSnapshot<unknown>;
  settledAt: number | null;
  nextPollAt: number;
  inFlight: boolean;
  generation: number;
  controller: AbortController | null;
  fetcher: Fetcher<unknown>;
  watchers: Set<Watcher>;
  evictionTimer: ReturnType<typeof setTimeout> | null;
}

export const TICK_MS = 1000;
export const FRESH_MS = 8000;
export const EVICT_AFTER_MS = 600000;

const entries = new Map<string, Entry>();
let ticker: ReturnType<typeof setInterval> | null = null;

function pageVisible(): boolean {
  return typeof document === "undefined" || document.visibilityState !== "hidden";
}

function intervalOf(entry: Entry): number {
  let smallest = Infinity;
  for (const watcher of entry.watchers) smallest = Math.min(smallest, watcher.intervalMs);
  return smallest;
}

function notify(entry: Entry, change: Partial<PollSnapshot<unknown>>): void {
  entry.snapshot = { ...entry.snapshot, ...change };
  for (const watcher of [...entry.watchers]) watcher.onChange();
}

function fetchEntry(entry: Entry): void {
  entry.controller?.abort();
  const controller = new AbortController();
  entry.controller = controller;
  const generation = ++entry.generation;
  entry.inFlight = true;
  if (entry.settledAt === null && !entry.snapshot.loading) notify(entry, { loading: true });

  const settle = (change: Partial<PollSnapshot<unknown>>) => {
    if (generation !== entry.generation || controller.signal.aborted) return;
    entry.inFlight = false;
    entry.controller = null;
    entry.settledAt = Date.now();
    entry.nextPollAt = entry.settledAt + intervalOf(entry);
    notify(entry, { ...change, loading: false });
    if (entry.watchers.size === 0 && entries.get(entry.key) === entry) entries.delete(entry.key);
  };
  let running: Promise<unknown>;
  try {
    running = entry.fetcher(controller.signal);
  } catch (e) {
    running = Promise.reject(e);
  }
  running.then(
    (data) => settle({ data, error: null }),
    (e: unknown) => {
      const message = e instanceof Error ? e.message : typeof e === "string" ? e : "";
      if (message === REQUEST_CANCELLED) settle({});
      else settle({ error: message || "Request failed" });
    },
  );
}

function cancelInFlight(entry: Entry): void {
  entry.controller?.abort();
  entry.controller = null;
  entry.inFlight = false;
}

export function tick(): void {
  if (!pageVisible()) return;
  const now = Date.now();
  for (const entry of entries.values()) {
    if (entry.watchers.size > 0 && !entry.inFlight && entry.nextPollAt <= now) fetchEntry(entry);
  }
}

function onVisibilityChange(): void {
  if (!pageVisible()) return;
  for (const entry of entries.values()) if (entry.watchers.size > 0) entry.nextPollAt = 0;
  tick();
}

function ensureTicker(): void {
  if (ticker !== null) return;
  ticker = setInterval(tick, TICK_MS);
  if (typeof document !== "undefined") document.addEventListener("visibilitychange", onVisibilityChange);
}

export interface WatchOptions {
  intervalMs: number;
  refreshEvents?: readonly string[];
}

/** Watches a key; answers the function that stops watching. */
export function watch<T>(
  key: string,
  fetcher: Fetcher<T>,
  options: WatchOptions,
  onChange: () => void,
): () => void {
  ensureTicker();
  let entry = entries.get(key);
  if (!entry) {
    entry = {
      key,
      snapshot: { data: undefined, loading: false, error: null },
      settledAt: null,
      nextPollAt: 0,
      inFlight: false,
      generation: 0,
      controller: null,
      fetcher: fetcher as Fetcher<unknown>,
      watchers: new Set(),
      evictionTimer: null,
    };
    entries.set(key, entry);
  }
  const current = entry;
  if (current.evictionTimer !== null) {
    clearTimeout(current.evictionTimer);
    current.evictionTimer = null;
  }
  current.fetcher = fetcher as Fetcher<unknown>;
  const watcher: Watcher = { intervalMs: options.intervalMs, onChange };
  current.watchers.add(watcher);
  if (!current.inFlight && (current.settledAt === null || Date.now() - current.settledAt >= FRESH_MS)) {
    fetchEntry(current);
  }

  const refresh = () => fetchEntry(current);
  const events = options.refreshEvents ?? [];
  for (const name of events) window.addEventListener(name, refresh);

  return () => {
    for (const name of events) window.removeEventListener(name, refresh);
    current.watchers.delete(watcher);
    if (current.watchers.size > 0) return;
    const wasLoading = current.snapshot.loading;
    cancelInFlight(current);
    if (wasLoading) current.snapshot = { ...current.snapshot, loading: false };
    current.evictionTimer = setTimeout(() => {
      current.evictionTimer = null;
      if (current.watchers.size === 0 && !current.inFlight && entries.get(key) === current)
        entries.delete(key);
    }, EVICT_AFTER_MS);
  };
}

export function snapshotOf<T>(key: string): PollSnapshot<T> | undefined {
  return entries.get(key)?.snapshot as PollSnapshot<T> | undefined;
}

/** Fetches a watched key now. */
export function refetch(key: string): void {
  const entry = entries.get(key);
  if (entry && entry.watchers.size > 0) fetchEntry(entry);
}

/** Re-fetches every watched key that begins with the prefix. */
export function invalidatePrefix(prefix: string): void {
  for (const entry of entries.values()) {
    if (entry.key.startsWith(prefix) && entry.watchers.size > 0) fetchEntry(entry);
  }
}

export function hasEntry(key: string): boolean {
  return entries.has(key);
}

/** For tests: forget every entry and stop the ticker. */
export function resetPollingCacheForTests(): void {
  for (const entry of entries.values()) {
    cancelInFlight(entry);
    if (entry.evictionTimer !== null) clearTimeout(entry.evictionTimer);
  }
  entries.clear();
  if (ticker !== null) clearInterval(ticker);
  ticker = null;
  if (typeof document !== "undefined") document.removeEventListener("visibilitychange", onVisibilityChange);
}
