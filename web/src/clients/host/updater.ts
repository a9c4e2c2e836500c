// The shell's own updater, reached through the bridge's facilities: a check
// (whether an update should be installed, its manifest and version), the
// install (download, signature check and staging for the next start), and
// its status events.
import { facility, hasFacilities, type Unlisten } from "./bridge";
import { listenHost } from "./events";

export const UPDATER_STATUS_EVENT = "updater-status";

export interface ShellUpdateManifest {
  version: string;
  notes: string;
  pub_date: string;
  target: string;
  url: string;
}

export interface ShellUpdateCheck {
  shouldUpdate: boolean;
  manifest: ShellUpdateManifest | null;
  version: string | null;
}

export type ShellUpdaterStatus =
  | { status: "PENDING" }
  | { status: "DOWNLOADING"; chunkLength: number; contentLength: number | null }
  | { status: "DONE" }
  | { status: "ERROR"; error: string }
  | { status: "UPTODATE" };

export interface ShellInstallResult {
  installed: boolean;
  version: string | null;
}

/** True inside a host whose shell offers the updater facilities. */
export function hasShellUpdater(): boolean {
  return hasFacilities();
}

export function checkShellUpdater(): Promise<ShellUpdateCheck> {
  return facility<ShellUpdateCheck>("updater.check");
}

/** Installs the offered update, passing each status event on while it runs. */
export async function installShellUpdate(
  onStatus?: (status: ShellUpdaterStatus) => void,
): Promise<ShellInstallResult> {
  const unlisten = onStatus ? listenShellUpdater(onStatus) : null;
  try {
    return await facility<ShellInstallResult>("updater.install");
  } finally {
    unlisten?.();
  }
}

/** Follows the updater's status events until the returned function is called. */
export function listenShellUpdater(onStatus: (status: ShellUpdaterStatus) => void): Unlisten {
  return listenHost<ShellUpdaterStatus>(UPDATER_STATUS_EVENT, onStatus);
}
