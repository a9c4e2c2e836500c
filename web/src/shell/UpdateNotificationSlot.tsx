// The update banner in the standard layout; its code loads after the shell's first paint.
import { lazy, Suspense } from "react";

const UpdateNotification = lazy(() =>
  import("../services/update/UpdateNotification").then((m) => ({ default: m.UpdateNotification })),
);

export function UpdateNotificationSlot() {
  return (
    <Suspense fallback={null}>
      <UpdateNotification />
    </Suspense>
  );
}
