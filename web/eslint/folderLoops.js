// The page's folders must not import each other in a loop, directly or round
// a ring: each folder can then be read with only what it uses. A module cycle
// is caught by import-x/no-cycle; this catches the folder rings that no single
// module closes.
import { readdirSync, readFileSync } from "node:fs";
import { dirname, join, relative, resolve, sep } from "node:path";

// The folders that count as one unit each: every client, service and screen on
// its own, the other layers whole.
const SPLIT = new Set(["clients", "services", "screens"]);

export function unitOf(srcRoot, path) {
  const parts = relative(srcRoot, path).split(sep);
  if (parts[0].startsWith("..") || parts.length === 1) return null;
  // services/<name> alone is that folder imported whole (its index.ts)
  if (SPLIT.has(parts[0])) return parts.length > 1 ? parts[0] + "/" + parts[1] : null;
  return parts[0];
}

function sourceFiles(dir) {
  return readdirSync(dir, { withFileTypes: true }).flatMap((e) => {
    const path = join(dir, e.name);
    if (e.isDirectory()) return sourceFiles(path);
    return /\.tsx?$/.test(e.name) && !/\.test\.tsx?$/.test(e.name) ? [path] : [];
  });
}

const SPECIFIER = /(?:\bfrom\s*|\bimport\s*\(\s*|\bimport\s+)["'](\.[^"']*)["']/g;

/** unit -> the units it imports from (static and lazy imports, tests left out). */
export function unitGraph(srcRoot) {
  const uses = new Map();
  for (const file of sourceFiles(srcRoot)) {
    const from = unitOf(srcRoot, file);
    if (!from) continue;
    for (const m of readFileSync(file, "utf8").matchAll(SPECIFIER)) {
      const to = unitOf(srcRoot, resolve(dirname(file), m[1]));
      if (!to || to === from) continue;
      if (!uses.has(from)) uses.set(from, new Set());
      uses.get(from).add(to);
    }
  }
  return uses;
}

/** Whether `to` reaches back to `from` over the graph. */
export function reaches(uses, start, goal) {
  const seen = new Set([start]);
  const todo = [start];
  while (todo.length) {
    for (const next of uses.get(todo.pop()) ?? []) {
      if (next === goal) return true;
      if (!seen.has(next)) (seen.add(next), todo.push(next));
    }
  }
  return false;
}

const graphs = new Map();

export const noFolderLoop = {
  meta: {
    type: "problem",
    docs: { description: "Forbid imports that close a loop between folders of web/src." },
    schema: [{ type: "object", properties: { root: { type: "string" } }, additionalProperties: false }],
    messages: { loop: "{{from}} imports {{to}}, which already uses {{from}}: the folders loop." },
  },
  create(context) {
    const srcRoot = resolve(context.cwd, context.options[0]?.root ?? "src");
    const file = context.filename;
    const from = unitOf(srcRoot, file);
    if (!from || /\.test\.tsx?$/.test(file)) return {};
    if (!graphs.has(srcRoot)) graphs.set(srcRoot, unitGraph(srcRoot));
    const uses = graphs.get(srcRoot);
    function check(node) {
      const spec = node.source?.value;
      if (typeof spec !== "string" || !spec.startsWith(".")) return;
      const to = unitOf(srcRoot, resolve(dirname(file), spec));
      if (to && to !== from && reaches(uses, to, from))
        context.report({ node: node.source, messageId: "loop", data: { from, to } });
    }
    return {
      ImportDeclaration: check,
      ExportNamedDeclaration: check,
      ExportAllDeclaration: check,
      ImportExpression: check,
    };
  },
};

export default { rules: { "no-folder-loop": noFolderLoop } };
