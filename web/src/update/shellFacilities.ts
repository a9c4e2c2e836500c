// The few shell facilities the update screens use besides the updater:
// opening a URL in the default browser, the application-data folder and
// writing cache files. Each answers a "not available" result outside a host
// that offers it, so callers can fall back.
import type { HostBridge } from "../host/bridge";

interface FacilityHost extends HostBridge {
  facility?(name: string, args?: Record<string, unknown>): Promise<unknown>;
}

function facility(): FacilityHost["facility"] | null {
  const host = typeof window !== "undefined" ? (window.__CVL_HOST__ as FacilityHost | undefined) : undefined;
  return host && typeof host.facility === "function" ? host.facility.bind(host) : null;
}

/** Opens `url` in the default browser; false when the shell cannot. */
export async function openExternal(url: string): Promise<boolean> {
  const call = facility();
  if (!call) return false;
  try {
    await call("shell.openUrl", { url });
    return true;
  } catch {
    return false;
  }
}

/** The application-data folder, or null outside the host. */
export async function appDataFolder(): Promise<string | null> {
  const call = facility();
  if (!call) return null;
  try {
    const dir = await call("path.appDataDir", {});
    return typeof dir === "string" && dir !== "" ? dir : null;
  } catch {
    return null;
  }
}

/** True inside a host that can write files for the page. */
export function canWriteFiles(): boolean {
  return facility() !== null;
}

/** Creates `path` (relative to the application-data folder) and its parents. */
export async function createFolder(path: string): Promise<void> {
  const call = facility();
  if (!call) throw new Error("the shell's file facility is not available");
  await call("fs.createDir", { path });
}

function toBase64(bytes: Uint8Array): string {
  let binary = "";
  const step = 0x8000;
  for (let i = 0; i < bytes.length; i += step) binary += String.fromCharCode(...bytes.subarray(i, i + step));
  return btoa(binary);
}

/** Writes `path` (relative to the application-data folder) whole. */
export async function writeBinaryFile(path: string, bytes: Uint8Array): Promise<void> {
  const call = facility();
  if (!call) throw new Error("the shell's file facility is not available");
  await call("fs.writeBinary", { path, data: toBase64(bytes) });
}
