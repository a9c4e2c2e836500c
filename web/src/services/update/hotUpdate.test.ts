import { zipSync } from "fflate";
import { afterEach, describe, expect, it } from "vitest";
import { HotUpdateService, sha256Hex, type HotUpdateSink } from "./HotUpdateService";
import type { UpdateInfo } from "./updateInfo";
import { APP_VERSION_KEY } from "./updateStorage";

const encode = (text: string) => new TextEncoder().encode(text);

// A download that answers fixed bytes and a sink that records what it writes.
function service(bytes: Uint8Array) {
  const written: string[] = [];
  const sink: HotUpdateSink = {
    prepare: async () => "hot-updates",
    write: async (path) => void written.push(path),
  };
  const hot = new HotUpdateService(sink);
  hot.download = async () => bytes;
  return { hot, written };
}

const info = (checksum: string | undefined): UpdateInfo => ({
  version: "1.4.0",
  releaseDate: "2026-12-01T10:00:00.000Z",
  downloadUrl: "https://corvella.app/hot/1.4.0.zip",
  changelog: [],
  mandatory: false,
  type: "hot",
  checksum,
});

describe("hot update package", () => {
  afterEach(() => localStorage.clear());
  const good = zipSync({ "index.html": encode("<html>"), "assets/app.js": encode("ok") });
  // The harmless entry comes first: nothing may be written before the bad one is seen.
  const escaping = zipSync({ "index.html": encode("<html>"), "../x": encode("evil") });

  it("a package with the right checksum is unpacked and recorded", async () => {
    const { hot, written } = service(good);
    expect(await hot.apply(info("sha256:" + (await sha256Hex(good)).toUpperCase()))).toBe(true);
    expect(written.sort()).toEqual(["assets/app.js", "index.html"]);
    expect(localStorage.getItem(APP_VERSION_KEY)).toBe("1.4.0");
  });

  it.each<[string, Uint8Array, () => Promise<string | undefined>]>([
    ["a checksum mismatch", good, async () => "0".repeat(64)],
    ["no checksum", good, async () => undefined],
    ["an empty checksum", good, async () => ""],
    ["a ../x entry", escaping, () => sha256Hex(escaping)],
  ])("%s answers false and writes nothing", async (_, bytes, checksum) => {
    const { hot, written } = service(bytes);
    expect(await hot.apply(info(await checksum()))).toBe(false);
    expect(written).toEqual([]);
    expect(localStorage.getItem(APP_VERSION_KEY)).toBeNull();
  });
});
