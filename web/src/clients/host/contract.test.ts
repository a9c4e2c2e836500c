// The page's side of the host contract against the host's own source: every
// command of the host's command table has exactly one function in commands.ts,
// named after it, and every facility the shell registers has its wrapper here.
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { afterEach, describe, expect, it } from "vitest";
import * as commands from "./commands";

const hostSource = join(__dirname, "..", "..", "..", "..", "src");
const here = __dirname;

/** The command names of the host's table, in order: the first text of each row. */
function commandTableNames(source: string): string[] {
  const definition = /host_command_table\s*\(\s*\)\s*\{/.exec(source);
  if (!definition) throw new Error("no host_command_table() in the command table's source");
  const names: string[] = [];
  // Depth 1 is the function's body, 2 the table's list, 3 a row: the first
  // text of each row is its name. Comments and texts are stepped over whole,
  // so braces in them do not count.
  let depth = 0;
  let named = true;
  for (let i = definition.index + definition[0].length - 1; i < source.length; i++) {
    const c = source[i];
    if (c === "/" && source[i + 1] === "/") {
      const nl = source.indexOf("\n", i);
      i = nl < 0 ? source.length : nl;
    } else if (c === "/" && source[i + 1] === "*") {
      i = source.indexOf("*/", i + 2) + 1;
    } else if (c === '"') {
      let j = i + 1;
      while (j < source.length && source[j] !== '"') j += source[j] === "\\" ? 2 : 1;
      if (depth === 3 && !named) names.push(source.slice(i + 1, j));
      named = true;
      i = j;
    } else if (c === "{") {
      depth++;
      if (depth === 3) named = false;
    } else if (c === "}") {
      depth--;
      if (depth === 1) break;
    }
  }
  return names;
}

function camelCase(name: string): string {
  return name.replace(/_([a-z0-9])/g, (_, c: string) => c.toUpperCase());
}

// Names the page asks for that the host's table does not have yet; the host
// refuses them, and the caller copes.
const NOT_IN_TABLE = ["get_print_queue_status", "get_secure_key", "save_secure_key", "delete_secure_key"];

afterEach(() => {
  delete window.__CVL_HOST__;
});

describe("the command table parse", () => {
  it.each([
    [
      "one row a line",
      `host_command_table() { static const std::vector<CommandRow> table = {\n {"a_b", {"x"}, "db", RunsOn::task},\n {"c", {}, "", RunsOn::task},\n}; }`,
    ],
    [
      "no argument keys, brace initialisation, designated fields",
      `std::vector<CommandRow> x = {{"not_this"}};\nconst auto& host_command_table() {\n  static const std::vector<CommandRow> table{\n    {.name = "a_b", .state = "db"},\n    {.name = "c"}};\n  return table;\n}\n{"after"}`,
    ],
    [
      "rows split over lines, comments and braces in texts",
      `// host_command_table() lists { "fake" }\nconst std::vector<CommandRow>& host_command_table() {\n  static const std::vector<CommandRow> table = {\n  // {"commented_out"},\n  {"a_b",\n   {"x", "y"},\n   "db", /* "nope" */\n   RunsOn::task},\n  CommandRow{"c", "}{", RunsOn::task},\n  };\n}`,
    ],
  ])("reads the row names: %s", (_, source) => {
    expect(commandTableNames(source)).toEqual(["a_b", "c"]);
  });
});

describe("commands.ts against the host's command table", () => {
  const table = commandTableNames(readFileSync(join(hostSource, "host", "command_table.cpp"), "utf8"));

  it("reads a plausible table", () => {
    expect(table.length).toBeGreaterThan(50);
    expect(new Set(table).size).toBe(table.length);
    for (const name of table) expect(name).toMatch(/^[a-z][a-z0-9_]*$/);
  });

  it("has one function per command, named after it, calling exactly it", async () => {
    const calledBy = new Map<string, string>();
    for (const [exported, fn] of Object.entries(commands)) {
      if (typeof fn !== "function") continue;
      const seen: string[] = [];
      window.__CVL_HOST__ = {
        invoke: async (name) => {
          seen.push(name);
          return null;
        },
      };
      await (fn as (args: object) => Promise<unknown>)({});
      expect(seen, exported).toHaveLength(1);
      expect(camelCase(seen[0]), exported).toBe(exported);
      expect(calledBy.has(seen[0]), seen[0]).toBe(false);
      calledBy.set(seen[0], exported);
    }
    for (const name of NOT_IN_TABLE) expect(table).not.toContain(name);
    expect([...calledBy.keys()].sort()).toEqual([...table, ...NOT_IN_TABLE].sort());
  });
});

describe("the page's facility wrappers against the shell's registry", () => {
  function literals(dir: string, pattern: RegExp, keep: (file: string) => boolean): Set<string> {
    const found = new Set<string>();
    for (const file of readdirSync(dir).filter(keep)) {
      for (const m of readFileSync(join(dir, file), "utf8").matchAll(pattern)) found.add(m[1]);
    }
    return found;
  }

  it("wraps exactly the facilities the shell registers", () => {
    // A facility's name is the first argument of the call that registers it
    // (`registry.add`, `add_blocking` or the file facilities' `with_folders`).
    const registered = literals(join(hostSource, "shell"), /\b\w+\(\s*"([a-z]+\.[a-zA-Z]+)"\s*,/g, (f) =>
      f.endsWith(".cpp"),
    );
    const wrapped = literals(
      here,
      /facility(?:<[^>]*>)?\(\s*"([a-zA-Z]+\.[a-zA-Z]+)"/g,
      (f) => /\.tsx?$/.test(f) && !f.includes(".test."),
    );
    // The HTTP facility is reached through the bridge's own `http.fetch`, and
    // `window.open` through the bridge's wrapper of the page's window.open.
    wrapped.add("http.fetch");
    wrapped.add("window.open");
    expect(registered.size).toBeGreaterThan(10);
    expect([...wrapped].sort()).toEqual([...registered].sort());
  });
});
