/** Runs in the background; renders nothing. */
export function LegacyFeedSound() {
  return null;
}
