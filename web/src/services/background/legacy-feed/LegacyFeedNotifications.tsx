/** Runs in the background; renders nothing. */
export function LegacyFeedNotifications() {
  return null;
}
