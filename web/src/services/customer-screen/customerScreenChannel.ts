// How the till's basket reaches the customer windows of the same machine:
// local storage (storage events) and a broadcast channel carry the same
// JSON text. Basket changes are coalesced; payments are written at once.

export interface CustomerScreenLine {
  id: string;
  name: string;
  quantity: number;
  unitPrice: number;
  lineTotal: number;
  note: string | null;
}

export interface CustomerScreenPayment {
  url: string;
  amount: number;
  currency: string;
  orderId: string;
  status: "awaiting" | "paid";
}

export interface CustomerScreenState {
  tenantId: string | null;
  lines: CustomerScreenLine[];
  subtotal: number;
  discount: number;
  tax: number;
  total: number;
  payment: CustomerScreenPayment | null;
  updatedAt: number;
  tableNumber?: string | number | null;
  orderType?: string | null;
  completedOrderNumber?: string | number | null;
}

export const CUSTOMER_SCREEN_KEY = "cvl.customer_screen";
export const CUSTOMER_SCREEN_CHANNEL = "cvl-customer-screen";
export const PUBLISH_COALESCE_MS = 180;
export const CUSTOMER_SCREEN_STALE_MS = 1800000;

export function emptyCustomerScreen(): CustomerScreenState {
  return {
    tenantId: null,
    lines: [],
    subtotal: 0,
    discount: 0,
    tax: 0,
    total: 0,
    payment: null,
    updatedAt: Date.now(),
  };
}

/** A fresh state from JSON text, or null when invalid or stale. */
function parseFresh(text: unknown): CustomerScreenState | null {
  if (typeof text !== "string") return null;
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return null;
  }
  if (typeof value !== "object" || value === null || Array.isArray(value)) return null;
  const state = value as CustomerScreenState;
  const updatedAt = Number(state.updatedAt);
  if (!Number.isFinite(updatedAt) || Date.now() - updatedAt > CUSTOMER_SCREEN_STALE_MS) return null;
  return { ...state, lines: Array.isArray(state.lines) ? state.lines : [] };
}

let pending: CustomerScreenState | null = null;
let timer: ReturnType<typeof setTimeout> | null = null;
let channel: BroadcastChannel | null | undefined;

function broadcastChannel(): BroadcastChannel | null {
  if (channel === undefined) {
    try {
      channel = typeof BroadcastChannel === "function" ? new BroadcastChannel(CUSTOMER_SCREEN_CHANNEL) : null;
    } catch {
      channel = null;
    }
  }
  return channel;
}

function write(state: CustomerScreenState): void {
  const text = JSON.stringify({ ...state, updatedAt: Date.now() });
  try {
    localStorage.setItem(CUSTOMER_SCREEN_KEY, text);
  } catch {
    // A full storage: the broadcast channel still carries it.
  }
  try {
    broadcastChannel()?.postMessage(text);
  } catch {
    // A closed channel: the storage event still carries it.
  }
}

export function publishCustomerScreen(
  state: CustomerScreenState,
  options: { immediate?: boolean } = {},
): void {
  if (timer !== null) {
    clearTimeout(timer);
    timer = null;
  }
  if (options.immediate) {
    pending = null;
    write(state);
    return;
  }
  pending = state;
  timer = setTimeout(() => {
    timer = null;
    const latest = pending;
    pending = null;
    if (latest) write(latest);
  }, PUBLISH_COALESCE_MS);
}

export function clearCustomerScreen(): void {
  publishCustomerScreen(emptyCustomerScreen(), { immediate: true });
}

export function readCustomerScreen(): CustomerScreenState {
  try {
    return parseFresh(localStorage.getItem(CUSTOMER_SCREEN_KEY)) ?? emptyCustomerScreen();
  } catch {
    return emptyCustomerScreen();
  }
}

export function subscribeCustomerScreen(listener: (state: CustomerScreenState) => void): () => void {
  const onStorage = (e: StorageEvent) => {
    if (e.key !== CUSTOMER_SCREEN_KEY) return;
    listener(parseFresh(e.newValue) ?? emptyCustomerScreen());
  };
  window.addEventListener("storage", onStorage);
  let own: BroadcastChannel | null = null;
  try {
    own = typeof BroadcastChannel === "function" ? new BroadcastChannel(CUSTOMER_SCREEN_CHANNEL) : null;
    if (own) {
      own.onmessage = (e: MessageEvent) => {
        const state = parseFresh(e.data);
        if (state) listener(state);
      };
    }
  } catch {
    own = null;
  }
  return () => {
    window.removeEventListener("storage", onStorage);
    own?.close();
  };
}
