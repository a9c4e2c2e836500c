// Where the update banner is mounted in the standard layout.
export function UpdateNotificationSlot() {
  return null;
}
