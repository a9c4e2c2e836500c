// Which screen a station shows after a sign-in.
import type { StationMode } from "./stationModes";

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
  if (available.length > 0) return available.includes(current) ? current : available[0];
  return current;
}
