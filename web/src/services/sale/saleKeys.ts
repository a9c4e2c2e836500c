// The key of a sale in progress, per screen: until the sale completes or is
// cancelled, a second press, a retry or a reload sends the same lines under
// the same local id and idempotency key, so the cloud never holds them twice.
const KEY = "cvl_open_sales";

interface OpenSale {
  fingerprint: string;
  key: string;
}

function read(): Record<string, OpenSale> {
  try {
    const parsed: unknown = JSON.parse(localStorage.getItem(KEY) ?? "{}");
    return parsed && typeof parsed === "object" && !Array.isArray(parsed)
      ? (parsed as Record<string, OpenSale>)
      : {};
  } catch {
    return {};
  }
}

function write(all: Record<string, OpenSale>): void {
  try {
    if (Object.keys(all).length === 0) localStorage.removeItem(KEY);
    else localStorage.setItem(KEY, JSON.stringify(all));
  } catch {
    // Without storage the key lives as long as this page.
  }
}

function newKey(): string {
  const uuid = globalThis.crypto?.randomUUID?.();
  return uuid ?? "sale-" + Date.now().toString(36) + "-" + Math.random().toString(36).slice(2, 10);
}

/** The screen's open sale key for these lines; other lines start a sale of their own. */
export function saleKeyFor(screen: string, fingerprint: string): string {
  const all = read();
  const open = all[screen];
  if (open && open.fingerprint === fingerprint && typeof open.key === "string") return open.key;
  const key = newKey();
  write({ ...all, [screen]: { fingerprint, key } });
  return key;
}

/** The sale is completed or cancelled: the next one gets a new key. */
export function closeSale(screen: string): void {
  const all = read();
  if (!(screen in all)) return;
  delete all[screen];
  write(all);
}
