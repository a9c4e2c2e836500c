// Which screen a station shows after a sign-in.
import type { StationMode } from "../lib/stationMode";

export interface SignInScreenInput {
  role: string | undefined;
  /** The mode-table entry the shell uses. */
  entry: StationMode;
  current: string;
  /** The staff member's available screens, in order. */
  available: readonly string[];
  /** The shell's access rule. */
  accessGranted(screenId: string): boolean;
}

export function screenAfterSignIn(input: SignInScreenInput): string {
  const { role, entry, current, available } = input;
  if (role === "CustomerDisplay") return "customer-display";
  if (role === "Kiosk" || entry === "kiosk") return "kiosk";
  if (role === "Waiter") return "mobile-order";
  if (role === "Manager") return input.accessGranted(current) ? current : "pos";
  // Only a screen the shell's access rule really grants: the available list
  // alone would leave a Chef on all-orders, which the shell refuses.
  const reachable = available.filter((id) => input.accessGranted(id));
  if (reachable.length > 0) return reachable.includes(current) ? current : reachable[0];
  return current;
}
