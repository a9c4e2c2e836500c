// Opening links and the application's own files with the system's handler.
import { facility } from "./bridge";
import type { BaseFolder } from "./files";

/** http and https links only, in the default browser. */
export async function openUrl(url: string): Promise<void> {
  await facility("shell.openUrl", { url });
}

/** A file or folder inside the application's folders. */
export async function openPath(path: string, base: BaseFolder = "appData"): Promise<void> {
  await facility("shell.openPath", { path, base });
}
