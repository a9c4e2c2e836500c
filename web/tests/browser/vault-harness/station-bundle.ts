// Prints this harness as one classic script, for the real station test
// (tests/shell) to run inside the station's own page through WebDriver.
import { join } from "node:path";
import { build, type Rollup } from "vite";

const output = (await build({
  configFile: false,
  logLevel: "silent",
  build: {
    write: false,
    minify: false,
    lib: { entry: join(import.meta.dirname, "main.ts"), formats: ["iife"], name: "cvlVaultHarness" },
  },
})) as Rollup.RollupOutput | Rollup.RollupOutput[];
const first = Array.isArray(output) ? output[0] : output;
process.stdout.write(first.output[0].code);
