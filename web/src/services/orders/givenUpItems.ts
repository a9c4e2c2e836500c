// Outbox items the host gave up (the cloud refused them on every try) stay
// in its queue, counted as failed. Each one is announced once to the station
// shell, which puts it in its notification list; the announced ids survive a
// reload so a restart does not repeat them.
import { listPendingSyncItems, type FailedSyncItem } from "../../clients/host/commands";

export const SYNC_GIVEN_UP_EVENT = "cvl:sync-item-given-up";
export const ANNOUNCED_KEY = "cvl_sync_given_up_announced";
const MAX_REMEMBERED = 500;

export interface GivenUpNotice {
  entityType: string;
  /** The order number when the host knows it, else the entity's id. */
  label: string;
  /** What the cloud answered on the last try. */
  answer: string;
}

function readAnnounced(): string[] {
  try {
    const value: unknown = JSON.parse(localStorage.getItem(ANNOUNCED_KEY) ?? "[]");
    return Array.isArray(value) ? value.filter((v): v is string => typeof v === "string") : [];
  } catch {
    return [];
  }
}

function writeAnnounced(ids: string[]): void {
  try {
    localStorage.setItem(ANNOUNCED_KEY, JSON.stringify(ids.slice(-MAX_REMEMBERED)));
  } catch {
    // Storage refused: an item may be announced again, never lost.
  }
}

export function noticeFor(item: FailedSyncItem): GivenUpNotice {
  return {
    entityType: item.entityType,
    label: item.orderNumber || item.entityId || item.id,
    answer: item.lastError,
  };
}

/** Announces the given-up items not announced before; never throws. */
export async function announceGivenUpItems(): Promise<void> {
  let items: FailedSyncItem[];
  try {
    items = await listPendingSyncItems({ failed: true });
  } catch {
    return;
  }
  if (!Array.isArray(items)) return;
  const announced = readAnnounced();
  const known = new Set(announced);
  // Only rows of the failed listing carry lastError.
  const fresh = items.filter((i) => typeof i?.lastError === "string" && !known.has(i.id));
  if (fresh.length === 0) return;
  writeAnnounced([...announced, ...fresh.map((i) => i.id)]);
  for (const item of fresh)
    window.dispatchEvent(new CustomEvent<GivenUpNotice>(SYNC_GIVEN_UP_EVENT, { detail: noticeFor(item) }));
}
