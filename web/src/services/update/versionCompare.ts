// Version texts as the update check compares them: the text is cut at the
// first "-" or "+", split at ".", empty pieces dropped, each piece a number
// (a non-number counts 0); an empty version is [0].

export function versionPieces(version: string): number[] {
  const core = version.split(/[-+]/, 1)[0] ?? "";
  const pieces = core
    .split(".")
    .filter((piece) => piece !== "")
    .map((piece) => (/^\d+$/.test(piece) ? Number(piece) : 0));
  return pieces.length > 0 ? pieces : [0];
}

/** True when `current` is older than `latest`; equal versions are not older. */
export function isOlderVersion(current: string, latest: string): boolean {
  const a = versionPieces(current);
  const b = versionPieces(latest);
  for (let i = 0; i < Math.max(a.length, b.length); i++) {
    const x = a[i] ?? 0;
    const y = b[i] ?? 0;
    if (x !== y) return x < y;
  }
  return false;
}
