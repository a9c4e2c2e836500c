// The shell's own updater, reached through the bridge's facilities: a check
// (whether an update should be installed, its manifest and version), the
// install (download, signature check and staging for the next start), and
// its status events.
import type { HostBridge } from "../host/bridge";

export const UPDATER_CHECK = "updater.check";
export const UPDATER_INSTALL = "updater.install";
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

interface FacilityHost extends HostBridge {
  facility?(name: string, args?: Record<string, unknown>): Promise<unknown>;
  listen?(event: string, handler: (payload: unknown) => void): () => void;
}

function facilityHost(): FacilityHost | null {
  const host = typeof window !== "undefined" ? (window.__CVL_HOST__ as FacilityHost | undefined) : undefined;
  return host && typeof host.facility === "function" ? host : null;
}

/** True inside a host whose shell offers the updater facilities. */
export function hasShellUpdater(): boolean {
  return facilityHost() !== null;
}

export async function checkShellUpdater(): Promise<ShellUpdateCheck> {
  const host = facilityHost();
  if (!host?.facility) throw new Error("the shell updater is not available");
  return (await host.facility(UPDATER_CHECK, {})) as ShellUpdateCheck;
}

/** Installs the offered update, passing each status event on while it runs. */
export async function installShellUpdate(
  onStatus?: (status: ShellUpdaterStatus) => void,
): Promise<ShellInstallResult> {
  const host = facilityHost();
  if (!host?.facility) throw new Error("the shell updater is not available");
  const unlisten =
    onStatus && host.listen
      ? host.listen(UPDATER_STATUS_EVENT, (p) => onStatus(p as ShellUpdaterStatus))
      : null;
  try {
    return (await host.facility(UPDATER_INSTALL, {})) as ShellInstallResult;
  } finally {
    unlisten?.();
  }
}

/** Follows the updater's status events until the returned function is called. */
export function listenShellUpdater(onStatus: (status: ShellUpdaterStatus) => void): () => void {
  const host = facilityHost();
  if (!host?.listen) return () => {};
  return host.listen(UPDATER_STATUS_EVENT, (p) => onStatus(p as ShellUpdaterStatus));
}
