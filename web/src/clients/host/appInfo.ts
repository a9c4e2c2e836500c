// What the shell tells about the system and itself.
import { facility } from "./bridge";

export type HostPlatform = "linux" | "windows";

export function getPlatform(): Promise<HostPlatform> {
  return facility<HostPlatform>("os.platform");
}

/** The running program's version, as its updater reports it. */
export function getShellVersion(): Promise<string> {
  return facility<string>("app.version");
}
