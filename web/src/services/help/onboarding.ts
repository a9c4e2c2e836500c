// The setup tour's steps and its per-tenant state.
export interface SetupStep {
  id: string;
  screen: string;
  required: boolean;
}

export const SETUP_STEPS: readonly SetupStep[] = [
  { id: "menu", screen: "menu-manager", required: true },
  { id: "settings", screen: "settings", required: true },
  { id: "website", screen: "website", required: true },
  { id: "smtp", screen: "settings", required: true },
  { id: "pos", screen: "pos", required: false },
  { id: "tables", screen: "tables", required: false },
];

export const POSTPONE_MS = 4 * 60 * 60 * 1000;

export interface TourState {
  completed: string[];
  finishedAt?: string;
  postponedUntil?: string;
}

export function tourKey(tenantId: string): string {
  return "cvl_onboarding_v1_" + tenantId;
}

export function readTour(tenantId: string): TourState {
  try {
    const parsed = JSON.parse(localStorage.getItem(tourKey(tenantId)) ?? "null") as Partial<TourState> | null;
    if (!parsed || typeof parsed !== "object") return { completed: [] };
    return { ...parsed, completed: Array.isArray(parsed.completed) ? parsed.completed.map(String) : [] };
  } catch {
    return { completed: [] };
  }
}

export function saveTour(tenantId: string, state: TourState): void {
  try {
    localStorage.setItem(tourKey(tenantId), JSON.stringify(state));
  } catch {
    // The tour simply shows again.
  }
}

export function requiredDone(completed: readonly string[]): boolean {
  return SETUP_STEPS.every((s) => !s.required || completed.includes(s.id));
}

export function isTourDue(tenantId: string | null | undefined, now: number = Date.now()): boolean {
  if (!tenantId) return false;
  const state = readTour(tenantId);
  if (state.finishedAt || requiredDone(state.completed)) return false;
  if (state.postponedUntil && Date.parse(state.postponedUntil) > now) return false;
  return true;
}
