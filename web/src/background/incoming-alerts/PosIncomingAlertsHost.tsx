/** Runs in the background; renders nothing. */
export function PosIncomingAlertsHost() {
  return null;
}
