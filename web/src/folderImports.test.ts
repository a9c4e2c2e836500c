// @vitest-environment node
// The page's folders form layers: a folder may use another, but never the
// other way round as well, so each folder can be read with only what it uses.
import { readdirSync, readFileSync } from "node:fs";
import { dirname, join, relative, resolve, sep } from "node:path";
import { describe, expect, it } from "vitest";

const root = __dirname;

function sourceFiles(dir: string): string[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((e) => {
    const path = join(dir, e.name);
    if (e.isDirectory()) return sourceFiles(path);
    return /\.tsx?$/.test(e.name) && !/\.test\.tsx?$/.test(e.name) ? [path] : [];
  });
}

function folderOf(path: string): string {
  const parts = relative(root, path).split(sep);
  return parts.length > 1 ? parts[0] : "";
}

/** For each folder, the other folders it imports from (static and lazy imports). */
function folderImports(): Map<string, Set<string>> {
  const uses = new Map<string, Set<string>>();
  const specifier = /(?:\bfrom\s*|\bimport\s*\(\s*|\bimport\s+)["'](\.[^"']*)["']/g;
  for (const file of sourceFiles(root)) {
    const from = folderOf(file);
    for (const m of readFileSync(file, "utf8").matchAll(specifier)) {
      const to = folderOf(resolve(dirname(file), m[1]));
      if (to === from || from === "" || to === "") continue;
      if (!uses.has(from)) uses.set(from, new Set());
      uses.get(from)!.add(to);
    }
  }
  return uses;
}

describe("folder imports", () => {
  it("has no two folders that import each other", () => {
    const uses = folderImports();
    expect(uses.get("shell")?.size ?? 0).toBeGreaterThan(3);
    const mutual: string[] = [];
    for (const [a, targets] of uses)
      for (const b of targets) if (a < b && uses.get(b)?.has(a)) mutual.push(a + " ↔ " + b);
    expect(mutual).toEqual([]);
  });
});
