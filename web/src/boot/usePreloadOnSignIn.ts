import { useEffect } from "react";
import { preloadListFor, schedulePreload } from "./screenRegistry";

/** Each sign-in, and each change of the table entry while signed in, preloads the entry's modules. */
export function usePreloadOnSignIn(staffId: string | null, entryMode: string): void {
  useEffect(() => {
    if (staffId === null) return;
    return schedulePreload(preloadListFor(entryMode));
  }, [staffId, entryMode]);
}
