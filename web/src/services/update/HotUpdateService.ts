// Hot updates: a zip of web assets, downloaded, checked against its SHA-256
// checksum and unpacked into the hot-update cache (the "updates" folder of
// the application data inside the host, the "hot-updates" cache store in a
// browser). The banner only offers full updates; this is used by callers
// that hand it an update record of type "hot".
import { unzipSync } from "fflate";
import { downloadBytes } from "../../clients/cloud/download";
import { hasFacilities, isInsideHost } from "../../clients/host/bridge";
import { downloadFile, restartApp } from "../../clients/host/commands";
import { createDir, writeBinaryFile } from "../../clients/host/files";
import { getLanguage, translateIn } from "../../i18n/i18nStore";
import { appDataDir } from "../../clients/host/paths";
import type { UpdateInfo } from "./updateInfo";
import type { UpdateProgress } from "./UpdateService";
import { APP_VERSION_KEY, storeDismissal, writeKey } from "./updateStorage";

export const HOT_UPDATE_CACHE_DIR_KEY = "hot_update_cache_dir";
export const HOT_UPDATE_CACHE_STORE = "hot-updates";
export const CHECKSUM_FAILED = "Checksum verification failed";
export const CHECKSUM_MISSING = "Update package has no checksum";

/** Where unpacked files go. */
export interface HotUpdateSink {
  /** The folder (or store name) recorded as `hot_update_cache_dir`. */
  prepare(): Promise<string>;
  write(relativePath: string, bytes: Uint8Array): Promise<void>;
}

/**
 * A zip entry name as a path inside the cache, or null for a name that could
 * leave it (absolute, a drive, a backslash or a ".." piece).
 */
export function containedEntryPath(name: string): string | null {
  if (name === "" || name.startsWith("/") || name.includes("\\") || /^[A-Za-z]:/.test(name)) return null;
  const parts = name.split("/");
  if (parts.some((p) => p === "..")) return null;
  const kept = parts.filter((p) => p !== "" && p !== ".");
  return kept.length > 0 ? kept.join("/") : null;
}

export async function sha256Hex(bytes: Uint8Array): Promise<string> {
  const digest = await crypto.subtle.digest("SHA-256", bytes as BufferSource);
  return Array.from(new Uint8Array(digest), (b) => b.toString(16).padStart(2, "0")).join("");
}

// Inside the host the file facility works relative to the application-data
// folder, so the cache is its "updates" folder.
function hostSink(): HotUpdateSink {
  return {
    async prepare() {
      const data = await appDataDir().catch(() => null);
      if (!data) throw new Error("no application data folder");
      await createDir("updates");
      return data.replace(/[\\/]+$/, "") + (data.includes("\\") ? "\\" : "/") + "updates";
    },
    async write(relativePath, bytes) {
      const parts = relativePath.split("/");
      if (parts.length > 1) await createDir("updates/" + parts.slice(0, -1).join("/"));
      await writeBinaryFile("updates/" + relativePath, bytes);
    },
  };
}

function browserSink(): HotUpdateSink {
  let cache: Cache | null = null;
  return {
    async prepare() {
      cache = await caches.open(HOT_UPDATE_CACHE_STORE);
      return HOT_UPDATE_CACHE_STORE;
    },
    async write(relativePath, bytes) {
      await cache!.put("/" + relativePath, new Response(bytes as BodyInit));
    },
  };
}

export class HotUpdateService {
  constructor(private readonly sink?: HotUpdateSink) {}

  async download(url: string, onProgress?: (p: UpdateProgress) => void): Promise<Uint8Array> {
    if (isInsideHost()) return Uint8Array.from(await downloadFile({ url }));
    return downloadBytes(url, onProgress);
  }

  /** Applies a hot package; true on success, false on any failure. */
  async apply(info: UpdateInfo, onProgress?: (p: UpdateProgress) => void): Promise<boolean> {
    try {
      const bytes = await this.download(info.downloadUrl, onProgress);
      // Unchecked code is never unpacked: a package without a checksum is refused.
      if (!info.checksum) throw new Error(CHECKSUM_MISSING);
      // Hex digits compare in either case.
      const expected = info.checksum.replace(/^sha256:/, "").toLowerCase();
      if ((await sha256Hex(bytes)) !== expected) throw new Error(CHECKSUM_FAILED);
      // Every entry is checked before the first is written, so a refused
      // package leaves the cache as it was.
      const files: [string, Uint8Array][] = [];
      for (const [name, content] of Object.entries(unzipSync(bytes))) {
        if (name.endsWith("/")) continue;
        const path = containedEntryPath(name);
        if (path === null) throw new Error("refused zip entry outside the cache: " + name);
        files.push([path, content]);
      }
      const sink = this.sink ?? (isInsideHost() && hasFacilities() ? hostSink() : browserSink());
      const folder = await sink.prepare();
      for (const [path, content] of files) await sink.write(path, content);
      writeKey(APP_VERSION_KEY, info.version);
      writeKey(HOT_UPDATE_CACHE_DIR_KEY, folder);
      onProgress?.({ percent: 100 });
      return true;
    } catch (e) {
      console.error("[update] hot update failed:", e instanceof Error ? e.message : String(e));
      return false;
    }
  }
}

export const hotUpdateService = new HotUpdateService();

/** Restarts the program after a hot update; the page reloads when that fails. */
export async function restartAfterHotUpdate(version: string): Promise<void> {
  storeDismissal(version);
  await new Promise((r) => setTimeout(r, 500));
  try {
    if (!isInsideHost()) throw new Error("not inside the host");
    await restartApp();
  } catch {
    window.alert(translateIn(getLanguage(), "shell.update.applied"));
    try {
      if (typeof caches !== "undefined") {
        for (const name of await caches.keys()) await caches.delete(name);
      }
    } catch {
      // A cache that cannot be cleared is reloaded anyway.
    }
    setTimeout(() => window.location.reload(), 1000);
  }
}
