// Local order id → cloud order id, kept in local storage so that status
// changes queued offline can reach the order the cloud created later.
export const OFFLINE_ORDER_ID_MAP_KEY = "cvl_offline_order_id_map";
const MAX_ENTRIES = 500;

export function readOfflineOrderIdMap(): Record<string, string> {
  try {
    const raw = localStorage.getItem(OFFLINE_ORDER_ID_MAP_KEY);
    if (!raw) return {};
    const parsed: unknown = JSON.parse(raw);
    return parsed && typeof parsed === "object" && !Array.isArray(parsed)
      ? (parsed as Record<string, string>)
      : {};
  } catch {
    return {};
  }
}

/** Adds one pair; only the 500 most recently added local ids are kept. */
export function rememberCloudOrderId(localId: string, cloudId: string): void {
  const map = readOfflineOrderIdMap();
  // Re-adding moves the key to the end, so it counts as recent again.
  delete map[localId];
  map[localId] = cloudId;
  const keys = Object.keys(map);
  for (let i = 0; i < keys.length - MAX_ENTRIES; i++) delete map[keys[i]];
  try {
    localStorage.setItem(OFFLINE_ORDER_ID_MAP_KEY, JSON.stringify(map));
  } catch {
    // A full or refused storage only loses the mapping, not the order.
  }
}

export function cloudOrderIdFor(localId: string): string | undefined {
  const id = readOfflineOrderIdMap()[localId];
  return typeof id === "string" ? id : undefined;
}
