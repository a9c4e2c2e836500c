// Opens a web link from a message in the user's browser: through the host's
// URL opening inside the station host, else a new browser window. Only
// http(s) addresses are opened, and nothing is downloaded.
import { isInsideHost } from "../../clients/host/bridge";
import { openUrlPreferOpera } from "../../clients/host/commands";
import { safeWebUrl } from "./messageLinks";

function openInWindow(url: string): void {
  try {
    window.open(url, "_blank", "noopener,noreferrer");
  } catch {
    // A blocked pop-up leaves the message as it is.
  }
}

/** The host's answer ("opera" or "default"), "window" for a page window, null for a refused address. */
export async function openWebLink(raw: string): Promise<string | null> {
  const url = safeWebUrl(raw);
  if (!url) return null;
  if (isInsideHost()) {
    try {
      return await openUrlPreferOpera({ url });
    } catch {
      // The host could not start a browser: try the page's own window opening.
    }
  }
  openInWindow(url);
  return "window";
}
