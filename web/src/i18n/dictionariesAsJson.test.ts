// @vitest-environment node
// The build's dictionaries, parsed from JSON text, hold exactly the texts of
// the dictionary modules.
import { readdirSync, readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { transformWithOxc, type Plugin } from "vite";
import { dictionariesAsJson } from "../../vite.config";

const folder = new URL("./dictionaries/", import.meta.url);
const files = readdirSync(folder).filter((name) => /^[a-z]+\.ts$/.test(name));

async function built(plugin: Plugin, file: string): Promise<Record<string, unknown>> {
  const path = new URL(file, folder).pathname;
  const script = await transformWithOxc(readFileSync(path, "utf8"), path);
  const transform = plugin.transform as (code: string, id: string) => Promise<{ code: string }>;
  const { code } = await transform.call({}, script.code, path);
  expect(code).toMatch(/JSON\.parse\(/);
  return import(/* @vite-ignore */ `data:text/javascript;base64,${Buffer.from(code).toString("base64")}`);
}

describe("dictionaries as JSON text", () => {
  it("covers all eight languages", () => {
    expect(files).toHaveLength(8);
  });

  it.each(files)("%s keeps every export and text", async (file) => {
    const source: Record<string, unknown> = await import(`./dictionaries/${file.replace(/\.ts$/, "")}.ts`);
    const parsed = await built(dictionariesAsJson(), file);
    expect(Object.keys(parsed).sort()).toEqual(Object.keys(source).sort());
    for (const name of Object.keys(source)) expect(parsed[name]).toEqual(source[name]);
  });

  it("leaves other modules alone", async () => {
    const transform = dictionariesAsJson().transform as (code: string, id: string) => Promise<unknown>;
    expect(await transform.call({}, "export const a = 1;", "/app/src/i18n/translate.ts")).toBeNull();
  });
});
