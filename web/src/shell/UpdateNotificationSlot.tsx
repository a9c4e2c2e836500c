// The update banner in the standard layout.
import { UpdateNotification } from "../update/UpdateNotification";

export function UpdateNotificationSlot() {
  return <UpdateNotification />;
}
