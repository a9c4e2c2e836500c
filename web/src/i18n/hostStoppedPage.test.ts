// @vitest-environment node
// The host shows its own small page once the page's process kept ending;
// the page's dictionaries cannot load then, so the host keeps their words
// (errors.pageStopped) in its own source. Both hold the same texts.
import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { LANGUAGES } from "./languages";

const hostSource = readFileSync(new URL("../../../src/shell/page_process.cpp", import.meta.url), "utf8");

/** The host's rows: language, title, body and button, by language. */
function hostRows(): Map<string, string[]> {
  const rows = new Map<string, string[]>();
  const row = /\{("[a-z]+"), ("(?:[^"\\]|\\.)*"), ("(?:[^"\\]|\\.)*"), ("(?:[^"\\]|\\.)*")\}/g;
  for (const match of hostSource.matchAll(row)) {
    const [language, ...texts] = match.slice(1).map((text) => JSON.parse(text) as string);
    rows.set(language, texts);
  }
  return rows;
}

describe("the host's stopped page", () => {
  const rows = hostRows();

  it("has a row for each of the page's languages, English first", () => {
    expect([...rows.keys()].sort()).toEqual(LANGUAGES.map((l) => l.code).sort());
    expect([...rows.keys()][0]).toBe("en");
  });

  it.each(LANGUAGES.map((l) => l.code))("%s uses the dictionary's words", async (code) => {
    type Texts = { errors: { pageStopped: Record<string, string> } };
    // English is a named export (the entry module's), the rest default ones.
    const module = (await import(`./dictionaries/${code}.ts`)) as { default?: Texts; en?: Texts };
    const dictionary = module.default ?? module.en;
    const { title, body, reload } = dictionary!.errors.pageStopped;
    expect(rows.get(code)).toEqual([title, body, reload]);
  });
});
