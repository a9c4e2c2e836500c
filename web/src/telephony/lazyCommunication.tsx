// The shell's ways into the communication service. The service, its providers
// and the caller dialog are a large part of the page; they load when an admin
// station first needs them (at sign-in), not with the sign-in screen.
import { lazy } from "react";

export const LazyCommunicationStatusChip = lazy(() =>
  import("./CommunicationStatusChip").then((m) => ({ default: m.CommunicationStatusChip })),
);

export const LazyCallerPopupHost = lazy(() =>
  import("./CallerPopupHost").then((m) => ({ default: m.CallerPopupHost })),
);
