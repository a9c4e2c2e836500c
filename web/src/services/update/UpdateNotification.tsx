// The update banner of the standard layout: offers a newer cloud version,
// installs the shell's update in the background unless the release is
// mandatory, lets the user dismiss a non-mandatory one for an hour, and shows
// what was downloaded while no banner is up.
import { useCallback, useEffect, useRef, useState } from "react";
import { useTranslation } from "../../i18n/useTranslation";
import { useOptionalTenant } from "../tenant/tenantContext";
import { appDataDir } from "../../clients/host/paths";
import { openUrl } from "../../clients/host/shellOpen";
import { installShellUpdate } from "../../clients/host/updater";
import { formatBytes } from "./formatBytes";
import type { UpdateInfo } from "./updateInfo";
import {
  clearDismissal,
  clearDownloaded,
  DISMISSAL_MS,
  DISMISSED_VERSION_KEY,
  DOWNLOADED_TIMESTAMP_KEY,
  DOWNLOADED_VERSION_KEY,
  isDismissed,
  readKey,
  storeDismissal,
  storeDownloaded,
} from "./updateStorage";
import { progressTracker, updateService, type UpdateProgress, type UpdateService } from "./UpdateService";
import { isOlderVersion } from "./versionCompare";

const CHECK_INTERVAL_MINUTES = 60;

function isWebAddress(address: string): boolean {
  try {
    const { protocol } = new URL(address);
    return protocol === "http:" || protocol === "https:";
  } catch {
    return false;
  }
}

/** The download time in the interface language's date format, or null when not known. */
function formatDownloadDate(stamp: string | null, language: string): string | null {
  if (!stamp) return null;
  const ms = stamp.includes("T") || stamp.includes("-") ? Date.parse(stamp) : Number(stamp);
  if (Number.isNaN(ms)) return null;
  return new Date(ms).toLocaleString(language === "tr" ? "tr-TR" : language);
}

export interface UpdateNotificationProps {
  /** For tests: the service to use. */
  service?: UpdateService;
}

