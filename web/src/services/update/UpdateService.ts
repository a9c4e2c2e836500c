// The update check: the cloud's latest published version for this platform,
// compared with the running version, and the shell's own updater for
// downloading and installing in the background.
import { backendRequest } from "../../clients/cloud/backendRequest";
import type { DownloadProgress } from "../../clients/cloud/download";
import { getAppVersion } from "../../clients/host/commands";
import {
  checkShellUpdater,
  hasShellUpdater,
  installShellUpdate,
  listenShellUpdater,
  type ShellUpdateCheck,
  type ShellUpdaterStatus,
} from "../../clients/host/updater";
import { updateInfoFromAnswer, type LatestVersionAnswer, type UpdateInfo } from "./updateInfo";
import { APP_VERSION_KEY, readKey } from "./updateStorage";
import { isOlderVersion } from "./versionCompare";

export const FALLBACK_VERSION = "1.0.0";

/** Download progress: the percentage, and the byte counts once the size is known. */
export type UpdateProgress = DownloadProgress;

export interface ShellUpdateOffer {
  available: boolean;
  version: string | null;
  update: ShellUpdateCheck | null;
}

export interface UpdateCheckResult {
  current: string;
  latest: string | null;
  updateAvailable: boolean;
  updateInfo: UpdateInfo | null;
}

/** "mac", "linux" or "windows", from the browser's user-agent text. */
export function platformWord(
  userAgent: string = typeof navigator !== "undefined" ? navigator.userAgent : "",
): string {
  const ua = userAgent.toLowerCase();
  if (ua.includes("mac")) return "mac";
  if (ua.includes("linux")) return "linux";
  return "windows";
}

/** Turns the updater's status events into progress, chunk by chunk. */
export function progressTracker(
  onProgress: (progress: UpdateProgress) => void,
): (s: ShellUpdaterStatus) => void {
  let downloaded = 0;
  return (s) => {
    if (s.status === "PENDING") {
      downloaded = 0;
      onProgress({ percent: 0 });
    } else if (s.status === "DOWNLOADING") {
      downloaded += s.chunkLength;
      const total = s.contentLength ?? undefined;
      const percent = total ? Math.min(100, (downloaded / total) * 100) : 0;
      onProgress({ percent, downloaded, total });
    } else if (s.status === "DONE") {
      onProgress({ percent: 100, downloaded: downloaded || undefined });
    }
  };
}

export class UpdateService {
  private timer: ReturnType<typeof setInterval> | null = null;
  private unlisten: (() => void) | null = null;
  private lastStatus: ShellUpdaterStatus | null = null;

  async getCurrentVersion(): Promise<string> {
    try {
      const v = await getAppVersion();
      if (typeof v === "string" && v !== "") return v;
    } catch {
      // Not inside the host.
    }
    return FALLBACK_VERSION;
  }

  /** The running version for the banner: the host's, else the stored one, else "1.0.0". */
  async getBannerVersion(): Promise<string> {
    try {
      const v = await getAppVersion();
      if (typeof v === "string" && v !== "") return v;
    } catch {
      // Not inside the host.
    }
    return readKey(APP_VERSION_KEY) || FALLBACK_VERSION;
  }

  /** The cloud's latest version as an update record; null on 404, any failure or no version. */
  async checkBackendUpdate(): Promise<UpdateInfo | null> {
    try {
      const answer = await backendRequest<LatestVersionAnswer>(
        "/versions/latest/" + encodeURIComponent(platformWord()),
        { skipAuth: true, omitTenantHeader: true },
      );
      return updateInfoFromAnswer(answer);
    } catch {
      return null;
    }
  }

  async checkShellUpdate(): Promise<ShellUpdateOffer> {
    if (!hasShellUpdater()) return { available: false, version: null, update: null };
    try {
      const update = await checkShellUpdater();
      return {
        available: update.shouldUpdate === true,
        version: update.version ?? update.manifest?.version ?? null,
        update,
      };
    } catch {
      return { available: false, version: null, update: null };
    }
  }

  /** Downloads and stages the shell's update; true on success. */
  async downloadAndInstallInBackground(
    update: ShellUpdateCheck | null,
    onProgress?: (progress: UpdateProgress) => void,
  ): Promise<boolean> {
    if (!update?.shouldUpdate) return false;
    try {
      const result = await installShellUpdate(onProgress ? progressTracker(onProgress) : undefined);
      return result?.installed === true;
    } catch {
      return false;
    }
  }

  /** True when `latest` is newer than `current`. */
  compareVersions(current: string, latest: string): boolean {
    return isOlderVersion(current, latest);
  }

  async checkForUpdates(): Promise<UpdateCheckResult> {
    const current = await this.getCurrentVersion();
    const updateInfo = await this.checkBackendUpdate();
    const updateAvailable = updateInfo !== null && this.compareVersions(current, updateInfo.version);
    return { current, latest: updateInfo?.version ?? null, updateAvailable, updateInfo };
  }

  /** Follows the shell updater's status events. */
  startListening(onStatus?: (status: ShellUpdaterStatus) => void): void {
    this.unlisten?.();
    this.unlisten = listenShellUpdater((status) => {
      this.lastStatus = status;
      onStatus?.(status);
    });
  }

  get lastShellStatus(): ShellUpdaterStatus | null {
    return this.lastStatus;
  }

  startPeriodicCheck(minutes = 60, callback?: (result: UpdateCheckResult) => void): void {
    this.stopPeriodicCheck();
    this.timer = setInterval(
      () => {
        void this.checkForUpdates().then((r) => callback?.(r));
      },
      minutes * 60 * 1000,
    );
  }

  stopPeriodicCheck(): void {
    if (this.timer !== null) clearInterval(this.timer);
    this.timer = null;
  }

  cleanup(): void {
    this.stopPeriodicCheck();
    this.unlisten?.();
    this.unlisten = null;
  }
}

export const updateService = new UpdateService();
