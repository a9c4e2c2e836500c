// The header chip reads the communication service, whose providers are a large
// part of the page; it loads when an admin station first shows it (after sign-in).
import { lazy } from "react";

export const LazyCommunicationStatusChip = lazy(() =>
  import("./CommunicationStatusChip").then((m) => ({ default: m.CommunicationStatusChip })),
);
