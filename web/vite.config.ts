import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";
import type { Plugin } from "vite";
import { readFileSync } from "node:fs";

// The program's version is set in the top CMakeLists.txt only. CMake's web
// build passes it as CVL_APP_VERSION; a build or test run by hand reads it
// from there.
function appVersion(): string | undefined {
  if (process.env.CVL_APP_VERSION) return process.env.CVL_APP_VERSION;
  try {
    const cmake = readFileSync(new URL("../CMakeLists.txt", import.meta.url), "utf8");
    return /\bproject\s*\([^)]*\bVERSION\s+([0-9][0-9.]*)/.exec(cmake)?.[1];
  } catch {
    return undefined;
  }
}

// Build settings come from the environment of the build and are fixed in the
// page; unset ones keep the defaults of src/lib/buildSettings.ts.
const buildSettings = {
  APP_VERSION: appVersion(),
  BACKEND_URL: process.env.CVL_BACKEND_URL,
  DEFAULT_TENANT_ID: process.env.CVL_DEFAULT_TENANT_ID,
  ENABLE_CUSTOMER_AI_ASSISTANT: process.env.CVL_ENABLE_CUSTOMER_AI_ASSISTANT,
  GEOCODING_URL: process.env.CVL_GEOCODING_URL,
  MAP_TILE_URL: process.env.CVL_MAP_TILE_URL,
  GUESTS_OPEN: process.env.CVL_GUESTS_OPEN,
  HOSTED_SITE_DOMAIN: process.env.CVL_HOSTED_SITE_DOMAIN,
  MONITORING_WS_URL: process.env.CVL_MONITORING_WS_URL,
  POSTCODES_URL: process.env.CVL_POSTCODES_URL,
  QR_IMAGE_URL: process.env.CVL_QR_IMAGE_URL,
  SERVICE_WEB_ORIGIN: process.env.CVL_SERVICE_WEB_ORIGIN,
  SUPPORT_EMAIL: process.env.CVL_SUPPORT_EMAIL,
};

// The dictionaries are plain data, and the English one is parsed before the
// first paint. The script engine reads a JSON text faster than the same
// object written as script, so the build turns each dictionary module into
// its exports parsed from JSON text.
const DICTIONARY_MODULE = /[\\/]src[\\/]i18n[\\/]dictionaries[\\/][a-z]+\.ts$/;
export function dictionariesAsJson(): Plugin {
  return {
    name: "cvl-dictionaries-as-json",
    apply: "build",
    enforce: "post",
    async transform(code, id) {
      if (!DICTIONARY_MODULE.test(id)) return null;
      // Types are gone by now, and a dictionary imports nothing else.
      const exports: Record<string, unknown> = await import(
        `data:text/javascript;base64,${Buffer.from(code).toString("base64")}`
      );
      const lines = Object.entries(exports).map(([name, value]) => {
        const parsed = `JSON.parse(${JSON.stringify(JSON.stringify(value))})`;
        return name === "default" ? `export default ${parsed};` : `export const ${name} = ${parsed};`;
      });
      return { code: lines.join("\n"), map: null };
    },
  };
}

// The build lands in ../dist, whose files the host embeds.
export default defineConfig({
  plugins: [react(), dictionariesAsJson()],
  define: { __CVL_BUILD_SETTINGS__: JSON.stringify(buildSettings) },
  build: {
    outDir: "../dist",
    emptyOutDir: true,
    // Inline scripts are not allowed by the host's content security policy.
    modulePreload: { polyfill: false },
    rolldownOptions: {
      output: {
        // The rendering library and the host bridge are their own chunks, which
        // the document preloads beside the entry module.
        advancedChunks: {
          groups: [
            { name: "react", test: /node_modules[\\/](react|react-dom|scheduler)[\\/]/ },
            { name: "bridge", test: /src[\\/]clients[\\/]host[\\/]/ },
          ],
        },
      },
    },
  },
  server: { port: 1420, strictPort: true },
  test: {
    environment: "jsdom",
    include: ["src/**/*.test.{ts,tsx}"],
  },
});