export function UpdateNotification({ service = updateService }: UpdateNotificationProps) {
  const { t, language } = useTranslation();
  const tenantId = useOptionalTenant()?.tenantId ?? "";
  const [info, setInfo] = useState<UpdateInfo | null>(null);
  const [working, setWorking] = useState(false);
  const [progress, setProgress] = useState<UpdateProgress>({ percent: 0 });
  const [showStatus, setShowStatus] = useState(false);
  const [downloadedVersion, setDownloadedVersion] = useState<string | null>(() =>
    readKey(DOWNLOADED_VERSION_KEY),
  );
  const [folder, setFolder] = useState("updater");
  const installing = useRef(false);
  const mounted = useRef(true);

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const runCheck = useCallback(async () => {
    const current = await service.getBannerVersion();
    const latest = await service.checkBackendUpdate();
    if (!latest) return;
    // A newer publication ends an older dismissal.
    const dismissedVersion = readKey(DISMISSED_VERSION_KEY);
    if (dismissedVersion !== null && dismissedVersion !== latest.version) clearDismissal();
    if (!isOlderVersion(current, latest.version)) return;
    if (isDismissed(latest)) return;
    if (!mounted.current) return;
    setInfo(latest);

    const shell = await service.checkShellUpdate();
    if (!shell.available) return;
    const again = await service.checkBackendUpdate();
    const minimum = again?.minSupportedVersion ?? latest.minSupportedVersion;
    const mandatory =
      (again?.mandatory ?? latest.mandatory) || (minimum !== undefined && isOlderVersion(current, minimum));
    if (mandatory) {
      // A mandatory release is never installed silently: the user starts it.
      if (mounted.current) setInfo({ ...latest, mandatory: true });
      return;
    }
    if (installing.current) return;
    installing.current = true;
    try {
      if (await service.downloadAndInstallInBackground(shell.update)) {
        storeDownloaded(shell.version ?? latest.version);
        if (mounted.current) setDownloadedVersion(readKey(DOWNLOADED_VERSION_KEY));
      }
    } finally {
      installing.current = false;
    }
  }, [service]);

  useEffect(() => {
    if (!tenantId) return;
    void runCheck().catch(() => {});
    const timer = setInterval(
      () => {
        void runCheck().catch(() => {});
      },
      CHECK_INTERVAL_MINUTES * 60 * 1000,
    );
    // A fleet command asks for a check now.
    const checkNow = () => void runCheck().catch(() => {});
    window.addEventListener("cvl:check-update", checkNow);
    return () => {
      clearInterval(timer);
      window.removeEventListener("cvl:check-update", checkNow);
    };
  }, [tenantId, runCheck]);

  useEffect(() => {
    if (!showStatus) return;
    void appDataDir().then(
      (dir) => {
        if (mounted.current && dir)
          setFolder(dir.replace(/[\\/]+$/, "") + (dir.includes("\\") ? "\\" : "/") + "updater");
      },
      () => {},
    );
  }, [showStatus]);

  const dismiss = () => {
    if (!info || info.mandatory) return;
    const version = info.version;
    storeDismissal(version);
    setInfo(null);
    setTimeout(() => {
      if (readKey(DISMISSED_VERSION_KEY) === version) clearDismissal();
    }, DISMISSAL_MS);
  };

  const download = async () => {
    if (!info || working) return;
    setWorking(true);
    setProgress({ percent: 0 });
    try {
      try {
        const shell = await service.checkShellUpdate();
        if (shell.available) {
          await installShellUpdate(progressTracker((p) => mounted.current && setProgress(p)));
          if (mounted.current) setProgress((p) => ({ ...p, percent: 100 }));
          return;
        }
      } catch {
        // Fall back to the download page.
      }
      // Only web addresses are opened, by the shell or in a new window.
      if (!isWebAddress(info.downloadUrl)) {
        window.alert(t("shell.update.downloadFailed"));
        return;
      }
      const opened = await openUrl(info.downloadUrl).then(
        () => true,
        () => false,
      );
      if (!opened) window.open(info.downloadUrl, "_blank");
      setProgress({ percent: 100 });
      window.alert(t("shell.update.pageOpened"));
    } finally {
      if (mounted.current) setWorking(false);
    }
  };

  if (!info) {
    if (!downloadedVersion) return null;
    return (
      <div className="cvl-update-status">
        <button
          type="button"
          className="cvl-update-status-button"
          title={t("shell.update.showStatus")}
          onClick={() => setShowStatus((v) => !v)}
        >
          📦
        </button>
        {showStatus && (
          <div className="cvl-update-status-panel" role="dialog">
            <h3>{t("shell.update.statusTitle")}</h3>
            <p>
              <strong>{t("shell.update.version")}</strong> {downloadedVersion}
            </p>
            <p>
              <strong>{t("shell.update.downloadedAt")}</strong>{" "}
              {formatDownloadDate(readKey(DOWNLOADED_TIMESTAMP_KEY), language) ?? t("shell.update.unknown")}
            </p>
            <p>{t("shell.update.restartNote")}</p>
            <p className="cvl-update-folder">{folder}</p>
            <button
              type="button"
              onClick={() => {
                clearDownloaded();
                setDownloadedVersion(null);
                setShowStatus(false);
              }}
            >
              {t("shell.update.clearStatus")}
            </button>
          </div>
        )}
      </div>
    );
  }

  const mandatory = info.mandatory;
  return (
    <div
      className="cvl-update-banner"
      role="alert"
      data-mandatory={mandatory ? "true" : "false"}
      style={{ border: mandatory ? "2px solid #dc2626" : "1px solid #2563eb" }}
    >
      <h3>{mandatory ? t("shell.update.mandatoryTitle") : t("shell.update.title")}</h3>
      {!mandatory && (
        <button
          type="button"
          className="cvl-update-close"
          aria-label={t("shell.update.close")}
          onClick={dismiss}
        >
          ×
        </button>
      )}
      <p>{t("shell.update.released", { version: info.version })}</p>
      {info.changelog.length > 0 && (
        <div>
          <strong>{t("shell.update.whatsNew")}</strong>
          <ul>
            {info.changelog.map((entry, i) => (
              <li key={i}>{entry}</li>
            ))}
          </ul>
        </div>
      )}
      {mandatory && <p>{t("shell.update.mandatoryNote")}</p>}
      {working && (
        <div className="cvl-update-progress">
          <span>
            {progress.percent === 0 ? t("shell.update.starting") : Math.round(progress.percent) + "%"}
          </span>
          {progress.downloaded !== undefined && progress.total !== undefined && (
            <span>
              {" "}
              {formatBytes(progress.downloaded)} / {formatBytes(progress.total)}
            </span>
          )}
        </div>
      )}
      <button type="button" onClick={() => void download()} disabled={working}>
        {working ? t("shell.update.downloading") : t("shell.update.download")}
      </button>
    </div>
  );
}
