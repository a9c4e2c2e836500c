// The cloud's latest-version answer and the banner's update record.

export interface LatestVersionAnswer {
  version?: string;
  releasedAt?: string;
  downloadUrl?: string;
  releaseNotes?: string;
  isMandatory?: boolean;
  minSupportedVersion?: string;
}

export interface UpdateInfo {
  version: string;
  releaseDate: string;
  downloadUrl: string;
  changelog: string[];
  mandatory: boolean;
  minSupportedVersion?: string;
  type: "full" | "hot";
  /** Hot packages only: "sha256:" + hex, or the bare hex. */
  checksum?: string;
}

/** The update record of a cloud answer; null without a version. */
export function updateInfoFromAnswer(
  answer: LatestVersionAnswer | null,
  now: Date = new Date(),
): UpdateInfo | null {
  if (!answer || typeof answer.version !== "string" || answer.version === "") return null;
  return {
    version: answer.version,
    releaseDate: answer.releasedAt || now.toISOString(),
    downloadUrl: answer.downloadUrl || "",
    changelog: answer.releaseNotes ? [answer.releaseNotes] : [],
    mandatory: answer.isMandatory ?? false,
    minSupportedVersion: answer.minSupportedVersion,
    type: "full",
  };
}
