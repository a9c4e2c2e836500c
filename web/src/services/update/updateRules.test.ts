import { afterEach, describe, expect, it } from "vitest";
import { formatBytes } from "./formatBytes";
import { containedEntryPath } from "./HotUpdateService";
import type { UpdateInfo } from "./updateInfo";
import { platformWord, progressTracker, type UpdateProgress } from "./UpdateService";
import { DISMISSED_TIMESTAMP_KEY, DISMISSED_VERSION_KEY, isDismissed } from "./updateStorage";
import { isOlderVersion, versionPieces } from "./versionCompare";

describe("version comparison", () => {
  it.each<[string, string, boolean]>([
    ["1.2.20", "1.2.21-beta", true],
    ["1.2.20", "1.2.20", false],
    ["1.2.21", "1.2.20", false],
    ["1.9.9", "1.10.0", true],
    ["1.2", "1.2.0", false],
    ["1.2", "1.2.0.1", true],
    ["1.2.20", "1.2.20+build.5", false],
    ["", "0.0.1", true],
    ["1.x.0", "1.0.1", true],
    ["1..2", "1.2", false],
  ])("%s older than %s: %s", (current, latest, older) => {
    expect(isOlderVersion(current, latest)).toBe(older);
  });

  it("reads an empty version as [0]", () => {
    expect(versionPieces("")).toEqual([0]);
    expect(versionPieces("-beta")).toEqual([0]);
  });
});

describe("dismissal rule", () => {
  afterEach(() => localStorage.clear());
  const info = (over: Partial<UpdateInfo> = {}): UpdateInfo => ({
    version: "1.3.0",
    releaseDate: "2026-12-01T10:00:00.000Z",
    downloadUrl: "",
    changelog: [],
    mandatory: false,
    type: "full",
    ...over,
  });
  const released = Date.parse("2026-12-01T10:00:00.000Z");
  // The clock of every case: half an hour after the release.
  const halfHourOn = released + 30 * 60 * 1000;

  it.each<[string, Partial<UpdateInfo>, string | null, string | null, boolean]>([
    ["nothing stored", {}, null, null, false],
    ["another version dismissed", {}, "1.2.9", String(released + 1000), false],
    ["dismissed without a moment", {}, "1.3.0", null, true],
    ["dismissed after the release (ms)", {}, "1.3.0", String(released + 1000), true],
    ["dismissed at the release moment", {}, "1.3.0", String(released), true],
    ["released again after the dismissal", {}, "1.3.0", String(released - 1000), false],
    ["dismissed after the release (ISO)", {}, "1.3.0", "2026-12-01T11:00:00.000Z", true],
    ["ISO moment before the release", {}, "1.3.0", "2026-11-30", false],
    ["a mandatory release", { mandatory: true }, "1.3.0", null, false],
  ])("%s", (_, over, version, stamp, dismissed) => {
    if (version !== null) localStorage.setItem(DISMISSED_VERSION_KEY, version);
    if (stamp !== null) localStorage.setItem(DISMISSED_TIMESTAMP_KEY, stamp);
    expect(isDismissed(info(over), halfHourOn)).toBe(dismissed);
  });

  // A dismissal ends after an hour in the rule itself, so a reload does not keep it.
  const later = released + 3 * 60 * 60 * 1000;
  it.each<[string, string, boolean]>([
    ["59 minutes ago", String(later - 59 * 60 * 1000), true],
    ["61 minutes ago", String(later - 61 * 60 * 1000), false],
    ["61 minutes ago (ISO)", new Date(later - 61 * 60 * 1000).toISOString(), false],
  ])("a dismissal %s", (_, stamp, dismissed) => {
    localStorage.setItem(DISMISSED_VERSION_KEY, "1.3.0");
    localStorage.setItem(DISMISSED_TIMESTAMP_KEY, stamp);
    expect(isDismissed(info(), later)).toBe(dismissed);
  });
});

describe("small rules", () => {
  it.each<[number, string]>([
    [512, "512.00 B"],
    [1536, "1.50 KB"],
    [5 * 1024 * 1024, "5.00 MB"],
    [3.25 * 1024 ** 3, "3.25 GB"],
  ])("formats %d bytes as %s", (n, text) => {
    expect(formatBytes(n)).toBe(text);
  });

  it.each<[string, string]>([
    ["Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0)", "mac"],
    ["Mozilla/5.0 (X11; Linux x86_64)", "linux"],
    ["Mozilla/5.0 (Windows NT 10.0; Win64; x64)", "windows"],
  ])("platform word of %s", (ua, word) => {
    expect(platformWord(ua)).toBe(word);
  });

  it.each<[string, string | null]>([
    ["index.html", "index.html"],
    ["assets/./app.js", "assets/app.js"],
    ["../evil.js", null],
    ["assets/../../evil.js", null],
    ["/etc/passwd", null],
    ["C:/Windows/x.dll", null],
    ["assets\\x.js", null],
  ])("zip entry %s stays inside the cache as %s", (name, path) => {
    expect(containedEntryPath(name)).toBe(path);
  });

  it("turns updater status events into progress", () => {
    const seen: UpdateProgress[] = [];
    const track = progressTracker((p) => seen.push(p));
    track({ status: "PENDING" });
    track({ status: "DOWNLOADING", chunkLength: 250, contentLength: 1000 });
    track({ status: "DOWNLOADING", chunkLength: 250, contentLength: 1000 });
    track({ status: "DONE" });
    expect(seen.map((p) => p.percent)).toEqual([0, 25, 50, 100]);
    expect(seen[2]).toEqual({ percent: 50, downloaded: 500, total: 1000 });
  });
});
