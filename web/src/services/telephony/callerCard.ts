// How the caller dialog and the connection chip word what they show.
import type { CallerCustomer } from "./callerLookup";
import type { ConnectionStatus } from "./types";

const PRODUCT_ID_LIMIT = 12;

/** Local date and time, as staff read it at a glance. */
export function shortDateTime(iso: string | null): string {
  if (!iso) return "—";
  const date = new Date(iso);
  if (Number.isNaN(date.getTime())) return "—";
  const pad = (n: number) => String(n).padStart(2, "0");
  return (
    date.getFullYear() +
    "-" +
    pad(date.getMonth() + 1) +
    "-" +
    pad(date.getDate()) +
    " " +
    pad(date.getHours()) +
    ":" +
    pad(date.getMinutes())
  );
}

export function favouriteProductsText(ids: readonly string[]): string {
  if (ids.length === 0) return "—";
  return ids
    .map((id) => (id.length > PRODUCT_ID_LIMIT ? id.slice(0, PRODUCT_ID_LIMIT) + "…" : id))
    .join(", ");
}

export function lastOrderText(customer: CallerCustomer): string {
  if (!customer.lastOrderId && !customer.lastOrderAt) return "—";
  const parts: string[] = [];
  if (customer.lastOrderAt) parts.push(shortDateTime(customer.lastOrderAt));
  if (customer.lastOrderId) parts.push("#" + customer.lastOrderId.slice(0, 8));
  return parts.join(" ");
}

export type ChipState = "disabled" | "connected" | "connecting" | "disconnected";

export function chipState(summary: { enabled: boolean; status: ConnectionStatus }): ChipState {
  if (!summary.enabled) return "disabled";
  if (summary.status === "connected") return "connected";
  if (summary.status === "connecting" || summary.status === "reconnecting") return "connecting";
  return "disconnected";
}
